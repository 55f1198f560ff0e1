/*
 * Keeps what the services received: per kind, a list of records capped at kMaxRecordsPerKind, and
 * an exact counter per (kind, key) pair. All of it sits under one mutex, so handlers on any thread
 * may call in. Add always raises the counter and uses up a sequence number, but keeps the record
 * only while that kind's list is below the cap. RecordsText merges the kinds back into arrival
 * order by seq, and Reset clears everything and restarts seq at 1.
 */
#include "sandbox/recorder.h"

#include <algorithm>

#include "sandbox/text_codec.h"

namespace sandbox {
namespace {

// The TAB goes in only before a second or later field. Values are percent-encoded so that a TAB or
// newline inside a value cannot break the one-line-per-record format.
void AppendField(std::string& line, const std::string& name, const std::string& value) {
    if (!line.empty())
        line += '\t';
    line += name;
    line += '=';
    line += PercentEncode(value);
}

std::string RecordLine(const Record& record) {
    std::string line = "seq=" + std::to_string(record.seq);
    AppendField(line, "kind", record.kind);
    AppendField(line, "key", record.key);
    AppendField(line, "method", record.method);
    AppendField(line, "target", record.target);
    AppendField(line, "local", record.local);
    AppendField(line, "body", record.body);
    for (const auto& [name, value] : record.headers)
        AppendField(line, "header." + name, value);
    for (const auto& [name, value] : record.notes)
        AppendField(line, "note." + name, value);
    for (const auto& url : record.urls)
        AppendField(line, "url", url);
    return line + "\n";
}

}  // namespace

long long Recorder::Add(Record record) {
    std::lock_guard lock(mutex_);
    // The counter rises before seq is set, and the returned count includes this record.
    const long long count = ++counts_[{record.kind, record.key}];
    record.seq = nextSeq_++;
    auto& list = records_[record.kind];
    // Past the cap the record is dropped but its seq is already used, so the kept lines of other
    // kinds show gaps while the counters stay exact.
    if (list.size() < kMaxRecordsPerKind)
        list.push_back(std::move(record));
    return count;
}

void Recorder::CountArrival() {
    std::lock_guard lock(mutex_);
    ++counts_[{"arrived", ""}];
}

void Recorder::Reset() {
    std::lock_guard lock(mutex_);
    records_.clear();
    counts_.clear();
    nextSeq_ = 1;
}

long long Recorder::Count(const std::string& kind, const std::string& key) const {
    std::lock_guard lock(mutex_);
    long long total = 0;
    for (const auto& [id, count] : counts_) {
        // An empty key sums every key of the kind. Example: (detail,a)=2 and (detail,b)=3 give
        // Count("detail","")=5.
        if (id.first == kind && (key.empty() || id.second == key))
            total += count;
    }
    return total;
}

std::string Recorder::RecordsText(const std::string& kind) const {
    std::lock_guard lock(mutex_);
    std::vector<const Record*> chosen;
    for (const auto& [name, list] : records_) {
        if (!kind.empty() && name != kind)
            continue;
        for (const Record& record : list)
            chosen.push_back(&record);
    }
    // The map is ordered by kind name, so the merged pointers are sorted by seq to restore arrival
    // order across kinds.
    std::sort(chosen.begin(), chosen.end(),
              [](const Record* a, const Record* b) { return a->seq < b->seq; });
    std::string text;
    for (const Record* record : chosen)
        text += RecordLine(*record);
    return text;
}

std::string Recorder::CountsText() const {
    std::lock_guard lock(mutex_);
    std::string text;
    for (const auto& [id, count] : counts_) {
        text += id.first + "\t" + PercentEncode(id.second) + "\t" + std::to_string(count) + "\n";
    }
    return text;
}

}  // namespace sandbox
