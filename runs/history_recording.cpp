/*
 * Records a finished query's links in the link history and marks the rows that no earlier query
 * reported. TableLinks takes the table's generation and record count when it is built.
 * LinkHistory's RecordComplete, run inside database.Run, pulls the rows through Read a slice at a
 * time. Read stops once the generation or count changes. RecordLinkHistory then marks the new rows
 * and posts a checkpoint.
 */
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

TableLinks::TableLinks(const LinkTable& table) : table_(table) {
    table_.Read([this](const LinkTable& rows) {
        generation_ = rows.GenerationRead();
        records_ = rows.RecordCount();
    });
}

bool TableLinks::Read(std::span<const uint32_t> rows, SeenLinks& out) const {
    // Slices of kRowsPerRead: 20000 ids are read as 8192, 8192 and 3616; the loop ends early once
    // gone_ is set.
    for (size_t first = 0; first < rows.size() && !gone_; first += kRowsPerRead) {
        const std::span<const uint32_t> slice =
            rows.subspan(first, std::min<size_t>(kRowsPerRead, rows.size() - first));
        slice_.clear();
        ends_.clear();
        table_.ReadSlice([&](const LinkTable& table) {
            // A new generation or a changed count means the table was replaced or emptied since
            // construction, so every id is stale.
            gone_ = table.GenerationRead() != generation_ || table.RecordCount() != records_;
            for (size_t i = 0; i < slice.size() && !gone_; ++i) {
                gone_ = slice[i] >= records_;
                const LinkRow row = gone_ ? LinkRow{} : table.RowById(slice[i]);
                // ends_ holds two ends per row, the URL's and the anchor's; a row's URL begins at
                // the previous row's anchor end.
                row.url.AppendTo(slice_);
                ends_.push_back(slice_.size());
                slice_ += row.anchor;
                ends_.push_back(slice_.size());
            }
        });
        // The texts are converted and added here, after the lock is released.
        const std::string_view texts = slice_;
        for (size_t i = 0; i < ends_.size() && !gone_; i += 2) {
            const size_t begin = i == 0 ? 0 : ends_[i - 1];
            out.AddGbk(texts.substr(begin, ends_[i] - begin),
                       texts.substr(ends_[i], ends_[i + 1] - ends_[i]));
        }
    }
    return !gone_;
}

HistoryRecording RecordLinkHistory(LinkTable& table, Database& database, const QueryStart& start,
                                   int links, int queriesKept) {
    HistoryRecording recording;
    recording.start = start;
    recording.links = links;
    const TableLinks rows(table);
    recording.generation = rows.Generation();
    std::optional<RecordedQuery> result;
    const bool ran = database.Run(
        [&](JournalDb& db) {
            result = LinkHistory(db, queriesKept)
                         .RecordComplete(start.account, start.site, start.startedAt, rows,
                                         &recording.why);
        },
        &recording.why);
    // This is checked before the run's outcome, so a replaced table reports the replacement even
    // when the database run succeeded.
    if (rows.Gone()) {
        recording.why = Gb18030(u8"查询结果已被新的查询替换");
        return recording;
    }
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
