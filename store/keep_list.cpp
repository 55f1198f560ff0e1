#include "store/keep_list.h"

#include <sqlite3.h>

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "web/codepage.h"
#include "web/text.h"
#include "web/url_model.h"

namespace brevink {

namespace {

bool Failed(JournalDb& db, std::string_view what, std::string* why) {
    if (why) {
        *why = Gb18030(u8"保留名单：") + db.Failure(what);
    }
    return false;
}

KeepKind KindOf(const std::string& name) {
    return name == "domain" ? KeepKind::Domain : KeepKind::Host;
}

}  // namespace

std::string KeepListHost(const std::string& entry) {
    return CanonicalHost(TrimBlanks(entry));
}

bool KeepList::Insert(const std::string& entry, KeepKind kind, size_t* added, std::string* why) {
    const std::string key = KeepListHost(entry);
    if (key.empty()) {
        if (why) {
            *why = Gb18030(u8"保留名单只收域名：") + entry;
        }
        return false;
    }
    Statement insert(db_, "INSERT OR IGNORE INTO keep(host, kind, added_at) VALUES(?1, ?2, ?3)");
    insert.Bind(1, key).Bind(2, KeepKindName(kind)).Bind(3, JournalNow());
    if (!insert.Ok() || !insert.Run()) {
        return Failed(db_, Gb18030(u8"无法写入"), why);
    }
    if (added) {
        *added += static_cast<size_t>(sqlite3_changes(db_.Handle()));
    }
    return true;
}

bool KeepList::Add(const std::string& entry, KeepKind kind, std::string* why) {
    const auto lock = db_.Lock();
    return Insert(entry, kind, nullptr, why);
}

bool KeepList::AddAll(const KeepRules& entries, size_t* added, std::string* why) {
    const auto lock = db_.Lock();
    *added = 0;
    Transaction transaction(db_);
    if (!transaction.Begun()) {
        return Failed(db_, Gb18030(u8"无法写入"), why);
    }
    for (const auto& [set, kind] : {std::pair{&entries.hosts, KeepKind::Host},
                                    std::pair{&entries.domains, KeepKind::Domain}}) {
        for (const std::string& entry : *set) {
            if (!Insert(entry, kind, added, why)) {
                *added = 0;
                return false;
            }
        }
    }
    if (!transaction.Commit()) {
        *added = 0;
        return Failed(db_, Gb18030(u8"无法写入"), why);
    }
    return true;
}

namespace {

// An entry in its canonical form. An older version kept what its own cut of a URL gave
// ("kept.com?x=1", "user@kept.com", "kept.com#f"), and matched rows by the same cut: such an
// entry is read as the host a URL of that text has, so that what was kept stays kept. One that
// names no host either way is read as it was stored (it then keeps nothing).
std::string StoredEntryHost(const std::string& stored) {
    std::string host = KeepListHost(stored);
    if (host.empty()) {
        host = UrlHost("http://" + TrimBlanks(stored));
    }
    return host.empty() ? stored : host;
}

}  // namespace

bool KeepList::RemoveHosts(const std::vector<std::string>& hosts, size_t* removed,
                           std::string* why) {
    // Each row whose entry reads as one of the hosts goes, also one an older version stored in
    // another form.
    std::unordered_set<std::string> off;
    for (const std::string& host : hosts) {
        off.insert(KeepListHost(host));
    }
    return RemoveWhere([&](const std::string& host,
                           KeepKind kind) { return kind == KeepKind::Host && off.contains(host); },
                       removed, why);
}

bool KeepList::RemoveUnder(const std::vector<std::string>& domains, size_t* removed,
                           std::string* why) {
    return RemoveWhere(
        [&](const std::string& host, KeepKind) {
            return std::any_of(domains.begin(), domains.end(), [&](const std::string& domain) {
                return HostUnderDomain(host, domain);
            });
        },
        removed, why);
}

bool KeepList::RemoveWhere(const std::function<bool(const std::string&, KeepKind)>& goes,
                           size_t* removed, std::string* why) {
    const auto lock = db_.Lock();
    *removed = 0;
    Transaction transaction(db_);
    Statement remove(db_, "DELETE FROM keep WHERE host = ?1 AND kind = ?2");
    if (!transaction.Begun() || !remove.Ok()) {
        return Failed(db_, Gb18030(u8"无法写入"), why);
    }
    std::vector<std::pair<std::string, std::string>> stored;
    Statement rows(db_, "SELECT host, kind FROM keep");
    while (rows.Step() == SQLITE_ROW) {
        if (goes(StoredEntryHost(FromJournalText(rows.Text(0))), KindOf(rows.Text(1)))) {
            stored.emplace_back(rows.Text(0), rows.Text(1));
        }
    }
    for (const auto& [text, kind] : stored) {
        if (!remove.Bind(1, text).Bind(2, kind).Run()) {
            *removed = 0;
            return Failed(db_, Gb18030(u8"无法写入"), why);
        }
        *removed += static_cast<size_t>(sqlite3_changes(db_.Handle()));
    }
    if (!transaction.Commit()) {
        *removed = 0;
        return Failed(db_, Gb18030(u8"无法写入"), why);
    }
    return true;
}

// Entries written by an older version may be in another form (Unicode, upper case, a cut of a
// URL): each is read in its canonical form.
bool KeepList::List(std::vector<KeptHost>& entries, std::string* why) {
    const auto lock = db_.Lock();
    entries.clear();
    Statement rows(db_, "SELECT host, kind, added_at FROM keep ORDER BY kind DESC, host");
    if (!rows.Ok()) {
        return Failed(db_, Gb18030(u8"无法读取"), why);
    }
    int rc = SQLITE_ROW;
    while ((rc = rows.Step()) == SQLITE_ROW) {
        entries.push_back(
            {StoredEntryHost(FromJournalText(rows.Text(0))), rows.Text(2), KindOf(rows.Text(1))});
    }
    if (rc != SQLITE_DONE) {
        entries.clear();
        return Failed(db_, Gb18030(u8"无法读取"), why);
    }
    return true;
}

bool KeepList::Rules(KeepRules& rules, std::string* why) {
    rules = {};
    std::vector<KeptHost> entries;
    if (!List(entries, why)) {
        return false;
    }
    for (KeptHost& entry : entries) {
        (entry.kind == KeepKind::Domain ? rules.domains : rules.hosts)
            .insert(std::move(entry.host));
    }
    return true;
}

}  // namespace brevink

namespace brevink {

bool ReadKeepRules(Database& database, KeepRules& rules, std::string* why, bool create) {
    rules = {};
    bool read = false;
    std::string failure;
    const bool ran = database.Run(
        [&](JournalDb& db) { read = KeepList(db).Rules(rules, &failure); }, &failure, create);
    if (!ran && failure.empty() && !create) {
        return true;  // no file yet: nothing kept
    }
    if (!ran || !read) {
        if (why) {
            *why = failure;
        }
        return false;
    }
    return true;
}

}  // namespace brevink
