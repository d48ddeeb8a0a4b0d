/*
 * Names a PDF object by number and generation; the defaulted comparisons order by object number
 * first, then by generation.
 */
#pragma once

#include <compare>
#include <cstdint>

namespace vantle {

struct PdfObjectId {
    std::uint32_t object_number = 0;
    std::uint16_t generation = 0;
    friend auto operator<=>(const PdfObjectId&, const PdfObjectId&) = default;
    friend bool operator==(const PdfObjectId&, const PdfObjectId&) = default;
};

}  // namespace vantle
