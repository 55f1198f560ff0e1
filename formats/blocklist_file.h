#pragma once
// A blocklist file: a disavow list as people share it ("domain:x" with or without a blank after
// the colon, URL lines, bare hosts, "#" comments, blank lines; UTF-8 or GB18030, with or
// without a mark, LF or CR LF). Its lines are read by the keep-list's rules (ReadKeepList): one
// home for what a listed line names.
#include <string>
#include <string_view>
#include <vector>

#include "formats/file_lines.h"

namespace brevink {

struct BlocklistImport {
    std::vector<std::string> names;  // canonical hosts and domains, sorted, each once
    LinesReport report;
};

// Every name the file lists: a "domain:" line's domain, a URL line's host, a bare host. A link
// is on the list when its host or a domain it lies under is one of them.
BlocklistImport ReadBlocklist(FileLines& lines);
BlocklistImport ReadBlocklist(std::string_view bytes);  // bytes in memory

}  // namespace brevink
