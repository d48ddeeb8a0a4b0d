/*
 * Collects the rule rows each family hands over, plus the rules that have no rows, into one
 * catalogue that is sorted by id and has one entry per id. The catalogue is built on first use and
 * kept for the program's life. collect_catalogue merges the rows of each id and then moves shared
 * rules to their owning family. Lookup by id, counting by profile and family naming all read that
 * catalogue; lookup relies on its sort by id.
 */
#include "vantle/validation/rule_catalogue.hpp"

#include <algorithm>
#include <array>

#include "vantle/actions/rows.hpp"
#include "vantle/annotations/rows.hpp"
#include "vantle/catalog/rows.hpp"
#include "vantle/color/rows.hpp"
#include "vantle/content/rows.hpp"
#include "vantle/document/rows.hpp"
#include "vantle/files/rows.hpp"
#include "vantle/fonts/rows.hpp"
#include "vantle/forms/rows.hpp"
#include "vantle/graphics/rows.hpp"
#include "vantle/language/rows.hpp"
#include "vantle/metadata/xmp_rules.hpp"
#include "vantle/names/rows.hpp"
#include "vantle/nesting/rows.hpp"
#include "vantle/stream_safety/rows.hpp"
#include "vantle/structure/rows.hpp"
#include "vantle/tables/rows.hpp"
#include "vantle/xobjects/rows.hpp"

