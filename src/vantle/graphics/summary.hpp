// What the graphics state and transparency inspection finds: the lists its rows read.
#pragma once

namespace vantle::graphics {

struct GraphicsSummary {};

}  // namespace vantle::graphics
