/*
 * Turns a ValidationReport into compact JSON in two steps. json_report copies the report into a
 * JsonValidationReport, passing the source path bytes through utf8_lossy and reducing each failure
 * to rule, message, object id and category. serialize then writes that record by hand in a fixed
 * key order, sending every string through append_json_string. file, rules, checks and error are
 * left out when empty, but profile and each failure's object_id are written as null. json_report
 * always fills rules and checks and never sets error. ValidationReport::to_json chains the two
 * steps.
 */
#include "vantle/report/json.hpp"

namespace vantle {

// Bytes are read as unsigned char, so every byte from 0x20 upward, UTF-8 sequences and 0x7F
// included, is copied unchanged. Only the quote, the backslash and control bytes are escaped. Five
// control bytes get their short escapes.
void append_json_string(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 0xF]);
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out.push_back('"');
}

namespace {
// Decimal through std::to_string, with no quotes, so counts and object numbers stay JSON numbers.
void append_uint(std::string& out, std::uint64_t v) { out += std::to_string(v); }
}  // namespace

// The optional rules and checks fields are assigned from plain members here, so they are always
// present in records built by this function.
JsonValidationReport json_report(const ValidationReport& report) {
    JsonValidationReport j;
    if (report.source) j.file = utf8_lossy(*report.source);
    j.profile = report.profile;
    j.compliant = report.is_compliant;
    j.rules = report.rules;
    j.checks = report.checks;
    j.failures.reserve(report.failures.size());
    for (const auto& f : report.failures) j.failures.push_back({f.rule_id, f.message, f.object_id, f.category});
    return j;
}

std::string JsonValidationReport::serialize() const {
    std::string out;
    // Only a capacity guess of 256 bytes plus 128 per failure. Longer messages simply grow the
    // string.
    out.reserve(256 + failures.size() * 128);
    out.push_back('{');
    if (file) {
        out += "\"file\":";
        append_json_string(out, *file);
        out.push_back(',');
    }
    out += "\"profile\":";
    // Each key after the first is written with its own leading comma, which is why "profile" needs
    // none: a comma is added after "file" only when file is written.
    if (profile) {
        append_json_string(out, short_code(*profile));
    } else {
        out += "null";
    }
    out += ",\"compliant\":";
    out += compliant ? "true" : "false";
    if (rules) {
        out += ",\"rules\":{\"total\":";
        append_uint(out, rules->total);
        out += ",\"passed\":";
        append_uint(out, rules->passed);
        out += ",\"failed\":";
        append_uint(out, rules->failed);
        out.push_back('}');
    }
    if (checks) {
        out += ",\"checks\":{\"failed\":";
        append_uint(out, checks->failed);
        out.push_back('}');
    }
    // The failures array is always written, as [] when there are none, so readers can rely on the
    // key.
    out += ",\"failures\":[";
    bool first = true;
    for (const auto& f : failures) {
        // A comma is put before every element except the first, so the array never ends in a
        // trailing comma.
        if (!first) out.push_back(',');
        first = false;
        out += "{\"rule\":";
        append_json_string(out, f.rule);
        out += ",\"message\":";
        append_json_string(out, f.message);
        out += ",\"object_id\":";
        if (f.object_id) {
            out += "{\"object_number\":";
            append_uint(out, f.object_id->object_number);
            out += ",\"generation\":";
            append_uint(out, f.object_id->generation);
            out.push_back('}');
        } else {
            out += "null";
        }
        out += ",\"category\":";
        append_json_string(out, json_name(f.category));
        out.push_back('}');
    }
    out.push_back(']');
    if (error) {
        out += ",\"error\":{\"kind\":";
        // Only the two enum values exist, so anything that is not Parser is written as
        // "operational".
        append_json_string(out, error->kind == JsonErrorKind::Parser ? "parser" : "operational");
        out += ",\"rule\":";
        append_json_string(out, error->rule);
        out += ",\"message\":";
        append_json_string(out, error->message);
        out.push_back('}');
    }
    out.push_back('}');
    return out;
}

// The report as its compact JSON text: the JSON record, serialised.
std::string ValidationReport::to_json() const { return json_report(*this).serialize(); }

}  // namespace vantle
