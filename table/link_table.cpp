#include "table/link_table.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "table/link_columns.h"

namespace brevink {

// 40 bytes: the URL and the anchor are stored side by side, so one pointer serves both.
struct LinkTable::Record {
    const char* text = nullptr;  // URL, then anchor
    const char* title = nullptr;
    uint32_t urlLength = 0;
    uint32_t anchorLength = 0;
    uint32_t titleLength = 0;
    int32_t rank = -1;
    uint8_t marks = 0;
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
    return row;
}

size_t LinkTable::PositionOf(uint32_t id) const {
    if (positionOf_.empty()) {
        return id;
    }
    const uint32_t position = positionOf_[id];
    return position == UINT32_MAX ? kHiddenRow : position;
}

size_t LinkTable::RowCount() const {
    std::lock_guard lock(mutex_);
    return order_.size();
}

size_t LinkTable::RecordTotal() const {
    std::lock_guard lock(mutex_);
    return records_;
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
    std::vector<uint32_t> order;
    std::vector<uint32_t> positions;
    std::vector<uint32_t> allOrder;
    RowTest view;
    {
        std::lock_guard lock(mutex_);
        // A new set of rows starts with every row shown.
        allOrder.swap(allOrder_);
        view.swap(view_);
        chunks.swap(chunks_);
        std::swap(texts, texts_);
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

void LinkTable::Append(const std::vector<InboundLink>& links) {
    std::lock_guard lock(mutex_);
    for (const InboundLink& link : links) {
        if (records_ % kChunkRecords == 0) {
            chunks_.push_back(std::make_unique<Record[]>(kChunkRecords));
        }
        const auto id = static_cast<uint32_t>(records_++);
        Record& record = RecordOf(id);
        record.text = texts_.Store(link.url, link.anchor);
        record.urlLength = static_cast<uint32_t>(link.url.size());
        record.anchorLength = static_cast<uint32_t>(link.anchor.size());
        if (viewOn()) {
            allOrder_.push_back(id);
            const bool shown = view_(RowById(id));
            positionOf_.push_back(shown ? static_cast<uint32_t>(order_.size()) : UINT32_MAX);
            if (shown) {
                order_.push_back(id);
            }
            continue;
        }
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

namespace {

void ApplyTick(TickOp op, uint8_t& marks) {
    const bool on = op == TickOp::Check || (op == TickOp::Invert && !(marks & kMarkChecked));
    marks = static_cast<uint8_t>(on ? marks | kMarkChecked : marks & ~kMarkChecked);
}

}  // namespace

void LinkTable::Tick(TickOp op, const std::vector<size_t>* positions, uint64_t generation) {
    std::lock_guard lock(mutex_);
    if (generation != generation_) {
        return;
    }
    if (positions == nullptr) {
        // Every record, the ones the view filter hides too.
        for (uint32_t id = 0; id < records_; ++id) {
            ApplyTick(op, RecordOf(id).marks);
        }
        if (!order_.empty()) {
            MarkChanged(0);
            MarkChanged(order_.size() - 1);
        }
        return;
    }
    for (size_t position : *positions) {
        if (position < order_.size()) {
            ApplyTick(op, RecordOf(order_[position]).marks);
            MarkChanged(position);
        }
    }
}

void LinkTable::TickIds(TickOp op, const std::vector<uint32_t>& ids, uint64_t generation) {
    std::lock_guard lock(mutex_);
    if (generation != generation_) {
        return;
    }
    for (const uint32_t id : ids) {
        if (id < records_) {
            ApplyTick(op, RecordOf(id).marks);
            MarkChanged(PositionOf(id));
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
    if (generation != generation_ || order.size() != records_ || !IsPermutation(order)) {
        return false;
    }
    if (viewOn()) {
        allOrder_.swap(order);
        ShowPassing();
        return true;
    }
    order_.swap(order);
    positionOf_.resize(order_.size());
    for (size_t position = 0; position < order_.size(); ++position) {
        positionOf_[order_[position]] = static_cast<uint32_t>(position);
    }
    return true;
}

bool LinkTable::SetView(RowTest shown, uint64_t generation) {
    std::lock_guard lock(mutex_);
    if (generation != generation_) {
        return false;
    }
    if (shown) {
        if (!viewOn()) {
            allOrder_ = order_;
        }
        view_ = std::move(shown);
        ShowPassing();
        return true;
    }
    if (viewOn()) {
        order_.swap(allOrder_);
        allOrder_ = {};
        view_ = nullptr;
        positionOf_.resize(order_.size());
        for (size_t position = 0; position < order_.size(); ++position) {
            positionOf_[order_[position]] = static_cast<uint32_t>(position);
        }
    }
    return true;
}

void LinkTable::ShowPassing() {
    order_.clear();
    positionOf_.assign(records_, UINT32_MAX);
    for (const uint32_t id : allOrder_) {
        if (view_(RowById(id))) {
            positionOf_[id] = static_cast<uint32_t>(order_.size());
            order_.push_back(id);
        }
    }
}

void LinkTable::MarkChanged(size_t position) {
    if (position == kHiddenRow) {
        return;  // the viewer does not show the row
    }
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
           (order_.capacity() + positionOf_.capacity() + allOrder_.capacity()) * sizeof(uint32_t);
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
