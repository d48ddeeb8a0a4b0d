// Tagged documents for the structure, nesting and language tests: a catalog (1) with a page tree
// (2), one page (3) and a structure tree root (4); elements are objects numbered by the test.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "common/pdf_writer.hpp"
#include "common/validate.hpp"
#include "vantle/language/rows.hpp"
#include "vantle/nesting/rows.hpp"
#include "vantle/structure/rows.hpp"
#include "vantle/validation/preparation.hpp"
#include "vantle/vantle.hpp"

namespace vantle::test {

struct TaggedPdf {
    std::string catalog_entries;                  // inside the catalog, e.g. "/Lang (en)"
    std::string root_entries;                     // inside the structure tree root, e.g. "/RoleMap << >>"
    std::string root_kids = "[]";                 // the root's /K
    PdfWriter writer;

    // A structure element with /P 4 0 R (unless `entries` says otherwise) and the given entries.
    TaggedPdf& element(std::uint32_t number, const std::string& type, const std::string& entries = "") {
        const bool has_parent = entries.find("/P ") != std::string::npos;
        writer.object(number, "<< /Type /StructElem /S /" + type + (has_parent ? "" : " /P 4 0 R") + " " + entries + " >>");
        return *this;
    }
    TaggedPdf& object(std::uint32_t number, const std::string& body) {
        writer.object(number, body);
        return *this;
    }

    std::string build() {
        writer.object(1, "<< /Type /Catalog /Pages 2 0 R /MarkInfo << /Marked true >> /StructTreeRoot 4 0 R " +
                             catalog_entries + " >>");
        writer.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        writer.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
        writer.object(4, "<< /Type /StructTreeRoot /K " + root_kids + " " + root_entries + " >>");
        return writer.build();
    }
};

inline ValidationResult<ValidationReport> validate_tagged(const std::string& bytes, ValidationProfile profile,
                                                          SafetyLimits limits = {}) {
    return validate_bytes(bytes, profile, limits);
}

// The failed rule ids of the structure, nesting and language families, in report order.
inline std::vector<std::string> structure_rule_ids(const ValidationReport& report) {
    std::vector<RowRule> rows;
    structure::rule_rows(rows);
    nesting::rule_rows(rows);
    language::rule_rows(rows);
    std::vector<std::string> out;
    for (const auto& f : report.failures) {
        const std::string local = f.rule_id.starts_with("PDFA2A-") || f.rule_id.starts_with("PDFA3A-")
                                      ? "PDFA1A-" + f.rule_id.substr(7)
                                      : f.rule_id;
        const auto named = [&](const RowRule& row) { return row.rule_id == local; };
        if (std::find_if(rows.begin(), rows.end(), named) != rows.end()) out.push_back(f.rule_id);
    }
    return out;
}

// The document-features summary of a document, as the run for `profile` fills it.
inline PdfResult<structure::DocumentFeatureSummary> features_of(const std::string& bytes, ValidationProfile profile,
                                                               SafetyLimits limits = {}) {
    auto prep = prepare_for_validation(bytes, limits);
    if (!prep.ok()) return std::move(prep).error();
    return structure::inspect_document_features(*prep.value().document, prep.value().catalog,
                                                structure::FeatureDemand::for_profile(profile), limits);
}

}  // namespace vantle::test
