/*
 * Writes the keep-list as UTF-8 text, one entry per line. Reading turns each line into a
 * normalized host and counts the lines that give none; a "domain:" prefix is taken off, and the
 * entry is then read like a plain host.
 */
#include "table/keep_list_file.h"

#include "platform/inbound_links.h"
#include "table/file_text.h"
#include "web/text.h"
#include "web/url_model.h"

namespace brevink {

std::string HostListFile(const std::vector<KeptHost>& hosts) {
    std::string text;
    for (const KeptHost& kept : hosts) {
        // Only domain entries get the prefix, so a host line is just the name.
        text += kept.kind == KeepKind::Domain ? "domain:" : "";
        text += kept.host;
        text += '\n';
    }
    return Utf8ForFile(text);
}

HostList ReadHostList(std::string_view bytes) {
    HostList list;
    for (std::string& line : SplitText(TextOfFile(bytes), "\n")) {
        // Drops a trailing CR, so files with CRLF line endings read the same as LF ones.
        std::string entry =
            TrimBlanks(line.ends_with('\r') ? line.substr(0, line.size() - 1) : line);
        if (entry.empty() || entry.front() == '#') {
            continue;
        }
        // The prefix match ignores case: "Domain: Example.com" leaves "Example.com", which
        // KeepListHost then lowers.
        if (AsciiLower(entry.substr(0, 7)) == "domain:") {
            entry = TrimBlanks(entry.substr(7));
        }
        const bool url =
            entry.find('/') != std::string::npos || entry.find(':') != std::string::npos;
        const std::string host = KeepListHost(url ? UrlHost(entry) : entry);
        // Empty results and names containing spaces or control bytes are counted as unreadable
        // rather than stored.
        if (host.empty() || host.find(' ') != std::string::npos || HasControlByte(host)) {
            ++list.unreadable;
        } else {
            list.hosts.push_back(host);
        }
    }
    return list;
}

}  // namespace brevink
