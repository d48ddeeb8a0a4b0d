#include "vantle/core/report.hpp"

#include "vantle/core/json.hpp"

namespace vantle {

std::string_view display(FailureCategory c) { return c == FailureCategory::Metadata ? "Metadata" : "Conformance"; }
std::string_view json_name(FailureCategory c) { return c == FailureCategory::Metadata ? "metadata" : "conformance"; }

std::string ValidationFailure::to_string() const {
    std::string s = "[" + rule_id + "] " + std::string(display(category)) + ": " + message;
    if (object_id) {
        s += " (object " + std::to_string(object_id->object_number) + " " + std::to_string(object_id->generation) + ")";
    }
    return s;
}

std::string ValidationReport::to_string() const {
    std::string s;
    s += std::string(family_word(profile)) + " validation\n";
    s += "Profile: " + display(profile) + "\n";
    s += std::string("Result: ") + (is_compliant ? "no failures in implemented checks" : "failed") + "\n";
    s += "Rules: " + std::to_string(rules.passed) + " passed, " + std::to_string(rules.failed) + " failed, " +
         std::to_string(rules.total) + " total\n";
    s += "Checks: " + std::to_string(checks.failed) + " failed\n";
    s += "Document: PDF " + document.version + ", " + std::to_string(document.page_count) + " page(s), " +
         std::to_string(document.object_count) + " object(s)\n";
    for (const auto& f : failures) {
        s += f.to_string();
        s.push_back('\n');
    }
    return s;
}

std::string ValidationReport::to_json() const { return json_report(*this).serialize(); }

std::string utf8_lossy(std::string_view b) {
    std::string out;
    out.reserve(b.size());
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    const std::size_t n = b.size();
    std::size_t i = 0;
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        std::size_t len = 0;
        char32_t cp = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            out += kReplacement;
            ++i;
            continue;
        }
        // Maximal-subpart replacement: a broken sequence yields one U+FFFD for its valid prefix.
        std::size_t j = 1;
        bool bad = false;
        for (; j < len; ++j) {
            if (i + j >= n) { bad = true; break; }
            unsigned char d = p[i + j];
            unsigned char l = (j == 1) ? lo : 0x80, h = (j == 1) ? hi : 0xBF;
            if (d < l || d > h) { bad = true; break; }
            cp = (cp << 6) | (d & 0x3F);
        }
        if (bad) {
            out += kReplacement;
            i += j;
            continue;
        }
        out.append(reinterpret_cast<const char*>(p + i), len);
        i += len;
    }
    return out;
}

}  // namespace vantle
