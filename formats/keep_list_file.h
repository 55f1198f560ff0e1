#pragma once
// The keep-list as a plain file: written one entry per line ("domain:" in front of a domain),
// UTF-8; read as a stream (FileLines: UTF-8, GB18030 or UTF-16 with a mark).
#include <string>
#include <string_view>
#include <vector>

#include "formats/file_lines.h"
#include "table/keep_rules.h"

namespace brevink {

// The file for the entries, each on its own line, a domain as "domain:name".
std::string HostListFile(const std::vector<KeptHost>& hosts);

struct KeepListImport {
    KeepRules rules;  // canonical hosts and domains
    LinesReport report;
};

// What a keep-list file keeps, a line each: a host (kept exactly; a bare host needs a dot),
// "domain:x" (x and every subdomain; ListedDomain says which names are domains), or a URL (its
// host, ListedUrl). Blank lines and "#" comments are passed over; any other line, a line too
// long or whose bytes are not of its encoding is unreadable.
KeepListImport ReadKeepList(FileLines& lines);
KeepListImport ReadKeepList(std::string_view bytes);  // bytes in memory

}  // namespace brevink
