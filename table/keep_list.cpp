/*
 * Keeps the keep-list in the journal database's keep table, with each host first normalized by
 * KeepListHost. Every method holds the database lock while its statement lives. Add inserts with
 * INSERT OR IGNORE, so a repeated host keeps its first added_at. Hosts builds a set from List,
 * which WithoutKeptHosts uses to filter URLs by their parsed host. When Add or Remove fails, the
 * caller gets false and the database's failure text in why.
 */
#include "table/keep_list.h"

#include <sqlite3.h>

#include "platform/inbound_links.h"
#include "web/codepage.h"
#include "web/text.h"
#include "web/url_model.h"

namespace brevink {

namespace {

// Always returns false, so it can end an `ok || Failed(...)` expression.
bool Failed(JournalDb& db, std::string* why) {
    if (why) {
        *why = db.Failure(Gbk(u8"无法写入"));
    }
    return false;
}

}  // namespace

std::string KeepListHost(const std::string& host) {
    return AsciiLower(TrimBlanks(host));
}

bool KeepList::Add(const std::string& host, std::string* why) {
    const std::string key = KeepListHost(host);
    // A host made only of blanks trims to empty and is refused here, before any database work.
    if (key.empty()) {
        if (why) {
            *why = Gbk(u8"保留名单不收空的域名");
        }
        return false;
    }
    const auto lock = db_.Lock();
    Statement insert(db_, "INSERT OR IGNORE INTO keep(host, added_at) VALUES(?1, ?2)");
    insert.Bind(1, ToJournalText(key)).Bind(2, JournalNow());
    // Both a statement that failed to prepare and one that failed to run end in Failed. A
    // duplicate host counts as success because of OR IGNORE.
    return (insert.Ok() && insert.Run()) || Failed(db_, why);
}

bool KeepList::Remove(const std::string& host, std::string* why) {
    const auto lock = db_.Lock();
    Statement remove(db_, "DELETE FROM keep WHERE host = ?1");
    remove.Bind(1, ToJournalText(KeepListHost(host)));
    return (remove.Ok() && remove.Run()) || Failed(db_, why);
}

bool KeepList::Contains(const std::string& host) {
    const auto lock = db_.Lock();
    Statement find(db_, "SELECT 1 FROM keep WHERE host = ?1");
    find.Bind(1, ToJournalText(KeepListHost(host)));
    // Any returned row means present; a step that errors reads as absent.
    return find.Step() == SQLITE_ROW;
}

std::vector<KeptHost> KeepList::List() {
    const auto lock = db_.Lock();
    Statement rows(db_, "SELECT host, added_at FROM keep ORDER BY host");
    std::vector<KeptHost> hosts;
    while (rows.Step() == SQLITE_ROW) {
        // Hosts are stored as journal text and turned back into the in-memory form here.
        hosts.push_back({FromJournalText(rows.Text(0)), rows.Text(1)});
    }
    return hosts;
}

std::unordered_set<std::string> KeepList::Hosts() {
    std::unordered_set<std::string> hosts;
    for (KeptHost& kept : List()) {
        hosts.insert(std::move(kept.host));
    }
    return hosts;
}

std::vector<std::string> WithoutKeptHosts(const std::vector<std::string>& urls,
                                          const std::unordered_set<std::string>& kept,
                                          size_t* skipped) {
    std::vector<std::string> left;
    left.reserve(urls.size());
    for (const std::string& url : urls) {
        // An empty kept set skips parsing each URL's host.
        if (kept.empty() || !kept.contains(UrlHost(url))) {
            left.push_back(url);
        }
    }
    if (skipped) {
        *skipped = urls.size() - left.size();
    }
    return left;
}

}  // namespace brevink
