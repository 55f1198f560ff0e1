#include "table/link_table.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <unordered_map>
#include <utility>

#include "table/link_columns.h"
#include "web/url_model.h"

namespace brevink {

// 56 bytes (the risk fields sit in the padding after the domain): the URL and the anchor are stored
// side by side, so one pointer serves both.
struct LinkTable::Record {
    const char* text = nullptr;  // URL, then anchor
    const char* title = nullptr;
    uint32_t urlLength = 0;
    uint32_t anchorLength = 0;
    uint32_t titleLength = 0;
    int32_t rank = -1;
    uint8_t marks = 0;
    // The URL's host and registrable domain in the host table.
    uint32_t hostId = kNoHost;
    uint32_t domainId = kNoHost;
    // Risk: the score (255: not scored) and the rules that fired, as a bit set.
    uint8_t risk = 255;
    uint64_t riskReasons = 0;
};

namespace {

// Every id 0..n-1 exactly once.
bool IsPermutation(const std::vector<uint32_t>& order) {
    std::vector<bool> seen(order.size(), false);
    for (uint32_t id : order) {
        if (id >= order.size() || seen[id]) {
            return false;
        }
        seen[id] = true;
    }
    return true;
}

}  // namespace

LinkTable::LinkTable() = default;
LinkTable::~LinkTable() = default;

LinkTable::Record& LinkTable::RecordOf(uint32_t id) {
    return chunks_[id / kChunkRecords][id % kChunkRecords];
}

const LinkTable::Record& LinkTable::RecordOf(uint32_t id) const {
    return chunks_[id / kChunkRecords][id % kChunkRecords];
}

LinkRow LinkTable::Row(size_t position) const {
    return RowById(order_[position]);
}

LinkRow LinkTable::RowById(uint32_t id) const {
    const Record& record = RecordOf(id);
    LinkRow row;
    row.id = id;
    row.url = std::string_view(record.text, record.urlLength);
    row.anchor = std::string_view(record.text + record.urlLength, record.anchorLength);
    row.title = std::string_view(record.title, record.titleLength);
    row.rank = record.rank;
    row.marks = record.marks;
    row.hostId = record.hostId;
    row.domainId = record.domainId;
    row.risk = record.risk == 255 ? -1 : record.risk;
    row.riskReasons = record.riskReasons;
    return row;
}

size_t LinkTable::PositionOf(uint32_t id) const {
    return positionOf_.empty() ? id : positionOf_[id];
}

size_t LinkTable::RowCount() const {
    std::lock_guard lock(mutex_);
    return order_.size();
}

uint64_t LinkTable::Generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

std::string LinkTable::Cell(size_t position, int column) const {
    const LinkColumnSpec* spec = LinkColumnAt(column);
    std::lock_guard lock(mutex_);
    if (spec == nullptr || position >= order_.size()) {
        return {};
    }
    return spec->cellText(Row(position), position);
}

bool LinkTable::Checked(size_t position) const {
    std::lock_guard lock(mutex_);
    return position < order_.size() && (RecordOf(order_[position]).marks & kMarkChecked) != 0;
}

std::string LinkTable::UrlOf(uint32_t id) const {
    std::lock_guard lock(mutex_);
    if (id >= records_) {
        return {};
    }
    const Record& record = RecordOf(id);
    return std::string(record.text, record.urlLength);
}

void LinkTable::Clear() {
    std::vector<std::unique_ptr<Record[]>> chunks;
    TextArena texts;
    HostTable hosts;
    std::vector<uint32_t> order;
    std::vector<uint32_t> positions;
    {
        std::lock_guard lock(mutex_);
        chunks.swap(chunks_);
        std::swap(texts, texts_);
        std::swap(hosts, hosts_);
        order.swap(order_);
        positions.swap(positionOf_);
        records_ = 0;
        ++generation_;
        pending_ = TableChanges{};
        pending_.reset = true;
        Notify();
    }
    // The memory goes here, outside the lock.
}

namespace {

// The hosts of a page of links, each distinct host once with its registrable domain: the URL
// parser and the suffix list run here, on the appending thread, before the table's lock.
struct PageHosts {
    std::vector<std::string> hosts;  // distinct, in order of first use
    std::vector<std::string> domains;
    std::vector<uint32_t> hostOfLink;  // index into hosts, kNoHost when the URL has none
};

PageHosts HostsOf(const std::vector<InboundLink>& links) {
    PageHosts page;
    page.hostOfLink.reserve(links.size());
    std::unordered_map<std::string, uint32_t> seen;
    for (const InboundLink& link : links) {
        std::string host = UrlHost(link.url);
        if (host.empty()) {
            page.hostOfLink.push_back(kNoHost);
            continue;
        }
        const auto [at, added] = seen.try_emplace(host, static_cast<uint32_t>(page.hosts.size()));
        if (added) {
            page.domains.push_back(RegistrableDomain(host));
            page.hosts.push_back(std::move(host));
        }
        page.hostOfLink.push_back(at->second);
    }
    return page;
}

}  // namespace

void LinkTable::Append(const std::vector<InboundLink>& links) {
    const PageHosts page = HostsOf(links);
    std::lock_guard lock(mutex_);
    std::vector<uint32_t> hostIds(page.hosts.size());
    for (size_t i = 0; i < page.hosts.size(); ++i) {
        hostIds[i] = hosts_.Add(page.hosts[i], page.domains[i]);
    }
    for (size_t index = 0; index < links.size(); ++index) {
        const InboundLink& link = links[index];
        if (records_ % kChunkRecords == 0) {
            chunks_.push_back(std::make_unique<Record[]>(kChunkRecords));
        }
        const auto id = static_cast<uint32_t>(records_++);
        Record& record = RecordOf(id);
        record.text = texts_.Store(link.url, link.anchor);
        record.urlLength = static_cast<uint32_t>(link.url.size());
        record.anchorLength = static_cast<uint32_t>(link.anchor.size());
        const uint32_t pageHost = page.hostOfLink[index];
        record.hostId = pageHost == kNoHost ? kNoHost : hostIds[pageHost];
        record.domainId = hosts_.DomainOfHost(record.hostId);
        if (!positionOf_.empty()) {
            positionOf_.push_back(static_cast<uint32_t>(order_.size()));
        }
        order_.push_back(id);
    }
    if (!links.empty()) {
        pending_.appended = true;
        Notify();
    }
}

void LinkTable::SetTitle(uint32_t id, std::string_view title) {
    std::lock_guard lock(mutex_);
    if (id >= records_) {
        return;
    }
    Record& record = RecordOf(id);
    record.title = texts_.Store(title);
    record.titleLength = static_cast<uint32_t>(title.size());
    MarkChanged(PositionOf(id));
}

void LinkTable::SetRank(uint32_t id, int rank) {
    std::lock_guard lock(mutex_);
    if (id < records_) {
        RecordOf(id).rank = rank;
        MarkChanged(PositionOf(id));
    }
}

void LinkTable::SetRisk(std::span<const uint32_t> ids, std::span<const uint8_t> scores,
                        std::span<const uint64_t> reasons, uint64_t generation) {
    std::lock_guard lock(mutex_);
    const size_t count = std::min({ids.size(), scores.size(), reasons.size()});
    if (generation != generation_ || count == 0) {
        return;
    }
    size_t first = order_.size();
    size_t last = 0;
    for (size_t i = 0; i < count; ++i) {
        if (ids[i] < records_) {
            Record& record = RecordOf(ids[i]);
            record.risk = scores[i];
            record.riskReasons = reasons[i];
            const size_t position = PositionOf(ids[i]);
            first = std::min(first, position);
            last = std::max(last, position);
        }
    }
    if (first <= last) {
        MarkChanged(first);
        MarkChanged(last);
    }
}

void LinkTable::Tick(TickOp op, const std::vector<size_t>* positions, uint64_t generation) {
    std::lock_guard lock(mutex_);
    if (generation != generation_) {
        return;
    }
    auto apply = [&](size_t position) {
        uint8_t& marks = RecordOf(order_[position]).marks;
        const bool on = op == TickOp::Check || (op == TickOp::Invert && !(marks & kMarkChecked));
        marks = static_cast<uint8_t>(on ? marks | kMarkChecked : marks & ~kMarkChecked);
    };
    if (positions == nullptr) {
        for (size_t position = 0; position < order_.size(); ++position) {
            apply(position);
        }
        if (!order_.empty()) {
            MarkChanged(0);
            MarkChanged(order_.size() - 1);
        }
        return;
    }
    for (size_t position : *positions) {
        if (position < order_.size()) {
            apply(position);
            MarkChanged(position);
        }
    }
}

void LinkTable::SetMark(size_t position, LinkMark mark, bool on) {
    std::lock_guard lock(mutex_);
    if (position < order_.size()) {
        uint8_t& marks = RecordOf(order_[position]).marks;
        marks = static_cast<uint8_t>(on ? marks | mark : marks & ~mark);
        MarkChanged(position);
    }
}

void LinkTable::SetMark(const std::vector<size_t>& positions, LinkMark mark, bool on,
                        uint64_t generation) {
    std::lock_guard lock(mutex_);
    if (generation != generation_) {
        return;
    }
    for (size_t position : positions) {
        if (position < order_.size()) {
            uint8_t& marks = RecordOf(order_[position]).marks;
            marks = static_cast<uint8_t>(on ? marks | mark : marks & ~mark);
            MarkChanged(position);
        }
    }
}

void LinkTable::SetMarkOfIds(const std::vector<uint32_t>& ids, LinkMark mark, bool on,
                             uint64_t generation) {
    std::lock_guard lock(mutex_);
    if (generation != generation_) {
        return;
    }
    for (const uint32_t id : ids) {
        if (id < records_) {
            uint8_t& marks = RecordOf(id).marks;
            marks = static_cast<uint8_t>(on ? marks | mark : marks & ~mark);
            MarkChanged(PositionOf(id));
        }
    }
}

bool LinkTable::ApplyOrder(std::vector<uint32_t> order, uint64_t generation) {
    std::lock_guard lock(mutex_);
    if (generation != generation_ || order.size() != order_.size() || !IsPermutation(order)) {
        return false;
    }
    order_.swap(order);
    positionOf_.resize(order_.size());
    for (size_t position = 0; position < order_.size(); ++position) {
        positionOf_[order_[position]] = static_cast<uint32_t>(position);
    }
    return true;
}

void LinkTable::MarkChanged(size_t position) {
    const long at = static_cast<long>(position);
    pending_.firstChanged = pending_.firstChanged < 0 ? at : std::min(pending_.firstChanged, at);
    pending_.lastChanged = std::max(pending_.lastChanged, at);
    Notify();
}

void LinkTable::Notify() {
    if (!notified_ && listener_) {
        notified_ = true;
        listener_();
    }
}

void LinkTable::SetChangeListener(std::function<void()> listener, const void* owner) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
    listenerOwner_ = owner;
    notified_ = false;
}

void LinkTable::DropChangeListener(const void* owner) {
    std::lock_guard lock(mutex_);
    if (listenerOwner_ == owner) {
        listener_ = nullptr;
        listenerOwner_ = nullptr;
    }
}

TableChanges LinkTable::TakeChanges() {
    std::lock_guard lock(mutex_);
    TableChanges changes = std::exchange(pending_, TableChanges{});
    changes.rows = order_.size();
    changes.generation = generation_;
    notified_ = false;
    return changes;
}

size_t LinkTable::BytesHeld() const {
    std::lock_guard lock(mutex_);
    return chunks_.size() * kChunkRecords * sizeof(Record) + texts_.BytesHeld() +
           hosts_.BytesHeld() + (order_.capacity() + positionOf_.capacity()) * sizeof(uint32_t);
}

std::string DisplayText(std::string_view text) {
    std::string shown(text);
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = ' ';
        }
    }
    return shown;
}

std::string RankText(int rank) {
    return rank == -1 || rank == kRankEmpty ? std::string() : std::to_string(rank);
}

}  // namespace brevink
