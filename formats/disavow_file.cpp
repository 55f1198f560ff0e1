#include "formats/disavow_file.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "web/codepage.h"
#include "web/text.h"
#include "web/url_model.h"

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
// is to be disavowed (ticked and not kept) and `mayCover` lets it; a row is then written as the
// line of the topmost qualifying host it lies under.
class HostCover {
  public:
    void AddRow(const std::string& host, bool disavowed) {
        if (!host.empty()) {
            hosts_[host].own &= disavowed;
        }
    }

    // After the last AddRow. `mayCover(host)`: whether a "domain:" line may be written for the
    // host at all; asked once per host that qualifies otherwise.
    template <class F>
    void Settle(const F& mayCover) {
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
        for (auto& [host, state] : hosts_) {
            state.blocked = state.blocked || !state.own || !mayCover(host);
        }
    }

    // The topmost qualifying host that `host` is or lies under; empty for none.
    std::string CoverOf(const std::string& host) const {
        std::string cover;
        auto consider = [&](std::string_view candidate) {
            const auto found = hosts_.find(std::string(candidate));
            if (found != hosts_.end() && !found->second.blocked) {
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
        bool blocked = false;  // no line for it: a row of it or under it is not, or mayCover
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
           " empty or with line breaks, " + std::to_string(file.kept) + " on the keep-list, " +
           std::to_string(file.unparsed) + " whose address could not be parsed\n";
}

}  // namespace

DisavowFile BuildDisavowFile(const LinkTable& table, const DisavowFileOptions& options) {
    return BuildDisavowFile(table, TakeRows(table), options, {}).value;
}

SliceResult<DisavowFile> BuildDisavowFile(const LinkTable& table, const RowSnapshot& rows,
                                          const DisavowFileOptions& options,
                                          const SliceDone& done) {
    SliceResult<DisavowFile> result;
    DisavowFile& file = result.value;
    size_t ticked = 0;
    const KeepRules none;
    const KeepRules& rules = options.kept != nullptr ? *options.kept : none;
    HostCover cover;
    // The ticked rows that may be written: their host and URL, in display order.
    std::vector<std::pair<std::string, std::string>> written;
    result.read = ReadSlices(
        table, rows,
        [&](const LinkRow& row, size_t, std::string_view hostName) {
            std::string host(hostName);
            const bool kept = rules.KeepsHost(host);
            if (options.wholeHosts) {
                cover.AddRow(host, row.checked() && !kept);
            }
            if (!row.checked()) {
                return;
            }
            ++ticked;
            if (row.url.empty() || row.url.HasAnyOf("\r\n")) {
                ++file.broken;
            } else if (host.empty()) {
                ++file.unparsed;
            } else if (kept) {
                ++file.kept;
            } else {
                written.emplace_back(std::move(host), row.url.str());
            }
        },
        done);
    if (!result.Complete()) {
        return result;
    }
    if (options.wholeHosts) {
        // A "domain:" line takes every subdomain, also those with no row here: none for a
        // domain under which something is kept, nor for a public suffix or an address.
        const KeptUnderIndex keptUnder(rules);
        cover.Settle([&](const std::string& host) {
            return !IsIpAddress(host) && !IsPublicSuffix(host) &&
                   !keptUnder.KeepsSomethingUnder(host);
        });
    }
    std::string body;
    std::unordered_map<std::string, bool> domainWritten;
    for (const auto& [host, url] : written) {
        const std::string domain = options.wholeHosts ? cover.CoverOf(host) : std::string();
        if (!domain.empty()) {
            if (!std::exchange(domainWritten[domain], true)) {
                ++file.domainLines;
                body += "domain:" + domain + "\n";
            }
        } else if (TooLong(url)) {
            ++file.tooLong;
        } else {
            ++file.urlLines;
            body.append(url).append("\n");
        }
    }
    const std::string header = Header(file, options, ticked);
    file.lines = static_cast<size_t>(std::count(header.begin(), header.end(), '\n')) +
                 file.urlLines + file.domainLines;
    file.text = Gb18030ToUtf8Lenient(header + body);
    return result;
}

}  // namespace brevink
