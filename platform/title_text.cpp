#include "platform/title_text.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "web/codepage.h"
#include "web/text.h"

namespace brevink {

namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kBeyondUnicode = 0x110000;

// ---- the element -------------------------------------------------------------------------

// The bytes that end a tag's name; none of them is ever the second byte of a character.
bool EndsTagName(std::string_view page, size_t at) {
    return at < page.size() && std::string_view(" \t\n\f\r/>").find(page[at]) != kNone;
}

// Where the first tag `open` ("<title" or "</title") at or after `from` (a character start)
// begins, its name ending there; kNone when there is none. Each search starts on a view from a
// known character start, so a page full of "<titlex" costs one pass.
size_t FindTag(std::string_view page, std::string_view open, size_t from) {
    while (from < page.size()) {
        const size_t found = FindText(page.substr(from), open);
        if (found == 0) {
            return kNone;
        }
        const size_t at = from + found - 1;
        if (EndsTagName(page, at + open.size())) {
            return at;
        }
        from = at + open.size();
    }
    return kNone;
}

// Just past the ">" that closes the tag whose attributes begin at `at`; a value quoted after
// "=" may hold ">". kNone when the tag never closes.
size_t TagEnd(std::string_view page, size_t at) {
    bool afterEquals = false;
    for (; at < page.size(); ++at) {
        const char c = page[at];
        if (c == '>') {
            return at + 1;
        }
        if ((c == '"' || c == '\'') && afterEquals) {
            at = page.find(c, at + 1);
            if (at == kNone) {
                return kNone;
            }
            afterEquals = false;
        } else if (c == '=') {
            afterEquals = true;
        } else if (std::string_view(" \t\n\f\r").find(c) == kNone) {
            afterEquals = false;
        }
    }
    return kNone;
}

// ---- character references ----------------------------------------------------------------

struct NamedReference {
    std::string_view name;
    char32_t codePoint;
};

// The names that titles use; HTML knows some two thousand more, which stay as written.
constexpr NamedReference kNamed[] = {
    {"amp", '&'},       {"AMP", '&'},       {"lt", '<'},        {"LT", '<'},
    {"gt", '>'},        {"GT", '>'},        {"quot", '"'},      {"QUOT", '"'},
    {"apos", '\''},     {"Tab", '\t'},      {"NewLine", '\n'},  {"nbsp", 0xA0},
    {"ensp", 0x2002},   {"emsp", 0x2003},   {"thinsp", 0x2009}, {"zwnj", 0x200C},
    {"zwj", 0x200D},    {"lrm", 0x200E},    {"rlm", 0x200F},    {"shy", 0xAD},
    {"middot", 0xB7},   {"bull", 0x2022},   {"hellip", 0x2026}, {"ndash", 0x2013},
    {"mdash", 0x2014},  {"lsquo", 0x2018},  {"rsquo", 0x2019},  {"sbquo", 0x201A},
    {"ldquo", 0x201C},  {"rdquo", 0x201D},  {"bdquo", 0x201E},  {"laquo", 0xAB},
    {"raquo", 0xBB},    {"lsaquo", 0x2039}, {"rsaquo", 0x203A}, {"copy", 0xA9},
    {"COPY", 0xA9},     {"reg", 0xAE},      {"REG", 0xAE},      {"trade", 0x2122},
    {"times", 0xD7},    {"divide", 0xF7},   {"deg", 0xB0},      {"plusmn", 0xB1},
    {"micro", 0xB5},    {"para", 0xB6},     {"sect", 0xA7},     {"cent", 0xA2},
    {"pound", 0xA3},    {"yen", 0xA5},      {"euro", 0x20AC},   {"iexcl", 0xA1},
    {"iquest", 0xBF},   {"frac12", 0xBD},   {"frac14", 0xBC},   {"frac34", 0xBE},
    {"sup1", 0xB9},     {"sup2", 0xB2},     {"sup3", 0xB3},     {"dagger", 0x2020},
    {"Dagger", 0x2021}, {"permil", 0x2030}, {"prime", 0x2032},  {"larr", 0x2190},
    {"uarr", 0x2191},   {"rarr", 0x2192},   {"darr", 0x2193},   {"harr", 0x2194},
    {"infin", 0x221E},  {"ne", 0x2260},     {"le", 0x2264},     {"ge", 0x2265},
    {"hearts", 0x2665}, {"star", 0x2606},   {"starf", 0x2605},  {"check", 0x2713},
};
constexpr size_t kLongestName = 7;

// What browsers make of 0x80..0x9F in a numeric reference (windows-1252); 0 keeps the value.
constexpr char32_t kWindows1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool IsAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int DigitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (hex && c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (hex && c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

char32_t NumericCodePoint(uint32_t value) {
    if (value == 0 || value >= kBeyondUnicode || (value >= 0xD800 && value <= 0xDFFF)) {
        return kReplacement;
    }
    if (value >= 0x80 && value <= 0x9F && kWindows1252[value - 0x80] != 0) {
        return kWindows1252[value - 0x80];
    }
    return value;
}

// "&#" digits [";"] at `at`: its length (0 when no digit follows) and code point.
size_t NumericReference(std::string_view text, size_t at, char32_t& codePoint) {
    size_t i = at + 2;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    i += hex ? 1 : 0;
    const size_t digits = i;
    uint32_t value = 0;  // held at kBeyondUnicode once past it, so it never overflows
    for (int d = 0; i < text.size() && (d = DigitValue(text[i], hex)) >= 0; ++i) {
        value = std::min<uint32_t>(value * (hex ? 16 : 10) + d, kBeyondUnicode);
    }
    if (i == digits) {
        return 0;
    }
    i += i < text.size() && text[i] == ';' ? 1 : 0;
    codePoint = NumericCodePoint(value);
    return i - at;
}

// "&" name ";" at `at`: its length (0 when the name is not one of ours) and code point.
size_t NamedReferenceAt(std::string_view text, size_t at, char32_t& codePoint) {
    size_t end = at + 1;
    while (end < text.size() && end - at <= kLongestName && IsAsciiAlnum(text[end])) {
        ++end;
    }
    if (end >= text.size() || text[end] != ';') {
        return 0;
    }
    const std::string_view name = text.substr(at + 1, end - at - 1);
    for (const NamedReference& named : kNamed) {
        if (named.name == name) {
            codePoint = named.codePoint;
            return end + 1 - at;
        }
    }
    return 0;
}

// The length of the character reference at `at` (an "&"), 0 when there is none.
size_t ReferenceAt(std::string_view text, size_t at, char32_t& codePoint) {
    return text.compare(at, 2, "&#") == 0 ? NumericReference(text, at, codePoint)
                                          : NamedReferenceAt(text, at, codePoint);
}

// ---- blanks ------------------------------------------------------------------------------

bool IsBlankCodePoint(char32_t cp) {
    return cp <= 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
}

// The internal code page's forms of `codePoints`, converted as one text (a converter per
// text, not per character). Should the boundary routine not split the result into as many
// characters, each is converted on its own.
std::vector<std::string> InternalForms(const std::vector<char32_t>& codePoints) {
    // The leading "x" keeps a U+FEFF in first place from being dropped as a byte-order mark.
    std::string utf8 = "x";
    for (const char32_t cp : codePoints) {
        AppendUtf8(cp, utf8);
    }
    const std::string text = Utf8ToGb18030(utf8);
    std::vector<std::string> forms;
    for (size_t at = 1; at < text.size(); at += CharLength(text, at)) {
        forms.push_back(text.substr(at, CharLength(text, at)));
    }
    if (forms.size() != codePoints.size()) {
        forms.clear();
        for (const char32_t cp : codePoints) {
            std::string one = "x";
            AppendUtf8(cp, one);
            forms.push_back(Utf8ToGb18030(one).substr(1));
        }
    }
    return forms;
}

// The multi-byte forms of the blank code points above U+007F (none while the code page cannot
// hold them: their "?" is a character like any other).
const std::vector<std::string>& BlankForms() {
    static const std::vector<std::string> forms = [] {
        std::vector<char32_t> blanks = {0x2028, 0x2029};
        for (char32_t cp = 0x80; cp <= 0x9F; ++cp) {
            blanks.push_back(cp);
        }
        std::vector<std::string> all = InternalForms(blanks);
        std::erase_if(all, [](const std::string& form) { return form.size() < 2; });
        return all;
    }();
    return forms;
}

bool IsBlankCharacter(std::string_view ch) {
    if (ch.size() == 1) {
        return static_cast<unsigned char>(ch[0]) <= 0x20 || ch[0] == 0x7F;
    }
    const auto& forms = BlankForms();
    return std::find(forms.begin(), forms.end(), ch) != forms.end();
}

// ---- the title ---------------------------------------------------------------------------

// One character of a title, or a blank, in the order of the text.
struct Piece {
    bool blank = false;
    std::string_view text;   // a character of the text as it is
    size_t decoded = kNone;  // else the index of a decoded reference's code point
};

// The text's pieces up to kTitleMaxChars characters that are not blanks (later ones could not
// show), with the code points that references give.
std::vector<Piece> PiecesOf(std::string_view text, std::vector<char32_t>& decoded) {
    std::vector<Piece> pieces;
    size_t shown = 0;
    for (size_t at = 0; at < text.size() && shown < kTitleMaxChars;) {
        const size_t length = CharLength(text, at);
        char32_t cp = 0;
        const size_t reference = text[at] == '&' ? ReferenceAt(text, at, cp) : 0;
        Piece piece;
        if (reference > 0) {
            piece.blank = IsBlankCodePoint(cp);
            if (!piece.blank) {
                piece.decoded = decoded.size();
                decoded.push_back(cp);
            }
            at += reference;
        } else {
            piece.text = text.substr(at, length);
            piece.blank = IsBlankCharacter(piece.text);
            // A lead byte whose character is cut short (or 0xFF) is no character; left as it
            // is, it could take a decoded character's first byte as its own.
            if (length == 1 && static_cast<unsigned char>(text[at]) > 0x80) {
                piece.text = "?";
            }
            at += length;
        }
        shown += piece.blank ? 0 : 1;
        // A run of blanks is one piece, so that a megabyte of them costs no memory.
        if (!piece.blank || pieces.empty() || !pieces.back().blank) {
            pieces.push_back(piece);
        }
    }
    return pieces;
}

}  // namespace

std::string_view TitleElementText(std::string_view page) {
    constexpr std::string_view kStart = "<title";
    constexpr std::string_view kEnd = "</title";
    const size_t start = FindTag(page, kStart, 0);
    const size_t open = start == kNone ? kNone : TagEnd(page, start + kStart.size());
    if (open == kNone) {
        return {};
    }
    const size_t close = FindTag(page, kEnd, open);
    return page.substr(open, close == kNone ? kNone : close - open);
}

std::string CleanTitleText(std::string_view text) {
    std::vector<char32_t> decoded;
    const std::vector<Piece> pieces = PiecesOf(text, decoded);
    const std::vector<std::string> forms = InternalForms(decoded);
    std::string title;
    size_t characters = 0;
    bool blankPending = false;
    for (const Piece& piece : pieces) {
        if (piece.blank) {
            blankPending = !title.empty();
            continue;
        }
        // A blank is written only before a character that fits after it.
        if (characters + (blankPending ? 2 : 1) > kTitleMaxChars) {
            break;
        }
        if (blankPending) {
            title += ' ';
            ++characters;
            blankPending = false;
        }
        title += piece.decoded == kNone ? piece.text : forms[piece.decoded];
        ++characters;
    }
    return title;
}

std::string TitleOfElement(std::string_view element, bool utf8) {
    std::string bytes(element);
    // A NUL would end the conversion; it is a blank of the title anyway.
    std::replace(bytes.begin(), bytes.end(), '\0', ' ');
    return CleanTitleText(utf8 ? Utf8ToGb18030(bytes) : bytes);
}

}  // namespace brevink
