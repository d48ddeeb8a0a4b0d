#include "vantle/fonts/type1_program.hpp"

#include "vantle/core/utf8.hpp"

namespace vantle::fonts {

Type1Program read_type1_program(std::string_view) { return {}; }

std::vector<std::string> type1_charset_names(std::string_view charset) {
    std::vector<std::string> names;
    if (!is_valid_utf8(charset)) return names;
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0'; };
    std::size_t pos = charset.find('/');
    while (pos != std::string_view::npos) {
        const std::size_t next = charset.find('/', pos + 1);
        std::string_view piece = charset.substr(pos + 1, next == std::string_view::npos ? std::string_view::npos : next - pos - 1);
        while (!piece.empty() && is_space(piece.front())) piece.remove_prefix(1);
        while (!piece.empty() && is_space(piece.back())) piece.remove_suffix(1);
        if (!piece.empty()) names.emplace_back(piece);
        pos = next;
    }
    return names;
}

}  // namespace vantle::fonts
