#pragma once
// The ticked links as a disavow file in the format search engines take (Google's): UTF-8, "#"
// comment lines, one URL per line or "domain:host" for a whole host. What may be written is
// what the keep-list lets through (KeepRules::KeepsHost on the row's UrlHost, as for a run).
#include <cstddef>
#include <string>

#include "table/keep_rules.h"
#include "table/link_table.h"
#include "table/row_snapshot.h"

namespace brevink {

// The format's limits: longer URLs are refused, and so are files beyond these sizes.
inline constexpr size_t kDisavowMaxUrlChars = 2048;
inline constexpr size_t kDisavowMaxLines = 100000;
inline constexpr size_t kDisavowMaxBytes = 2 * 1024 * 1024;

struct DisavowFileOptions {
    std::string site;  // for the header (internal code page)
    std::string date;  // for the header, e.g. "2026-12-12"
    // "domain:host" for each host all of whose rows are ticked, instead of its URLs; never for
    // a host under which something is kept, a public suffix or an IP address.
    bool wholeHosts = false;
    // The keep-list: rows of hosts it keeps are never written.
    const KeepRules* kept = nullptr;
};

struct DisavowFile {
    std::string text;        // UTF-8
    size_t urlLines = 0;     // URL lines written
    size_t domainLines = 0;  // "domain:" lines written
    size_t tooLong = 0;      // ticked URLs over kDisavowMaxUrlChars characters, left out
    size_t broken = 0;       // ticked URLs that are empty or hold a line break, left out
    size_t kept = 0;         // ticked rows of kept hosts, left out
    size_t unparsed = 0;     // ticked rows whose URL the parser refuses (no host), left out
    size_t lines = 0;        // every line of the file, comments included
    // Beyond the format's limits (kDisavowMaxLines lines or kDisavowMaxBytes bytes).
    bool OverLimits() const { return lines > kDisavowMaxLines || text.size() > kDisavowMaxBytes; }
};

// The file for the ticked rows, in display order (a host's "domain:" line where its first row
// stands). A header of comments names the site, the date and the counts.
DisavowFile BuildDisavowFile(const LinkTable& table, const DisavowFileOptions& options);
// The same for a snapshot of every row shown (TakeRows), read a slice at a time: the ticks are
// the snapshot's. The file is whole only when the reading completed.
SliceResult<DisavowFile> BuildDisavowFile(const LinkTable& table, const RowSnapshot& rows,
                                          const DisavowFileOptions& options, const SliceDone& done);

}  // namespace brevink
