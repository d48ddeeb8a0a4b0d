// PDF text strings (ISO 32000-1, 7.9.2.2) as UTF-8. One decoder for every module that reads text
// out of a string object: loading's Info values and messages, /Lang values, anything else.
#pragma once

#include <string>
#include <string_view>

namespace vantle {

// UTF-16BE after FE FF, UTF-8 after EF BB BF, else PDFDocEncoding. Ill-formed units and codes
// PDFDocEncoding leaves undefined become U+FFFD. There is no little-endian form: FF FE is
// PDFDocEncoding text like any other bytes.
std::string decode_pdf_text_string(std::string_view bytes);

}  // namespace vantle