namespace vantle {
namespace {

using F = RuleFamily;

// The families, each with the entry point that hands over its rows: the folder is the family.
struct FamilyTables {
    RuleFamily family;
    // Appends the family's rows to the vector it is given.
    void (*rows)(std::vector<RowRule>&);
};

// This order sets the order of family_rows and so which row of a repeated id counts as first. The
// static_assert checks only the count, not that each family appears once.
constexpr FamilyTables kFamilies[] = {
    {F::Document, document::rule_rows},   {F::Metadata, metadata::rule_rows},
    {F::Language, language::rule_rows},   {F::StreamSafety, stream_safety::rule_rows},
    {F::Content, content::rule_rows},     {F::Color, color::rule_rows},
    {F::Graphics, graphics::rule_rows},   {F::XObjects, xobjects::rule_rows},
    {F::Names, names::rule_rows},         {F::Fonts, fonts::rule_rows},
    {F::Structure, structure::rule_rows}, {F::Nesting, nesting::rule_rows},
    {F::Tables, tables::rule_rows},       {F::Files, files::rule_rows},
    {F::Catalog, catalog::rule_rows},     {F::Annotations, annotations::rule_rows},
    {F::Actions, actions::rule_rows},     {F::Forms, forms::rule_rows},
};
static_assert(std::size(kFamilies) == kRuleFamilyCount, "every family hands over its rows");

// A rule that no family row supplies: it reaches the catalogue only through this list.
constexpr RowlessRule kWithoutRows[] = {
    {"PDFA1B-FONT-SUBTYPE-001", F::Fonts, profiles::kAllPdfA,
     {"Every font dictionary's /Subtype names a font type of the PDF specification.",
      clauses::pdfa("6.3.2", "6.2.11.2")}},
};

// The inline-image interpolation finding of the content walk is reported under the image rule.
constexpr SharedRule kShared[] = {
    {"PDFA1B-IMAGE-INTERPOLATE-001", F::XObjects},
};

// Indexed by the RuleFamily value, so this order must follow the enum's order.
constexpr std::array<std::string_view, kRuleFamilyCount> kFamilyNames = {
    "document", "metadata", "language", "stream safety", "content", "colour",
    "graphics", "xobjects", "name encoding", "fonts", "structure", "nesting",
    "tables", "files", "catalog", "annotations", "actions", "forms",
};

// The rows of one id become one entry: their profiles joined, the first description, each
// standard's clause from the first row that names it. The tests hold the rows of one id to one
// description and one clause per standard.
std::vector<CatalogueEntry> collect_catalogue() {
    std::vector<CatalogueEntry> all;
    for (const FamilyRow& f : family_rows())
        all.push_back({f.row.rule_id, f.family, f.row.profiles, f.row.requirement.description,
                       f.row.requirement.clauses});
    for (const RowlessRule& r : kWithoutRows)
        all.push_back({r.rule_id, r.family, r.profiles, r.requirement.description, r.requirement.clauses});
    // The stable sort keeps family order among equal ids, so "first" means the earliest family in
    // kFamilies, with rowless rules after all family rows.
    std::stable_sort(all.begin(), all.end(),
                     [](const CatalogueEntry& a, const CatalogueEntry& b) { return a.rule_id < b.rule_id; });
    std::vector<CatalogueEntry> out;
    for (const CatalogueEntry& e : all) {
        if (out.empty() || out.back().rule_id != e.rule_id) {
            out.push_back(e);
            continue;
        }
        CatalogueEntry& merged = out.back();
        // Rows of one id for the profile sets A and B give one entry for A|B.
        merged.profiles = merged.profiles | e.profiles;
        // A standard's clause is added only when no earlier row of the id named one.
        for (const StandardInfo& s : kStandardTable)
            if (!merged.clauses.has(s.standard) && e.clauses.has(s.standard))
                merged.clauses = merged.clauses + Clauses(s.standard, e.clauses.number(s.standard));
    }
    // The owner overrides whatever family the id's first row came from.
    for (const SharedRule& shared : kShared) {
        for (CatalogueEntry& e : out)
            if (e.rule_id == shared.rule_id) e.family = shared.owner;
    }
    return out;
}

const std::vector<CatalogueEntry>& catalogue() {
    // The function-local static is built once, on first call, and its initialisation is
    // thread-safe in C++11 and later.
    static const std::vector<CatalogueEntry> collected = collect_catalogue();
    return collected;
}

}  // namespace

std::string CatalogueEntry::clause(ValidationProfile profile) const {
    const Standard standard = standard_of(profile);
    const std::string_view number = clauses.number(standard);
    // An empty string means the profile's standard has no clause for this rule.
    if (number.empty()) return {};
    return std::string(standard_name(standard)) + " " + std::string(number);
}

std::string_view family_name(RuleFamily family) {
    const auto index = static_cast<std::size_t>(family);
    // A value beyond the name table yields "unknown" rather than reading out of range.
    return index < kFamilyNames.size() ? kFamilyNames[index] : std::string_view("unknown");
}

std::vector<FamilyRow> family_rows() {
    std::vector<FamilyRow> out;
    std::vector<RowRule> rows;
    for (const FamilyTables& f : kFamilies) {
        // The buffer is reused, so it is cleared for each family's rows to start empty.
        rows.clear();
        f.rows(rows);
        for (const RowRule& row : rows) out.push_back({f.family, row});
    }
    return out;
}

std::span<const RowlessRule> rules_without_rows() { return kWithoutRows; }

std::span<const SharedRule> rules_shared_by_families() { return kShared; }

std::span<const CatalogueEntry> rule_catalogue() { return catalogue(); }

const CatalogueEntry* find_catalogued_rule(std::string_view local_rule_id) {
    const std::vector<CatalogueEntry>& all = catalogue();
    // Binary search over the id-sorted catalogue; an absent id returns nullptr.
    const auto it = std::lower_bound(all.begin(), all.end(), local_rule_id,
                                     [](const CatalogueEntry& e, std::string_view id) { return e.rule_id < id; });
    return it != all.end() && it->rule_id == local_rule_id ? &*it : nullptr;
}

std::size_t catalogued_rule_count(ValidationProfile profile) {
    // Uses the merged profiles, so an id counts once even if several rows name the profile.
    const auto applies = [profile](const CatalogueEntry& e) { return e.profiles.contains(profile); };
    const std::vector<CatalogueEntry>& all = catalogue();
    return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), applies));
}

}  // namespace vantle
