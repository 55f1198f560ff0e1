#pragma once
// The keep-list as a plain file: one host per line ("domain:" in front of a domain), UTF-8.
#include <string>
#include <string_view>
#include <vector>

#include "table/keep_list.h"

namespace brevink {

// The file for the entries, each on its own line, a domain as "domain:name".
std::string HostListFile(const std::vector<KeptHost>& hosts);

struct HostList {
    std::vector<std::string> hosts;  // as the keep-list keeps them (KeepListHost)
    size_t unreadable = 0;           // lines that named no host
};

// The hosts a file names (UTF-8 or GB18030, see TextOfFile): one per line; a URL gives its host
// and "domain:" in front is taken off; blank lines and "#" comments are passed over.
HostList ReadHostList(std::string_view bytes);

}  // namespace brevink
