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
    std::vector<std::string> urls;
    std::vector<std::string> anchors;
    for (uint32_t first = 0;; first += kRowsPerRead) {
        bool same = true;
        urls.clear();
        anchors.clear();
        const bool more = table.Read([&](const LinkTable& rows) {
            if (first == 0) {
                generation = rows.GenerationRead();
                links.urls.reserve(rows.RecordCount());
                links.anchors.reserve(rows.RecordCount());
            }
            same = rows.GenerationRead() == generation;
            const auto end =
                static_cast<uint32_t>(std::min<size_t>(rows.RecordCount(), first + kRowsPerRead));
            for (uint32_t id = first; same && id < end; ++id) {
                const LinkRow row = rows.RowById(id);
                urls.emplace_back(row.url);
                anchors.emplace_back(row.anchor);
            }
            return end < rows.RecordCount();
        });
        if (!same) {
            return false;
        }
        for (size_t i = 0; i < urls.size(); ++i) {
            links.urls.push_back(ToJournalText(urls[i]));
            links.anchors.push_back(ToJournalText(anchors[i]));
        }
        if (!more) {
            return true;
        }
    }
}

HistoryRecording RecordLinkHistory(LinkTable& table, Database& database, const QueryStart& start,
                                   int links) {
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
            result = LinkHistory(db).RecordComplete(start.account, start.site, start.startedAt,
                                                    seen, &recording.why);
        },
        &recording.why);
    recording.recorded = ran && result.has_value();
    if (recording.recorded) {
        recording.result = std::move(*result);
        table.SetMarkOfIds(recording.result.newRows, kMarkNew, true, recording.generation);
    }
    return recording;
}

}  // namespace brevink
