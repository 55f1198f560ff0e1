// brevink.db under a random interleaving of the program's writes (batches journaled, marked in
// flight and finished; keep entries added and removed, all through the one owner and its
// database thread), an outside reader (a plain sqlite3 connection opened, read and closed, as
// the sqlite3 tool does) and a reopening of the owner. After every outside read and at the end,
// the file holds exactly what was committed: every batch with its state and links, every keep
// entry. The file lives under /dev/shm and is made anew for each input.
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "store/database.h"
#include "store/disavow_journal.h"
#include "store/keep_list.h"

namespace {

using namespace brevink;

struct Bytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Next() { return at < size ? data[at++] : 0; }
};

// What the file must hold.
struct Model {
    std::map<int64_t, std::pair<std::string, int64_t>> batches;  // id -> state, links
    std::set<std::pair<std::string, std::string>> keep;          // host, kind
};

// The folder of this process's file, removed when the process ends.
struct Folder {
    std::string path = "/dev/shm/brevink-journal-fuzz-" + std::to_string(::getpid());
    ~Folder() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

std::string Path() {
    static const Folder folder;
    return folder.path + "/brevink.db";
}

void Fresh() {
    const std::filesystem::path file = Path();
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(file.string() + suffix, error);
    }
}

// A keep entry: mostly well-formed names, sometimes bytes of the input.
std::string EntryName(Bytes& in) {
    const uint8_t pick = in.Next();
    if (pick < 200) {
        static const char* labels[] = {"a", "b", "sub.a", "www.b", "xn--fiq228c", "c-d"};
        return std::string(labels[pick % 6]) + ".example";
    }
    std::string name;
    for (uint8_t n = in.Next() % 12; n > 0; --n) {
        name += static_cast<char>(in.Next());
    }
    return name;
}

// The file as a plain connection sees it, compared with the model.
void CheckFile(const Model& model) {
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(Path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* rows = nullptr;
    Check(sqlite3_prepare_v2(db,
                             "SELECT b.id, b.state, (SELECT count(*) FROM batch_link l"
                             " WHERE l.batch_id = b.id) FROM batch b ORDER BY b.id",
                             -1, &rows, nullptr) == SQLITE_OK);
    std::map<int64_t, std::pair<std::string, int64_t>> batches;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        batches[sqlite3_column_int64(rows, 0)] = {
            reinterpret_cast<const char*>(sqlite3_column_text(rows, 1)),
            sqlite3_column_int64(rows, 2)};
    }
    sqlite3_finalize(rows);
    Check(batches == model.batches);
    Check(sqlite3_prepare_v2(db, "SELECT host, kind FROM keep", -1, &rows, nullptr) == SQLITE_OK);
    std::set<std::pair<std::string, std::string>> keep;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        keep.emplace(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)),
                     reinterpret_cast<const char*>(sqlite3_column_text(rows, 1)));
    }
    sqlite3_finalize(rows);
    Check(keep == model.keep);
    Check(sqlite3_close(db) == SQLITE_OK);  // the outside reader goes: the WAL must stay ours
}

void Begin(Database& database, Bytes& in, Model& model) {
    std::vector<std::string> urls;
    for (uint8_t n = in.Next() % 6; n > 0; --n) {
        urls.push_back("http://l" + std::to_string(in.Next()) + ".example/" +
                       std::to_string(model.batches.size()));
    }
    const NewBatch batch{"site.example", urls, 0};
    std::vector<int64_t> ids;
    Check(database.Run([&](JournalDb& db) {
        ids = DisavowJournal(db).BeginBatches("a", {&batch, 1});
    }));
    Check(ids.size() == 1);
    model.batches[ids[0]] = {"pending", static_cast<int64_t>(urls.size())};
}

void Advance(Database& database, Bytes& in, Model& model, bool inFlight) {
    if (model.batches.empty()) {
        return;
    }
    auto batch = model.batches.begin();
    std::advance(batch, in.Next() % model.batches.size());
    const BatchState states[] = {BatchState::Sent, BatchState::Failed, BatchState::Unknown};
    const BatchState state = states[in.Next() % 3];
    bool done = false;
    Check(database.Run([&](JournalDb& db) {
        DisavowJournal journal(db);
        done = inFlight ? journal.MarkInFlight(batch->first)
                        : journal.FinishBatch(batch->first, state, 200, "r");
    }));
    const std::string& was = batch->second.first;
    const bool allowed = inFlight ? was == "pending" : was == "pending" || was == "unknown";
    Check(done == allowed);
    if (done) {
        batch->second.first = inFlight ? "unknown" : BatchStateName(state);
    }
}

void ChangeKeep(Database& database, Bytes& in, Model& model, bool add) {
    const std::string name = EntryName(in);
    const KeepKind kind = in.Next() % 2 ? KeepKind::Domain : KeepKind::Host;
    bool done = false;
    size_t removed = 0;
    Check(database.Run([&](JournalDb& db) {
        KeepList list(db);
        done = add ? list.Add(name, kind) : list.RemoveHosts({name}, &removed);
    }));
    const std::string key = KeepListHost(name);
    Check(done == (!add || !key.empty()));
    if (add && done) {
        model.keep.emplace(key, KeepKindName(kind));
    }
    if (!add) {
        Check(removed == model.keep.erase({key, "host"}));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 512) {
        return 0;  // every operation commits: long inputs add time, not paths
    }
    Fresh();
    Bytes in{data, size};
    Model model;
    auto database = std::make_unique<Database>(Path());
    Check(database->Run([](JournalDb&) {}));  // the file and its tables
    while (in.More()) {
        switch (in.Next() % 7) {
            case 0:
                Begin(*database, in, model);
                break;
            case 1:
                Advance(*database, in, model, true);
                break;
            case 2:
                Advance(*database, in, model, false);
                break;
            case 3:
                ChangeKeep(*database, in, model, true);
                break;
            case 4:
                ChangeKeep(*database, in, model, false);
                break;
            case 5:
                CheckFile(model);
                break;
            default:
                database = std::make_unique<Database>(Path());  // a reopening
                break;
        }
    }
    database.reset();
    CheckFile(model);
    return 0;
}
