#include "gui/submitted_marks.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "gui/disavow_history_window.h"
#include "gui/link_model.h"
#include "store/disavow_journal.h"

namespace brevink {

// What a look-up found: the records to mark in the table's generation that was read, with
// their tooltips (one text per date, shared).
struct FoundMarks {
    uint64_t generation = 0;
    std::vector<uint32_t> ids;
    std::unordered_map<uint32_t, QString> tips;
};

namespace {

// Rows read under the table's lock at a time: the UI thread waits at most that long for a
// cell while the look-up copies the URLs.
constexpr uint32_t kRowsPerRead = 8192;

// Records looked up in the journal at a time: the URLs of a slice are copied and asked for, so
// the look-up never holds every URL of a large table (nor the journal a table of them all).
constexpr uint32_t kRowsPerLookUp = 65536;

// The URLs of the records `first` .. `first` + kRowsPerLookUp (by id; records never move, so a
// sort between two reads changes nothing), in the generation given; false when the table was
// emptied meanwhile. `urls` is empty past the last record.
bool CopyUrls(const LinkTable& table, uint64_t generation, uint32_t first,
              std::vector<std::string>& urls) {
    urls.clear();
    bool same = true;
    for (uint32_t from = first; same && from < first + kRowsPerLookUp; from += kRowsPerRead) {
        const bool more = table.Read([&](const LinkTable& rows) {
            same = rows.GenerationRead() == generation;
            const auto end =
                static_cast<uint32_t>(std::min<size_t>(rows.RecordCount(), from + kRowsPerRead));
            for (uint32_t id = from; same && id < end; ++id) {
                urls.emplace_back(rows.RowById(id).url);
            }
            return end < rows.RecordCount();
        });
        if (!more) {
            break;
        }
    }
    return same;
}

// On the look-up's thread: the journal is asked without the table's lock, a slice of the
// records at a time.
std::shared_ptr<FoundMarks> LookUp(const LinkTable& table, Database& database,
                                   const std::string& site, const std::stop_token& stop) {
    auto found = std::make_shared<FoundMarks>();
    found->generation = table.Generation();
    std::unordered_map<std::string, QString> tipOfDate;
    std::vector<std::string> urls;  // of the slice, by record id
    for (uint32_t first = 0;; first += kRowsPerLookUp) {
        if (!CopyUrls(table, found->generation, first, urls)) {
            return nullptr;  // emptied: the run that did it looks again at its end
        }
        if (urls.empty() || stop.stop_requested()) {
            break;
        }
        std::unordered_map<std::string, std::string> submitted;
        database.Run(
            [&](JournalDb& db) { submitted = DisavowJournal(db).SubmittedUrls(site, urls); },
            nullptr, false);
        for (size_t i = 0; i < urls.size() && !submitted.empty(); ++i) {
            const auto sent = submitted.find(urls[i]);
            if (sent == submitted.end()) {
                continue;
            }
            QString& tip = tipOfDate[sent->second];
            if (tip.isEmpty()) {
                tip = QStringLiteral("已于 %1 提交拒绝").arg(JournalTimeText(sent->second));
            }
            const auto id = static_cast<uint32_t>(first + i);
            found->ids.push_back(id);
            found->tips.emplace(id, tip);
        }
    }
    return stop.stop_requested() ? nullptr : found;
}

}  // namespace

SubmittedMarks::SubmittedMarks(LinkTableState& table, LinkModel* model, QObject* parent)
    : QObject(parent), table_(table), model_(model) {
    if (model_) {
        model_->SetSubmittedTip([this](uint32_t id) { return TipOf(id); });
    }
}

SubmittedMarks::~SubmittedMarks() {
    Stop();
    if (model_) {
        model_->SetSubmittedTip({});
    }
}

void SubmittedMarks::Stop() {
    stopping_ = true;
    thread_.request_stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void SubmittedMarks::Refresh(Database& database, const std::string& site) {
    if (stopping_) {
        return;
    }
    if (busy_) {
        againDatabase_ = &database;
        againSite_ = site;
        return;
    }
    Start(database, site);
}

void SubmittedMarks::Start(Database& database, const std::string& site) {
    busy_ = true;
    if (thread_.joinable()) {
        thread_.join();  // it has posted its result and is ending
    }
    thread_ = std::jthread([this, &database, site](std::stop_token stop) {
        std::shared_ptr<FoundMarks> found = LookUp(table_.LinkRecords, database, site, stop);
        QMetaObject::invokeMethod(
            this, [this, found] { OnFound(found); }, Qt::QueuedConnection);
    });
}

void SubmittedMarks::OnFound(const std::shared_ptr<FoundMarks>& found) {
    busy_ = false;
    if (stopping_) {
        return;
    }
    if (found) {
        Apply(*found);
    }
    if (againDatabase_ != nullptr) {
        Database* database = std::exchange(againDatabase_, nullptr);
        Start(*database, againSite_);
    }
}

// The marks go to the records (shown or hidden by a view filter) of the generation they were
// found in.
void SubmittedMarks::Apply(FoundMarks& found) {
    if (table_.PagePhase.load()) {
        return;  // the rows are being replaced; the run's end looks them up again
    }
    LinkTable& links = table_.LinkRecords;
    if (links.Generation() != found.generation) {
        return;
    }
    links.SetMarkOfIds(found.ids, kMarkSubmitted, true, found.generation);
    tips_ = std::move(found.tips);
    if (model_) {
        model_->FlushToView();
    }
}

size_t SubmittedMarks::UntickSubmitted() {
    if (!model_) {
        return 0;
    }
    const uint64_t generation = model_->ShownGeneration();
    std::vector<uint32_t> ids;
    table_.LinkRecords.Read([&](const LinkTable& rows) {
        if (rows.GenerationRead() != generation) {
            return;
        }
        for (uint32_t id = 0; id < rows.RecordCount(); ++id) {
            const uint8_t marks = rows.RowById(id).marks;
            if ((marks & kMarkSubmitted) != 0 && (marks & kMarkChecked) != 0) {
                ids.push_back(id);
            }
        }
    });
    table_.LinkRecords.TickIds(TickOp::Uncheck, ids, generation);
    model_->FlushToView();
    return ids.size();
}

QString SubmittedMarks::TipOf(uint32_t id) const {
    const auto tip = tips_.find(id);
    return tip != tips_.end() ? tip->second : QString();
}

}  // namespace brevink
