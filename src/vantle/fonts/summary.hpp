// What the fonts: dictionaries, programs, embedding and Unicode mapping inspection finds: the lists its rows read.
#pragma once

namespace vantle::fonts {

struct FontEmbeddingSummary {};

}  // namespace vantle::fonts
