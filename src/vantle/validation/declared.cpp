// The profile a document claims, read from its own XMP identification.
#include "vantle/validation/declared.hpp"

#include "vantle/metadata/xmp_dates.hpp"
#include "vantle/metadata/xmp_rules.hpp"

namespace vantle {

// ---------------------------------------------------------------------------------------------
// Profile from the document's own identification

namespace {

// Requires exactly one pdfaid:part that parses as an integer and at most one conformance value.
// For example, part 2 with conformance "B" matches a PdfA table entry of part 2 and level 'b'.
ValidationResult<ValidationProfile> declared_pdfa_profile(const metadata::XmpMetadata& xmp) {
    using VE = ValidationError;
    if (xmp.pdfa_parts.size() != 1) {
        return VE::invalid_profile_declaration("expected exactly one pdfaid:part value, found " +
                                               metadata::debug_list(xmp.pdfa_parts));
    }
    auto part = metadata::xmp_integer_value(xmp.pdfa_parts[0]);
    if (!part) {
        return VE::invalid_profile_declaration("pdfaid:part value " + metadata::debug_quoted(xmp.pdfa_parts[0]) +
                                               " is not an integer");
    }
    if (xmp.pdfa_conformances.size() > 1) {
        return VE::invalid_profile_declaration("expected at most one pdfaid:conformance value, found " +
                                               metadata::debug_list(xmp.pdfa_conformances));
    }
    // A missing conformance leaves conf null, so the lookup below is skipped and the call always
    // ends in the error, which then reports None.
    const std::string* conf = xmp.pdfa_conformances.empty() ? nullptr : &xmp.pdfa_conformances[0];
    std::optional<ValidationProfile> p;
    // A conformance longer than one character, such as "BB", never matches. A lower-case "b" never
    // matches either, because only the upper-cased table level is compared. Entries with level 0
    // are skipped, and if several entries match, the last one wins, since the loop does not stop.
    if (conf && conf->size() == 1) {
        // The level is declared in upper case ("B"); the table writes it in lower case.
        for (const ProfileInfo& info : kProfileTable)
            if (info.family == ProfileFamily::PdfA && info.part == *part && info.level != 0 &&
                info.level - 'a' + 'A' == (*conf)[0])
                p = info.profile;
    }
    if (!p) {
        return VE::invalid_profile_declaration("pdfaid:part " + std::to_string(*part) + " and pdfaid:conformance " +
                                               (conf ? "Some(" + metadata::debug_quoted(*conf) + ")" : std::string("None")) +
                                               " do not identify a supported PDF/A profile");
    }
    return *p;
}

// Unlike PDF/A, no conformance is read: the part alone picks the profile.
ValidationResult<ValidationProfile> declared_pdfua_profile(const metadata::XmpMetadata& xmp) {
    using VE = ValidationError;
    if (xmp.pdfua_parts.size() != 1) {
        return VE::invalid_profile_declaration("expected exactly one pdfuaid:part value, found " +
                                               metadata::debug_list(xmp.pdfua_parts));
    }
    auto part = metadata::xmp_integer_value(xmp.pdfua_parts[0]);
    if (!part) {
        return VE::invalid_profile_declaration("pdfuaid:part value " + metadata::debug_quoted(xmp.pdfua_parts[0]) +
                                               " is not an integer");
    }
    // Returns the first table entry of the PdfUa family with that part.
    for (const ProfileInfo& info : kProfileTable)
        if (info.family == ProfileFamily::PdfUa && info.part == *part) return info.profile;
    return VE::invalid_profile_declaration("pdfuaid:part " + std::to_string(*part) +
                                           " does not identify a supported PDF/UA profile");
}

}  // namespace

// Checks run in a fixed order: a parse error, then absent XMP, then both claims present (rejected
// here), then whichever single claim exists. Identification with neither claim counts as missing.
ValidationResult<ValidationProfile> declared_profile(const PdfDocument& document) {
    using VE = ValidationError;
    if (document.xmp_parse_error) {
        return VE::invalid_profile_declaration("XMP metadata could not be parsed: " + *document.xmp_parse_error);
    }
    if (!document.xmp) return VE::missing_profile_declaration();
    const metadata::XmpMetadata& xmp = *document.xmp;
    if (xmp.pdfa_identification_present && xmp.pdfua_identification_present) {
        return VE::invalid_profile_declaration(std::string(kBothClaimsDeclaration));
    }
    if (xmp.pdfa_identification_present) return declared_pdfa_profile(xmp);
    if (xmp.pdfua_identification_present) return declared_pdfua_profile(xmp);
    return VE::missing_profile_declaration();
}

// Unlike declared_profile, accepts both claims at once and returns them PDF/A first; on success
// the vector holds one or two profiles, never zero.
ValidationResult<std::vector<ValidationProfile>> declared_claims(const PdfDocument& document) {
    using VE = ValidationError;
    if (document.xmp_parse_error) {
        return VE::invalid_profile_declaration("XMP metadata could not be parsed: " + *document.xmp_parse_error);
    }
    if (!document.xmp) return VE::missing_profile_declaration();
    const metadata::XmpMetadata& xmp = *document.xmp;
    std::vector<ValidationProfile> claims;
    // The PDF/A claim first, then the PDF/UA one; a malformed declaration of either is the error.
    if (xmp.pdfa_identification_present) {
        auto p = declared_pdfa_profile(xmp);
        // A malformed claim fails the whole call even when the other claim is well formed; the
        // error is moved out of the result.
        if (!p.ok()) return std::move(p).error();
        claims.push_back(p.value());
    }
    if (xmp.pdfua_identification_present) {
        auto p = declared_pdfua_profile(xmp);
        if (!p.ok()) return std::move(p).error();
        claims.push_back(p.value());
    }
    if (claims.empty()) return VE::missing_profile_declaration();
    return claims;
}

}  // namespace vantle
