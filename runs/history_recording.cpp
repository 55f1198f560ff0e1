#include "runs/history_recording.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "web/codepage.h"

namespace brevink {
namespace {

// Rows read under the table's lock at a time: the UI thread waits at most that long for a
// cell while the recording copies the rows.
constexpr uint32_t kRowsPerRead = 8192;

}  // namespace

bool CopyLinks(const LinkTable& table, uint64_t& generation, SeenLinks& links) {
    // A slice's texts as the table holds them, back to back; the buffers keep their size from
    // one slice to the next, so the lock is never held for a growing block.
    std::string slice;
    std::vector<size_t> ends;
    for (uint32_t first = 0;; first += kRowsPerRead) {
        bool same = true;
        slice.clear();
        ends.clear();
        const bool more = table.ReadSlice([&](const LinkTable& rows) {
            if (first == 0) {
                generation = rows.GenerationRead();
                links.Reserve(rows.RecordCount());
            }
            same = rows.GenerationRead() == generation;
            const auto end =
                static_cast<uint32_t>(std::min<size_t>(rows.RecordCount(), first + kRowsPerRead));
            for (uint32_t id = first; same && id < end; ++id) {
                const LinkRow row = rows.RowById(id);
                row.url.AppendTo(slice);
                ends.push_back(slice.size());
                slice += row.anchor;
                ends.push_back(slice.size());
            }
            return end < rows.RecordCount();
        });
        if (!same) {
            return false;
        }
        const std::string_view texts = slice;
        for (size_t i = 0; i < ends.size(); i += 2) {
            const size_t begin = i == 0 ? 0 : ends[i - 1];
            links.AddGbk(texts.substr(begin, ends[i] - begin),
                         texts.substr(ends[i], ends[i + 1] - ends[i]));
        }
        if (!more) {
            return true;
        }
    }
}

HistoryRecording RecordLinkHistory(LinkTable& table, Database& database, const QueryStart& start,
                                   int links, int queriesKept) {
    HistoryRecording recording;
    recording.start = start;
    recording.links = links;
    SeenLinks seen;
    if (!CopyLinks(table, recording.generation, seen)) {
        recording.why = Gb18030(u8"查询结果已被新的查询替换");
        return recording;
    }
    std::optional<RecordedQuery> result;
    const bool ran = database.Run(
        [&](JournalDb& db) {
            result = LinkHistory(db, queriesKept)
                         .RecordComplete(start.account, start.site, start.startedAt, seen,
                                         &recording.why);
        },
        &recording.why);
    recording.recorded = ran && result.has_value();
    if (recording.recorded) {
        recording.result = std::move(*result);
        table.SetMarkOfIds(recording.result.newRows, kMarkNew, true, recording.generation);
        // The links are safe in the WAL; copying them into the file is the database thread's
        // work after the recording has ended.
        database.Post([](JournalDb* db, const std::string&) {
            if (db != nullptr) {
                db->Checkpoint();
            }
        });
    }
    return recording;
}

}  // namespace brevink
