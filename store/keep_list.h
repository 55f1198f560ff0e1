#pragma once
// The keep-list (保留名单) in brevink.db: what the user has reviewed and wants kept. An entry is
// a host, kept exactly ("加入保留名单" on a row), or a domain, kept with every subdomain (a
// "domain:" line of an imported keep-list). Entries are kept as CanonicalHost gives them. What
// a disavow may send is decided by ChooseDisavowable over Rules(), on every path.
// Used on the thread that owns the connection (the Database's).
#include <functional>
#include <string>
#include <vector>

#include "store/database.h"
#include "store/journal_db.h"
#include "table/keep_rules.h"

namespace brevink {

class KeepList final {
  public:
    explicit KeepList(JournalDb& db) : db_(db) {}

    // True when the entry is on the list afterwards (also when it already was). A text that
    // is not a host (CanonicalHost refuses it) is refused.
    bool Add(const std::string& entry, KeepKind kind, std::string* why = nullptr);
    // Every host and domain of `entries` in one transaction; `added` counts the new ones.
    // Nothing is added when one cannot be written.
    bool AddAll(const KeepRules& entries, size_t* added, std::string* why = nullptr);
    // The hosts off the list afterwards (domain entries stay), in one transaction; `removed`
    // counts those that were on it.
    bool RemoveHosts(const std::vector<std::string>& hosts, size_t* removed,
                     std::string* why = nullptr);
    // Every entry, host or domain, that is one of `domains` or lies under one (the domains
    // canonical), in one transaction; `removed` counts them.
    bool RemoveUnder(const std::vector<std::string>& domains, size_t* removed,
                     std::string* why = nullptr);
    // By kind, then by name; false with the reason when the table cannot be read.
    bool List(std::vector<KeptHost>& entries, std::string* why = nullptr);
    // What the list keeps, for ChooseDisavowable and the marks; false with the reason when the
    // table cannot be read (then nothing may be sent).
    bool Rules(KeepRules& rules, std::string* why = nullptr);

  private:
    bool Insert(const std::string& entry, KeepKind kind, size_t* added, std::string* why);
    // The entries for which `goes` (canonical host, kind) is true, in one transaction.
    bool RemoveWhere(const std::function<bool(const std::string&, KeepKind)>& goes, size_t* removed,
                     std::string* why);

    JournalDb& db_;
};

// The keep-list's rules read on the database thread (the caller waits: a worker thread). With
// no file and `create` false, the rules are empty. False with the reason when the list cannot
// be read: then nothing may be sent or written.
bool ReadKeepRules(Database& database, KeepRules& rules, std::string* why, bool create = true);

// The entry as the list keeps it (CanonicalHost of the trimmed text); empty when refused.
std::string KeepListHost(const std::string& entry);

}  // namespace brevink
