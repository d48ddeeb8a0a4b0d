// The profile a document claims, read from its own XMP identification (pdfaid, pdfuaid).
#pragma once

#include <vector>

#include "vantle/core/errors.hpp"
#include "vantle/core/profile.hpp"
#include "vantle/report/pdf_document.hpp"

namespace vantle {

ValidationResult<ValidationProfile> declared_profile(const PdfDocument& document);
// The profiles the document claims: its PDF/A declaration first, then its PDF/UA one.
ValidationResult<std::vector<ValidationProfile>> declared_claims(const PdfDocument& document);

}  // namespace vantle
