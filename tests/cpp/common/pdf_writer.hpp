// The PDF writers of the C++ tests, for every test area ("common/pdf_writer.hpp"):
// - PdfWriter builds a whole document: objects are given as body text, the writer lays them out,
//   computes the cross-reference offsets and writes the trailer.
// - SectionWriter writes a file byte by byte, section after section (incremental updates,
//   cross-reference streams, tables that lie), for the tests of the raw syntax.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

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

    // A catalog as object 1 and a /Pages node as object 2 whose kids are the given page objects.
    PdfWriter& pages(const std::vector<int>& kids, const std::string& extra_pages_entries = "") {
        std::string k;
        for (int id : kids) k += std::to_string(id) + " 0 R ";
        object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        object(2, "<< /Type /Pages /Kids [" + k + "] /Count " + std::to_string(kids.size()) + " " +
                      extra_pages_entries + " >>");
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


// ---------------------------------------------------------------------------------------------
// Byte by byte

inline std::string ten(std::size_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%010zu", v);
    return buf;
}

inline std::string flate(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
             static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}

class SectionWriter {
public:
    explicit SectionWriter(std::string header = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n") : out(std::move(header)) {}

    std::string out;
    std::map<int, std::size_t> offsets;  // of the current section's objects

    std::size_t object(int number, const std::string& body, int generation = 0) {
        const std::size_t at = out.size();
        offsets[number] = at;
        out += std::to_string(number) + " " + std::to_string(generation) + " obj\n" + body + "\nendobj\n";
        return at;
    }

    std::size_t stream_object(int number, const std::string& dict_entries, const std::string& data) {
        return object(number, "<< " + dict_entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
                                  data + "\nendstream");
    }

    // A cross-reference table for the objects written since the last section (one subsection per
    // run of consecutive numbers), a trailer and the end-of-file lines. Returns the table's offset.
    std::size_t finish_table(const std::string& trailer_entries, bool with_free_head = true) {
        const std::size_t xref = out.size();
        out += "xref\n";
        if (with_free_head) out += "0 1\n0000000000 65535 f \n";
        auto it = offsets.begin();
        while (it != offsets.end()) {
            auto run_end = it;
            int count = 0;
            for (int expect = it->first; run_end != offsets.end() && run_end->first == expect; ++run_end, ++expect)
                ++count;
            out += std::to_string(it->first) + " " + std::to_string(count) + "\n";
            for (auto e = it; e != run_end; ++e) out += ten(e->second) + " 00000 n \n";
            it = run_end;
        }
        out += "trailer\n<< " + trailer_entries + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        offsets.clear();
        return xref;
    }

    // A cross-reference stream (W [1 4 2], Flate) declaring objects 1..size-1 in use at the
    // offsets given (0 for objects that exist only in object streams). Returns its offset.
    std::size_t finish_xref_stream(int number, int size, const std::string& extra_entries) {
        std::string rows;
        rows.reserve(static_cast<std::size_t>(size) * 7);
        for (int i = 0; i < size; ++i) {
            const auto found = offsets.find(i);
            const std::size_t offset = found == offsets.end() ? 0 : found->second;
            rows.push_back(static_cast<char>(i == 0 ? 0 : 1));
            for (int b = 3; b >= 0; --b) rows.push_back(static_cast<char>((offset >> (8 * b)) & 0xFF));
            rows.push_back(static_cast<char>(i == 0 ? 0xFF : 0));
            rows.push_back(static_cast<char>(i == 0 ? 0xFF : 0));
        }
        const std::string data = flate(rows);
        const std::size_t at = out.size();
        out += std::to_string(number) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(size) +
               " /W [1 4 2] /Filter /FlateDecode /Length " + std::to_string(data.size()) + " " + extra_entries +
               " >>\nstream\n" + data + "\nendstream\nendobj\n";
        out += "startxref\n" + std::to_string(at) + "\n%%EOF\n";
        offsets.clear();
        return at;
    }
};

// A file whose only section is a cross-reference stream of `rows` one-byte entries (W [1 0 0]):
// every entry after the first has type `type`.
inline std::string xref_stream_only(std::size_t rows, char type, const std::string& extra = "") {
    std::string data(rows, type);
    if (rows > 0) data[0] = 0;
    const std::string packed = flate(data);
    std::string pdf = "%PDF-1.5\n";
    const std::size_t at = pdf.size();
    pdf += "1 0 obj\n<< /Type /XRef /Size " + std::to_string(rows) + " /W [1 0 0] /Filter /FlateDecode /Length " +
           std::to_string(packed.size()) + " " + extra + " >>\nstream\n" + packed + "\nendstream\nendobj\n";
    pdf += "startxref\n" + std::to_string(at) + "\n%%EOF\n";
    return pdf;
}

// A plain one-page document with a classic table.
inline std::string simple_pdf(const std::string& trailer_extra = "/ID [<A1> <B2>]") {
    SectionWriter w;
    w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    w.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
    w.stream_object(4, "", "BT /F1 12 Tf (Hi) Tj ET");
    w.finish_table("/Size 5 /Root 1 0 R " + trailer_extra);
    return w.out;
}

}  // namespace vantle::test
