// A tiny PDF writer for test fixtures: objects are given as body text, the writer lays them out,
// computes the cross-reference offsets and writes the trailer. Any test area may include it as
// "pdf/pdf_writer.hpp".
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

namespace vantle::test {

class PdfWriter {
public:
    std::string version = "1.7";
    std::string trailer_entries = "/Root 1 0 R";  // inside << >>; /Size is added
    std::string header_prefix;                     // bytes written before %PDF- (damaged files)

    // `body` is everything between "n 0 obj" and "endobj".
    PdfWriter& object(std::uint32_t number, std::string body) {
        objects_[number] = std::move(body);
        return *this;
    }
    // A stream object; /Length is added (set `length` to override it, e.g. a wrong length).
    PdfWriter& stream(std::uint32_t number, const std::string& dict_entries, const std::string& data,
                      long length = -1) {
        std::string body = "<< " + dict_entries + " /Length " +
                           std::to_string(length < 0 ? static_cast<long>(data.size()) : length) + " >>\nstream\n" +
                           data + "\nendstream";
        return object(number, body);
    }
    // Shift the xref offset of one object (a cross-reference table that lies about it).
    PdfWriter& misplace(std::uint32_t number, long delta) {
        shifts_[number] = delta;
        return *this;
    }

    // The minimal catalog (1), page tree (2) and one page (3).
    PdfWriter& minimal_document() {
        object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
        return *this;
    }

    std::string build() const {
        std::string out = header_prefix + "%PDF-" + version + "\n%\xE2\xE3\xCF\xD3\n";
        std::map<std::uint32_t, std::size_t> offsets;
        for (const auto& [number, body] : objects_) {
            offsets[number] = out.size() - header_prefix.size();
            out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
        }
        const std::uint32_t size = objects_.empty() ? 1 : objects_.rbegin()->first + 1;
        const std::size_t xref = out.size() - header_prefix.size();
        out += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
        for (std::uint32_t i = 1; i < size; ++i) {
            auto it = offsets.find(i);
            if (it == offsets.end()) {
                out += "0000000000 65535 f \n";
                continue;
            }
            long offset = static_cast<long>(it->second);
            if (auto s = shifts_.find(i); s != shifts_.end()) offset += s->second;
            char line[32];
            std::snprintf(line, sizeof line, "%010ld 00000 n \n", offset);
            out += line;
        }
        out += "trailer\n<< /Size " + std::to_string(size) + " " + trailer_entries + " >>\nstartxref\n" +
               std::to_string(xref) + "\n%%EOF\n";
        return out;
    }

private:
    std::map<std::uint32_t, std::string> objects_;
    std::map<std::uint32_t, long> shifts_;
};

}  // namespace vantle::test
