#pragma once
// Blocklists (屏蔽名单) in brevink.db: the hosts and domains of community disavow lists the
// user imported, a row per name and file (its source: the file's name). Importing a file of a
// name already there replaces that source's rows. A link is on a blocklist when its host or a
// domain it lies under is listed (DomainList). Used on the thread that owns the connection (the
// Database's).
#include <cstddef>
#include <string>
#include <vector>

#include "store/database.h"
#include "store/journal_db.h"
#include "table/domain_list.h"

namespace brevink {

struct BlocklistSource {
    std::string name;     // the file's name (UTF-8)
    size_t count = 0;     // names it lists
    std::string addedAt;  // ISO 8601 UTC of its import
};

class Blocklist final {
  public:
    explicit Blocklist(JournalDb& db) : db_(db) {}

    // The source's rows become `names` (canonical, each once), in one transaction: nothing
    // changes when one cannot be written.
    bool Replace(const std::string& source, const std::vector<std::string>& names,
                 std::string* why = nullptr);
    // The source's rows gone; `removed` counts them.
    bool Remove(const std::string& source, size_t* removed, std::string* why = nullptr);
    // Every source with its count, by name.
    bool Sources(std::vector<BlocklistSource>& sources, std::string* why = nullptr);
    // Every name of every source.
    bool Names(DomainList& list, std::string* why = nullptr);

  private:
    JournalDb& db_;
};

// The names of every blocklist, read on the database thread (the caller waits: a worker
// thread). With no file and `create` false, the list is empty. False with the reason when the
// table cannot be read.
bool ReadBlocklists(Database& database, DomainList& list, std::string* why, bool create = true);

}  // namespace brevink
