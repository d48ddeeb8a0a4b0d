#include "vantle/encodings/font_encodings.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_set>

#include "vantle/core/failure.hpp"
#include "vantle/core/utf8.hpp"
#include "vantle/pdf/resolve.hpp"

namespace vantle::encodings {
namespace {

// Glyph names shared by the four tables; index 0 is the empty entry.
constexpr std::string_view kGlyphNames[] = {
    "",
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quoteright", "parenleft",
    "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash", "zero", "one", "two", "three",
    "four", "five", "six", "seven", "eight", "nine", "colon", "semicolon", "less", "equal", "greater",
    "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q",
    "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum",
    "underscore", "quoteleft", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p",
    "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde",
    "exclamdown", "cent", "sterling", "fraction", "yen", "florin", "section", "currency", "quotesingle",
    "quotedblleft", "guillemotleft", "guilsinglleft", "guilsinglright", "fi", "fl", "endash", "dagger",
    "daggerdbl", "periodcentered", "paragraph", "bullet", "quotesinglbase", "quotedblbase", "quotedblright",
    "guillemotright", "ellipsis", "perthousand", "questiondown", "grave", "acute", "circumflex", "tilde",
    "macron", "breve", "dotaccent", "dieresis", "ring", "cedilla", "hungarumlaut", "ogonek", "caron",
    "emdash", "AE", "ordfeminine", "Lslash", "Oslash", "OE", "ordmasculine", "ae", "dotlessi", "lslash",
    "oslash", "oe", "germandbls", "Adieresis", "Aring", "Ccedilla", "Eacute", "Ntilde", "Odieresis",
    "Udieresis", "aacute", "agrave", "acircumflex", "adieresis", "atilde", "aring", "ccedilla", "eacute",
    "egrave", "ecircumflex", "edieresis", "iacute", "igrave", "icircumflex", "idieresis", "ntilde", "oacute",
    "ograve", "ocircumflex", "odieresis", "otilde", "uacute", "ugrave", "ucircumflex", "udieresis", "degree",
    "registered", "copyright", "trademark", "plusminus", "mu", "logicalnot", "Agrave", "Atilde", "Otilde",
    "divide", "ydieresis", "Ydieresis", "Acircumflex", "Ecircumflex", "Aacute", "Edieresis", "Egrave",
    "Iacute", "Icircumflex", "Idieresis", "Igrave", "Oacute", "Ocircumflex", "Ograve", "Uacute",
    "Ucircumflex", "Ugrave", "exclamsmall", "Hungarumlautsmall", "centoldstyle", "dollaroldstyle",
    "dollarsuperior", "ampersandsmall", "Acutesmall", "parenleftsuperior", "parenrightsuperior",
    "twodotenleader", "onedotenleader", "zerooldstyle", "oneoldstyle", "twooldstyle", "threeoldstyle",
    "fouroldstyle", "fiveoldstyle", "sixoldstyle", "sevenoldstyle", "eightoldstyle", "nineoldstyle",
    "threequartersemdash", "questionsmall", "Ethsmall", "onequarter", "onehalf", "threequarters", "oneeighth",
    "threeeighths", "fiveeighths", "seveneighths", "onethird", "twothirds", "ff", "ffi", "ffl",
    "parenleftinferior", "parenrightinferior", "Circumflexsmall", "hypheninferior", "Gravesmall", "Asmall",
    "Bsmall", "Csmall", "Dsmall", "Esmall", "Fsmall", "Gsmall", "Hsmall", "Ismall", "Jsmall", "Ksmall",
    "Lsmall", "Msmall", "Nsmall", "Osmall", "Psmall", "Qsmall", "Rsmall", "Ssmall", "Tsmall", "Usmall",
    "Vsmall", "Wsmall", "Xsmall", "Ysmall", "Zsmall", "colonmonetary", "onefitted", "rupiah", "Tildesmall",
    "asuperior", "centsuperior", "Aacutesmall", "Agravesmall", "Acircumflexsmall", "Adieresissmall",
    "Atildesmall", "Aringsmall", "Ccedillasmall", "Eacutesmall", "Egravesmall", "Ecircumflexsmall",
    "Edieresissmall", "Iacutesmall", "Igravesmall", "Icircumflexsmall", "Idieresissmall", "Ntildesmall",
    "Oacutesmall", "Ogravesmall", "Ocircumflexsmall", "Odieresissmall", "Otildesmall", "Uacutesmall",
    "Ugravesmall", "Ucircumflexsmall", "Udieresissmall", "eightsuperior", "fourinferior", "threeinferior",
    "sixinferior", "eightinferior", "seveninferior", "Scaronsmall", "centinferior", "twoinferior",
    "Dieresissmall", "Caronsmall", "osuperior", "fiveinferior", "commainferior", "periodinferior",
    "Yacutesmall", "dollarinferior", "Thornsmall", "nineinferior", "zeroinferior", "Zcaronsmall", "AEsmall",
    "Oslashsmall", "questiondownsmall", "oneinferior", "Lslashsmall", "Cedillasmall", "OEsmall", "figuredash",
    "hyphensuperior", "exclamdownsmall", "Ydieresissmall", "onesuperior", "twosuperior", "threesuperior",
    "foursuperior", "fivesuperior", "sixsuperior", "sevensuperior", "ninesuperior", "zerosuperior",
    "esuperior", "rsuperior", "tsuperior", "isuperior", "ssuperior", "dsuperior", "lsuperior", "Ogoneksmall",
    "Brevesmall", "Macronsmall", "bsuperior", "nsuperior", "msuperior", "commasuperior", "periodsuperior",
    "Dotaccentsmall", "Ringsmall", "Euro", "Scaron", "Zcaron", "scaron", "zcaron", "brokenbar", "Eth",
    "multiply", "Yacute", "Thorn", "eth", "yacute", "thorn",
};
constexpr std::uint16_t kStandard[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
    17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
    33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48,
    49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64,
    65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80,
    81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110,
    0, 111, 112, 113, 114, 0, 115, 116, 117, 118, 119, 120, 121, 122, 0, 123,
    0, 124, 125, 126, 127, 128, 129, 130, 131, 0, 132, 133, 0, 134, 135, 136,
    137, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 138, 0, 139, 0, 0, 0, 0, 140, 141, 142, 143, 0, 0, 0, 0,
    0, 144, 0, 0, 0, 145, 0, 0, 146, 147, 148, 149, 0, 0, 0, 0,
};
constexpr std::uint16_t kMacRoman[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 2, 3, 4, 5, 6, 7, 104, 9, 10, 11, 12, 13, 14, 15, 16,
    17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
    33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48,
    49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64,
    124, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80,
    81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 0,
    150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165,
    166, 167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180, 181,
    112, 182, 97, 98, 102, 116, 115, 149, 183, 184, 185, 125, 131, 0, 138, 141,
    0, 186, 0, 0, 100, 187, 0, 0, 0, 0, 0, 139, 143, 0, 144, 147,
    123, 96, 188, 0, 101, 0, 0, 106, 120, 121, 1, 189, 190, 191, 142, 148,
    111, 137, 105, 119, 65, 8, 192, 0, 193, 194, 99, 103, 107, 108, 109, 110,
    113, 114, 117, 118, 122, 195, 196, 197, 198, 199, 200, 201, 202, 203, 204, 205,
    0, 206, 207, 208, 209, 145, 126, 127, 128, 129, 130, 132, 133, 134, 135, 136,
};
constexpr std::uint16_t kMacExpert[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220, 13, 14, 15, 99,
    221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 27, 28, 0, 231, 0, 232,
    0, 0, 0, 0, 233, 0, 0, 234, 235, 236, 237, 238, 239, 240, 241, 242,
    0, 0, 0, 0, 0, 0, 243, 109, 110, 244, 245, 246, 0, 247, 248, 249,
    250, 251, 252, 253, 254, 255, 256, 257, 258, 259, 260, 261, 262, 263, 264, 265,
    266, 267, 268, 269, 270, 271, 272, 273, 274, 275, 276, 277, 278, 279, 280, 0,
    0, 281, 282, 0, 0, 0, 0, 283, 284, 285, 286, 287, 288, 289, 290, 291,
    292, 293, 294, 295, 296, 297, 298, 299, 300, 301, 302, 303, 304, 305, 306, 307,
    0, 308, 309, 310, 311, 312, 313, 314, 0, 315, 316, 0, 317, 0, 318, 319,
    320, 0, 321, 322, 323, 0, 324, 0, 0, 325, 0, 326, 327, 328, 329, 330,
    331, 332, 333, 0, 0, 0, 0, 0, 0, 334, 0, 0, 0, 0, 0, 335,
    336, 337, 0, 0, 0, 0, 338, 0, 339, 0, 340, 341, 342, 343, 344, 345,
    346, 347, 348, 0, 349, 350, 351, 0, 0, 352, 353, 354, 0, 0, 0, 0,
    0, 355, 356, 357, 358, 359, 360, 361, 362, 363, 364, 365, 0, 0, 0, 0,
};
constexpr std::uint16_t kWinAnsi[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 2, 3, 4, 5, 6, 7, 104, 9, 10, 11, 12, 13, 14, 15, 16,
    17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
    33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48,
    49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64,
    124, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80,
    81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 116,
    366, 116, 117, 101, 118, 121, 112, 113, 126, 122, 367, 107, 142, 116, 368, 116,
    116, 65, 8, 105, 119, 116, 111, 137, 127, 185, 369, 108, 148, 116, 370, 194,
    1, 96, 97, 98, 103, 100, 371, 102, 131, 184, 139, 106, 188, 14, 183, 128,
    182, 186, 341, 342, 125, 187, 115, 114, 133, 340, 143, 120, 234, 235, 236, 123,
    189, 197, 195, 190, 150, 151, 138, 152, 199, 153, 196, 198, 203, 200, 201, 202,
    372, 154, 206, 204, 205, 191, 155, 373, 141, 209, 207, 208, 156, 374, 375, 149,
    158, 157, 159, 161, 160, 162, 144, 163, 165, 164, 166, 167, 169, 168, 170, 171,
    376, 172, 174, 173, 175, 177, 176, 192, 147, 179, 178, 180, 181, 377, 378, 193,
};

constexpr std::string_view kSymbolNames[] = {
    "space", "universal", "existential", "suchthat", "asteriskmath", "congruent", "Alpha", "Beta", "Chi",
    "Delta", "Epsilon", "Phi", "Gamma", "Eta", "Iota", "theta1", "Kappa", "Lambda", "Mu", "Nu", "Omicron",
    "Pi", "Theta", "Rho", "Sigma", "Tau", "Upsilon", "sigma1", "Omega", "Xi", "Psi", "Zeta", "alpha", "beta",
    "chi", "delta", "epsilon", "phi", "gamma", "eta", "iota", "phi1", "kappa", "lambda", "mu", "nu", "omicron",
    "pi", "theta", "rho", "sigma", "tau", "upsilon", "omega", "xi", "psi", "zeta", "minute", "lessequal",
    "fraction", "infinity", "florin", "club", "diamond", "heart", "spade", "arrowboth", "arrowleft", "arrowup",
    "arrowright", "arrowdown", "degree", "plusminus", "second", "greaterequal", "multiply", "proportional",
    "partialdiff", "bullet", "divide", "notequal", "equivalence", "approxequal", "ellipsis", "aleph", "Ifraktur",
    "Rfraktur", "weierstrass", "circlemultiply", "circleplus", "emptyset", "intersection", "union",
    "propersuperset", "reflexsuperset", "notsubset", "propersubset", "reflexsubset", "element", "notelement",
    "angle", "gradient", "registerserif", "copyrightserif", "trademarkserif", "product", "radical", "dotmath",
    "logicalnot", "logicaland", "logicalor", "lozenge", "angleleft", "registersans", "copyrightsans",
    "trademarksans", "summation", "bracketlefttp", "bracketleftbt", "parenrighttp", "parenrightbt",
    "bracketrighttp", "bracketrightbt",
};
static_assert(std::size(kSymbolNames) == 123);

const std::uint16_t* table(PredefinedEncoding e) {
    switch (e) {
        case PredefinedEncoding::Standard: return kStandard;
        case PredefinedEncoding::MacRoman: return kMacRoman;
        case PredefinedEncoding::MacExpert: return kMacExpert;
        case PredefinedEncoding::WinAnsi: return kWinAnsi;
    }
    return kStandard;
}

}  // namespace

std::optional<PredefinedEncoding> from_pdf_name(std::string_view name) {
    if (name == "MacRomanEncoding") return PredefinedEncoding::MacRoman;
    if (name == "MacExpertEncoding") return PredefinedEncoding::MacExpert;
    if (name == "WinAnsiEncoding") return PredefinedEncoding::WinAnsi;
    return std::nullopt;
}

std::optional<std::string_view> glyph_name(PredefinedEncoding encoding, std::uint8_t code) {
    const std::uint16_t index = table(encoding)[code];
    if (index == 0) return std::nullopt;
    return kGlyphNames[index];
}

std::optional<std::string_view> SimpleFontEncoding::glyph_name(std::uint8_t code) const {
    if (auto it = differences.find(code); it != differences.end()) return std::string_view(it->second);
    if (base) return encodings::glyph_name(*base, code);
    return std::nullopt;
}

PdfResult<SimpleFontEncoding> simple_font_encoding(const pdf::Document* document, const pdf::Dictionary& font,
                                                   std::size_t max_depth) {
    SimpleFontEncoding out;
    const pdf::Object* raw = font.get("Encoding");
    if (raw == nullptr) return out;
    VANTLE_TRY(const pdf::Object* encoding, pdf::resolve_optional(document, raw, max_depth));
    if (encoding == nullptr) return out;
    if (const std::string* name = encoding->as_name()) {
        out.base = from_pdf_name(*name);
        return out;
    }
    const pdf::Dictionary* dict = encoding->as_dictionary();
    if (dict == nullptr) return out;
    VANTLE_TRY(std::optional<std::string> base_name, pdf::resolved_name(document, *dict, "BaseEncoding", max_depth));
    if (base_name) out.base = from_pdf_name(*base_name);
    const pdf::Object* raw_diffs = dict->get("Differences");
    if (raw_diffs == nullptr) return out;
    VANTLE_TRY(const pdf::Object* diffs, pdf::resolve_optional(document, raw_diffs, max_depth));
    const pdf::Array* items = diffs != nullptr ? diffs->as_array() : nullptr;
    if (items == nullptr) return out;
    std::int64_t code = 0;
    bool has_code = false;
    for (const pdf::ObjectPtr& item : *items) {
        VANTLE_TRY(const pdf::Object* value, pdf::resolve_optional(document, item.get(), max_depth));
        if (value == nullptr) continue;
        if (auto integer = value->as_integer()) {
            code = *integer;
            has_code = true;
        } else if (const std::string* name = value->as_name()) {
            if (!has_code) continue;
            if (code >= 0 && code <= 255) out.differences[static_cast<std::uint8_t>(code)] = utf8_lossy(*name);
            if (code == std::numeric_limits<std::int64_t>::max()) has_code = false;
            else ++code;
        }
    }
    return out;
}

PdfResult<std::vector<std::string>> type3_glyph_names(const pdf::Document* document, const pdf::Dictionary& font,
                                                      std::string_view bytes, std::size_t max_depth) {
    VANTLE_TRY(SimpleFontEncoding encoding, simple_font_encoding(document, font, max_depth));
    std::vector<std::string> names;
    for (char c : bytes) {
        if (auto name = encoding.glyph_name(static_cast<std::uint8_t>(c))) names.emplace_back(*name);
    }
    return names;
}

bool is_symbol_glyph_name(std::string_view name) {
    return std::find(std::begin(kSymbolNames), std::end(kSymbolNames), name) != std::end(kSymbolNames);
}

bool is_adobe_glyph_name(std::string_view name) {
    static const std::unordered_set<std::string_view> kTableNames = [] {
        std::unordered_set<std::string_view> set;
        for (std::size_t i = 1; i < std::size(kGlyphNames); ++i) set.insert(kGlyphNames[i]);
        return set;
    }();
    if (name == ".notdef") return true;
    if (kTableNames.count(name) != 0) return true;
    // Invalid UTF-8 is tested as the empty text, which is no Symbol name.
    if (utf8_lossy(name) != name) return false;
    return is_symbol_glyph_name(name);
}

namespace {

// The Unicode scalar of each code from 0x80 of the two encodings (below 0x80 they are ASCII).
constexpr std::uint16_t kWinAnsiUnicode[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
    0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3,
    0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB,
    0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3,
    0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB,
    0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};
constexpr std::uint16_t kMacRomanUnicode[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

}  // namespace

std::optional<char32_t> single_encoded_character(bool mac_roman, std::uint8_t code) {
    if (code < 0x80) return static_cast<char32_t>(code);
    return static_cast<char32_t>(mac_roman ? kMacRomanUnicode[code - 0x80] : kWinAnsiUnicode[code - 0x80]);
}

}  // namespace vantle::encodings
