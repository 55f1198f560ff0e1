#pragma once
// The keep-list (保留名单) in brevink.db: hosts the user has reviewed and wants kept. A
// disavow never submits a link of a kept host. Hosts are kept trimmed and in ASCII lower
// case, as HostOf gives them. Safe to share between threads.
#include <string>
#include <unordered_set>
#include <vector>

#include "table/journal_db.h"

namespace brevink {

struct KeptHost {
    std::string host;     // GBK
    std::string addedAt;  // ISO 8601 UTC
};

class KeepList final {
  public:
    explicit KeepList(JournalDb& db) : db_(db) {}

    // True when the host is on the list afterwards (also when it already was). An empty
    // host is refused.
    bool Add(const std::string& host, std::string* why = nullptr);
    // True when the host is off the list afterwards (also when it never was on it).
    bool Remove(const std::string& host, std::string* why = nullptr);
    bool Contains(const std::string& host);
    std::vector<KeptHost> List();  // by host
    std::unordered_set<std::string> Hosts();

  private:
    JournalDb& db_;
};

// The host as the list keeps it: blanks trimmed, ASCII lower case.
std::string KeepListHost(const std::string& host);

// The URLs whose host (HostOf) is not in `kept`, in their order; `skipped` receives how many
// were left out.
std::vector<std::string> WithoutKeptHosts(const std::vector<std::string>& urls,
                                          const std::unordered_set<std::string>& kept,
                                          size_t* skipped = nullptr);

}  // namespace brevink
