#include "table/disavow_file.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "table/file_text.h"
#include "web/text.h"

namespace brevink {

namespace {

size_t CharCount(std::string_view text) {
    size_t count = 0;
    for (size_t at = 0; at < text.size(); at += CharLength(text, at)) {
        ++count;
    }
    return count;
}

bool TooLong(std::string_view url) {
    return url.size() > kDisavowMaxUrlChars && CharCount(url) > kDisavowMaxUrlChars;
}

// A host that can stand in a "domain:" line: something, and no blank or control byte.
bool WritableHost(std::string_view host) {
    return !host.empty() && host.find(' ') == std::string_view::npos && !HasControlByte(host);
}

// The hosts that a dot-separated host lies under: "a.b.example" -> "b.example", "example".
template <class F>
void ForEachParent(std::string_view host, F&& visit) {
    for (size_t dot = host.find('.'); dot != std::string_view::npos;
         dot = host.find('.', dot + 1)) {
        visit(host.substr(dot + 1));
    }
}

// Which "domain:" line, if any, covers each host of the table. A "domain:" line also takes
// every host under it, so a host qualifies only when every row of it and of the hosts under it
// is to be disavowed (ticked and not kept); a row is then written as the line of the topmost
// qualifying host it lies under.
class HostCover {
  public:
    void AddRow(const std::string& host, bool disavowed) {
        if (!host.empty()) {
            hosts_[host].own &= disavowed;
        }
    }

    // After the last AddRow.
    void Settle() {
        for (auto& [host, state] : hosts_) {
            if (!state.own) {
                ForEachParent(host, [&](std::string_view parent) {
                    if (const auto found = hosts_.find(std::string(parent));
                        found != hosts_.end()) {
                        found->second.blocked = true;
                    }
                });
            }
        }
    }

    // The topmost qualifying host that `host` is or lies under; empty for none.
    std::string CoverOf(const std::string& host) const {
        std::string cover;
        auto consider = [&](std::string_view candidate) {
            const auto found = hosts_.find(std::string(candidate));
            if (found != hosts_.end() && found->second.own && !found->second.blocked &&
                WritableHost(candidate)) {
                cover = std::string(candidate);
            }
        };
        consider(host);
        ForEachParent(host, consider);  // shorter ones come later and win
        return cover;
    }

  private:
    struct State {
        bool own = true;       // every row of the host itself is to be disavowed
        bool blocked = false;  // a host under it has a row that is not
    };
    std::unordered_map<std::string, State> hosts_;
};

std::string Header(const DisavowFile& file, const DisavowFileOptions& options, size_t ticked) {
    return "# Disavow file written by Brevink\n# site: " + options.site +
           "\n# date: " + options.date + "\n# ticked links: " + std::to_string(ticked) +
           "; URL lines: " + std::to_string(file.urlLines) +
           "; domain lines: " + std::to_string(file.domainLines) +
           "\n# left out: " + std::to_string(file.tooLong) + " over " +
           std::to_string(kDisavowMaxUrlChars) + " characters, " + std::to_string(file.broken) +
           " empty or with line breaks, " + std::to_string(file.kept) + " on the keep-list\n";
}

}  // namespace

DisavowFile BuildDisavowFile(const LinkTable& table, const DisavowFileOptions& options) {
    DisavowFile file;
    std::string body;
    size_t ticked = 0;
    auto isKept = [&](const std::string& host) {
        return options.kept != nullptr && options.kept->contains(host);
    };
    table.Read([&](const LinkTable& rows) {
        std::vector<std::string> hosts(rows.Size());
        HostCover cover;
        for (size_t position = 0; position < rows.Size(); ++position) {
            const LinkRow row = rows.Row(position);
            hosts[position] = HostOf(std::string(row.url));
            if (options.wholeHosts) {
                cover.AddRow(hosts[position], row.checked() && !isKept(hosts[position]));
            }
        }
        cover.Settle();
        std::unordered_map<std::string, bool> domainWritten;
        for (size_t position = 0; position < rows.Size(); ++position) {
            const LinkRow row = rows.Row(position);
            if (!row.checked()) {
                continue;
            }
            ++ticked;
            const std::string& host = hosts[position];
            const std::string domain = options.wholeHosts ? cover.CoverOf(host) : std::string();
            if (isKept(host)) {
                ++file.kept;
            } else if (!domain.empty()) {
                if (!std::exchange(domainWritten[domain], true)) {
                    ++file.domainLines;
                    body += "domain:" + domain + "\n";
                }
            } else if (row.url.empty() || row.url.find_first_of("\r\n") != std::string_view::npos) {
                ++file.broken;
            } else if (TooLong(row.url)) {
                ++file.tooLong;
            } else {
                ++file.urlLines;
                body.append(row.url).append("\n");
            }
        }
    });
    const std::string header = Header(file, options, ticked);
    file.lines = static_cast<size_t>(std::count(header.begin(), header.end(), '\n')) +
                 file.urlLines + file.domainLines;
    file.text = Utf8ForFile(header + body);
    return file;
}

}  // namespace brevink
