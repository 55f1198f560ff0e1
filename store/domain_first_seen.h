#pragma once
// When the links of each registrable domain were first seen, from the link history: the start
// of the earliest complete query of the site that reported one of them. Used on the thread that
// owns the connection (the Database's).
#include <string>
#include <unordered_map>

#include "store/journal_db.h"

namespace brevink {

// Registrable domain -> started_at (ISO 8601 UTC) of that query, for `account`'s `site` (both
// GBK); empty when the site has no history.
std::unordered_map<std::string, std::string> DomainsFirstSeen(JournalDb& db,
                                                              const std::string& account,
                                                              const std::string& site);

}  // namespace brevink
