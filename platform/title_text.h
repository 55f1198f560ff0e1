#pragma once
// A page's title as a browser shows it in a tab: the text of the first <title> element, its
// character references decoded, its whitespace and control characters folded to single
// blanks. Pure functions over bytes; no title ever carries a line break out of a page.
#include <cstddef>
#include <string>
#include <string_view>

namespace brevink {

// A title is cut to this many characters (on a character boundary): a cell, an export line and
// a disavow entry have no use for more, and a page that never closes its title hands over up
// to a whole fetch limit of text.
inline constexpr size_t kTitleMaxChars = 1000;

// The raw bytes of the first <title> element's text in `page` (any charset whose ASCII bytes
// are ASCII characters). The start tag is matched in any ASCII case, may carry attributes
// (quoted values may hold ">") and ends the element's name at a blank, "/" or ">"
// ("<titles>" is no title); the element ends at the first "</title" so followed. When no end
// tag follows (a page cut short), the element runs to the end of the page. Empty when there
// is no start tag or it never closes. Comments and scripts are not special: a "<title>"
// inside one counts like any other.
std::string_view TitleElementText(std::string_view page);

// `text` (internal code page) as a title:
// - character references decoded: numeric ones in decimal or hex (the ";" may be missing, as
//   browsers accept), with browsers' rules for the values: 0, surrogates and values above
//   U+10FFFF give U+FFFD, 0x80..0x9F are read as windows-1252; the common named ones
//   (`&amp;` `&nbsp;` `&middot;` `&mdash;` ...), which need their ";". An unknown or malformed
//   reference stays as written. A reference is decoded once ("&amp;lt;" gives "&lt;").
// - each run of blanks and control characters (C0, DEL, C1, U+2028, U+2029), written or
//   decoded, becomes one blank; blanks at both ends are dropped. U+00A0 stays a character.
// - a lone byte 0x81..0xFF (a lead byte whose character is cut short, or 0xFF) becomes "?".
// - at most kTitleMaxChars characters.
std::string CleanTitleText(std::string_view text);

// The title of a title element's raw bytes: converted from UTF-8 when `utf8`, else taken as
// bytes of the internal code page (the GB family), then cleaned.
std::string TitleOfElement(std::string_view element, bool utf8);

}  // namespace brevink
