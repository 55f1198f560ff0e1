#pragma once
// Tick lists brought in from elsewhere: a disavow file in Google's format ("#" comments, URL
// lines, "domain:" lines), a CSV with a URL column, or a plain list of URLs, in UTF-8 or
// GB18030. Every row that the list names is ticked.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/link_table.h"

namespace brevink {

// What a list names (internal code page).
struct TickList {
    std::vector<std::string> urls;     // trimmed, as listed
    std::vector<std::string> domains;  // trimmed, ASCII lower case, without "domain:"
    size_t unreadable = 0;             // lines (CSV: records) that named nothing readable
};

// Reads a file's bytes (TextOfFile decides the code page). Blank lines and "#" comments are
// passed over. A first line with a comma and a cell "URL" (or "外链URL", any case) makes the
// file a CSV (RFC 4180): that column of each record is a URL; a leading "'" that a CSV export
// put before a formula-like cell is taken off. Otherwise each line is a "domain:" line or a URL;
// a line with a blank or control byte inside, or without a dot and a scheme, is unreadable.
TickList ReadTickList(std::string_view bytes);

struct TickImport {
    size_t matched = 0;  // rows the list names (ticked now)
    size_t newly = 0;    // of those, rows that were not ticked before
};

// Ticks every row whose URL (trimmed) equals a listed URL or whose host (HostOf) equals or lies
// under a listed domain; one change, in table generation `generation` (nothing when it has
// changed since).
TickImport ApplyTickList(LinkTable& table, const TickList& list, uint64_t generation);

}  // namespace brevink
