/*
 * Holds link records in fixed-size chunks addressed by id; texts live in a TextArena, hosts and
 * origins in a HostTable, and everything is guarded by mutex_. Ids never move: order_ lists the
 * shown ids in display order, and positionOf_ maps an id back to its position. With a view filter
 * on, allOrder_ keeps the full order and passes_ the filter's verdict per id, and order_ is
 * rebuilt from those. A new filter is built in slices under a ticket. Clear bumps the generation
 * that writers must present, and changes gather in pending_ until TakeChanges.
 */
#include "table/link_table.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>

#include "table/heap_tuning.h"
#include "table/link_columns.h"
#include "table/packed_texts.h"
#include "table/page_origins.h"

namespace brevink {

// 16 bytes. The texts live in the arena: the rest of the URL (after its origin) and the anchor
// after their lengths, by one reference; the title, when one is set, beside the records
// (titles_).
struct LinkTable::Record {
    // One arena reference holds both texts packed together; RowById unpacks them in this order.
    TextRef text = kNoText;     // rest of the URL, anchor
    uint32_t origin = kNoHost;  // the URL's origin (and so its host and domain); kNoHost: none
    // -1 means never looked up; RankText shows it as an empty cell.
    int16_t rank = -1;
    // The rules that fired: the id of their set (ReasonSets; kNoId: in moreReasons_).
    uint16_t reasons = 0;
    // Bit flags such as kMarkChecked and kMarkKept.
    uint8_t marks = 0;
    // FactsById turns 255 into a risk of -1.
    uint8_t risk = 255;  // the score; 255: not scored
};

namespace {

// Every id 0..n-1 exactly once.
bool IsPermutation(const std::vector<uint32_t>& order) {
    // {2,0,1} passes; {0,0,2} fails on the repeated 0, and {0,3,1} fails because 3 is out of
    // range.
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

LinkTable::LinkTable(size_t textSlots) : textSlots_(textSlots), texts_(textSlots) {
    // Keeps a record at 16 bytes, so a chunk's size in bytes is kChunkRecords times 16.
    static_assert(sizeof(Record) == 16);
}
LinkTable::~LinkTable() = default;

LinkTable::Record& LinkTable::RecordOf(uint32_t id) {
    // The chunk must exist, so callers only pass ids below records_.
    return chunks_[id / kChunkRecords][id % kChunkRecords];
}

const LinkTable::Record& LinkTable::RecordOf(uint32_t id) const {
    return chunks_[id / kChunkRecords][id % kChunkRecords];
}

TextRef LinkTable::TitleOf(uint32_t id) const {
    const size_t chunk = id / kChunkRecords;
    // Title chunks are allocated on the first title set in them, so a missing or null chunk means
    // no titles.
    return chunk < titles_.size() && titles_[chunk] ? titles_[chunk][id % kChunkRecords] : kNoText;
}

uint64_t LinkTable::ReasonsOf(uint32_t id, const Record& record) const {
    // Most reason sets fit a 16-bit id from reasonSets_; when they don't, the bits sit in
    // moreReasons_ keyed by record id.
    if (record.reasons != ReasonSets::kNoId) {
        return reasonSets_.Reasons(record.reasons);
    }
    const auto more = moreReasons_.find(id);
    return more != moreReasons_.end() ? more->second : 0;
}

void LinkTable::SetReasons(uint32_t id, Record& record, uint64_t reasons) {
    // The old overflow entry is erased first, so a record that now fits an interned id leaves no
    // stale entry behind.
    if (record.reasons == ReasonSets::kNoId) {
        moreReasons_.erase(id);
    }
    record.reasons = reasonSets_.Id(reasons);
    if (record.reasons == ReasonSets::kNoId) {
        moreReasons_[id] = reasons;
    }
}

LinkRow LinkTable::Row(size_t position) const {
    // The caller holds the lock and passes a position below order_.size().
    return RowById(order_[position]);
}

LinkRow LinkTable::RowById(uint32_t id) const {
    const Record& record = RecordOf(id);
    LinkRow row = FactsById(id);
    std::string_view texts[2];
    ReadPacked(texts_.At(record.text), texts, 2);
    // The URL is rebuilt from its origin's text plus the stored rest.
    row.url = UrlText(hosts_.OriginText(record.origin), texts[0]);
    row.anchor = texts[1];
    ReadPacked(texts_.At(TitleOf(id)), &row.title, 1);
    return row;
}

size_t LinkTable::PositionOf(uint32_t id) const {
    // An empty positionOf_ means no sort or filter has run yet, so position equals id.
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
    // The column spec is looked up before taking the lock since the column table is constant; the
    // ID column shows position + 1.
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
    return RowById(id).url.str();
}

void LinkTable::Clear() {
    {
        // Each swap below leaves the table holding fresh empty containers, so the old contents die
        // with these locals.
        std::vector<std::unique_ptr<Record[]>> chunks;
        TextArena texts(textSlots_);
        std::vector<std::unique_ptr<TextRef[]>> titles;
        ReasonSets reasonSets;
        std::unordered_map<uint32_t, uint64_t> moreReasons;
        HostTable hosts;
        std::vector<uint32_t> order;
        std::vector<uint32_t> positions;
        std::vector<uint32_t> allOrder;
        RowTest view;
        RowTest nextView;
        std::vector<bool> passes;
        std::vector<bool> nextPasses;
        std::lock_guard lock(mutex_);
        // A new set of rows starts with every row shown; a view being made is void.
        allOrder.swap(allOrder_);
        view.swap(view_);
        nextView.swap(nextView_);
        passes.swap(passes_);
        nextPasses.swap(nextPasses_);
        nextFilled_ = 0;
        chunks.swap(chunks_);
        // The new arena gets the same slot count as the one built by the constructor.
        std::swap(texts, texts_);
        titles.swap(titles_);
        std::swap(reasonSets, reasonSets_);
        moreReasons.swap(moreReasons_);
        std::swap(hosts, hosts_);
        order.swap(order_);
        positions.swap(positionOf_);
        records_ = 0;
        refused_ = 0;
        // Positions, generations and view tickets held by callers no longer match, so their later
        // writes are dropped.
        ++generation_;
        pending_ = TableChanges{};
        // Tells the listener to reload everything rather than a range of rows.
        pending_.reset = true;
        Notify();
        // The lock goes first, then the memory (declared before it).
    }
    // Trims every arena once the freed memory has gone back to the heap.
    GiveBackFreeMemory();
}

void LinkTable::Append(const std::vector<InboundLink>& links) {
    // Origins are split out before the lock is taken, which keeps that parsing out of the critical
    // section.
    const PageOrigins page = OriginsOf(links);
    std::lock_guard lock(mutex_);
    std::vector<uint32_t> hostIds(page.hosts.size());
    for (size_t i = 0; i < page.hosts.size(); ++i) {
        // hostIds maps a page-local host index to the table's host id.
        hostIds[i] = hosts_.Add(page.hosts[i], page.domains[i]);
    }
    std::vector<uint32_t> originIds(page.origins.size());
    for (size_t i = 0; i < page.origins.size(); ++i) {
        originIds[i] = hosts_.AddOrigin(page.origins[i], hostIds[page.hostOfOrigin[i]]);
    }
    size_t appended = 0;
    for (size_t index = 0; index < links.size(); ++index, ++appended) {
        const InboundLink& link = links[index];
        const uint32_t pageOrigin = page.originOfLink[index];
        std::string_view rest = link.url;
        // Without an origin, the whole URL is stored as the rest.
        if (pageOrigin != UINT32_MAX) {
            rest.remove_prefix(page.origins[pageOrigin].size());
        }
        const TextRef text = StorePacked(texts_, {rest, link.anchor});
        if (text == kNoText) {
            // Example: 10 links with the arena full at index 6 add 4 to refused_ and store links
            // 0-5.
            refused_ += links.size() - index;  // the arena is full: no later link fits either
            break;
        }
        // This also creates the first chunk, when records_ is 0.
        if (records_ % kChunkRecords == 0) {
            chunks_.push_back(std::make_unique<Record[]>(kChunkRecords));
        }
        const auto id = static_cast<uint32_t>(records_++);
        Record& record = RecordOf(id);
        record.text = text;
        if (pageOrigin != UINT32_MAX) {
            record.origin = originIds[pageOrigin];
        }
        // With a filter on, the new id joins the full order, is tested, and is shown only when it
        // passes.
        if (viewOn()) {
            allOrder_.push_back(id);
            const bool shown = view_(FactsById(id));
            passes_.push_back(shown);
            positionOf_.push_back(shown ? static_cast<uint32_t>(order_.size()) : UINT32_MAX);
            if (shown) {
                order_.push_back(id);
            }
            continue;
        }
        // positionOf_ is only kept up once a sort or filter has made it non-empty.
        if (!positionOf_.empty()) {
            positionOf_.push_back(static_cast<uint32_t>(order_.size()));
        }
        order_.push_back(id);
    }
    // appended counts the links stored before any break, so a page refused from its first link
    // sends no notice.
    if (appended != 0) {
        pending_.appended = true;
        Notify();
    }
}

void LinkTable::SetTitle(uint32_t id, std::string_view title) {
    std::lock_guard lock(mutex_);
    if (id >= records_) {
        return;
    }
    const size_t chunk = id / kChunkRecords;
    // Title chunk slots grow up to the record's chunk; chunks below it that have no titles stay
    // null.
    if (titles_.size() <= chunk) {
        titles_.resize(chunk + 1);
    }
    if (!titles_[chunk]) {
        titles_[chunk] = std::make_unique_for_overwrite<TextRef[]>(kChunkRecords);
        // make_unique_for_overwrite leaves the slots unset, so each one is set to kNoText before
        // use.
        std::fill_n(titles_[chunk].get(), kChunkRecords, kNoText);
    }
    // A title the arena has no room for is not set.
    titles_[chunk][id % kChunkRecords] = title.empty() ? kNoText : StorePacked(texts_, {title});
    // A title can change a filter's verdict, so the row is tested again and marked changed.
    Changed(id);
}

void LinkTable::SetRank(uint32_t id, int rank) {
    std::lock_guard lock(mutex_);
    if (id < records_) {
        // Clamped to the int16 field: 40000 is stored as 32767.
        RecordOf(id).rank = static_cast<int16_t>(std::clamp(rank, -32768, 32767));
        Changed(id);
    }
}

void LinkTable::SetRisk(std::span<const uint32_t> ids, std::span<const uint8_t> scores,
                        std::span<const uint64_t> reasons, uint64_t generation) {
    std::lock_guard lock(mutex_);
    // Arrays of unequal length are cut to the shortest.
    const size_t count = std::min({ids.size(), scores.size(), reasons.size()});
    if (generation != generation_ || count == 0) {
        return;
    }
    // pending_ keeps a single range, so marking the lowest and highest shown positions touched
    // covers every row changed in between.
    size_t first = order_.size();
    size_t last = 0;
    for (size_t i = 0; i < count; ++i) {
        if (ids[i] < records_) {
            Record& record = RecordOf(ids[i]);
            record.risk = scores[i];
            SetReasons(ids[i], record, reasons[i]);
            Reask(ids[i]);
            const size_t position = PositionOf(ids[i]);
            if (position != kHiddenRow) {
                first = std::min(first, position);
                last = std::max(last, position);
            }
        }
    }
    if (first <= last) {
        MarkChanged(first);
        MarkChanged(last);
    }
}

namespace {

void ApplyTick(TickOp op, uint8_t& marks) {
    // Check sets the bit and Invert flips it; any other op clears it.
    const bool on = op == TickOp::Check || (op == TickOp::Invert && !(marks & kMarkChecked));
    marks = static_cast<uint8_t>(on ? marks | kMarkChecked : marks & ~kMarkChecked);
}

}  // namespace

void LinkTable::Tick(TickOp op, const std::vector<size_t>* positions, uint64_t generation) {
    std::lock_guard lock(mutex_);
    if (generation != generation_) {
        return;
    }
    // Marks the whole shown range from 0 to the last position as changed.
    if (positions == nullptr) {
        // Every record, the ones the view filter hides too.
        for (uint32_t id = 0; id < records_; ++id) {
            ApplyTick(op, RecordOf(id).marks);
            Reask(id);
        }
        if (!order_.empty()) {
            MarkChanged(0);
            MarkChanged(order_.size() - 1);
        }
        return;
    }
    for (size_t position : *positions) {
        // Positions refer to the current order_; those past its end are skipped.
        if (position < order_.size()) {
            ApplyTick(op, RecordOf(order_[position]).marks);
            Reask(order_[position]);
            MarkChanged(position);
        }
    }
}

std::optional<size_t> LinkTable::TickIds(TickOp op, std::span<const uint32_t> ids,
                                         uint64_t generation) {
    std::lock_guard lock(mutex_);
    if (generation != generation_) {
        return std::nullopt;
    }
    size_t changed = 0;
    for (const uint32_t id : ids) {
        if (id < records_) {
            uint8_t& marks = RecordOf(id).marks;
            const uint8_t before = marks;
            ApplyTick(op, marks);
            // Counts only records whose checked bit actually flipped, though each id in range is
            // re-tested and marked as changed.
            changed += marks != before ? 1 : 0;
            Changed(id);
        }
    }
    return changed;
}

void LinkTable::SetMark(size_t position, LinkMark mark, bool on) {
    // Takes no generation, so the position is read against whatever order_ holds now.
    std::lock_guard lock(mutex_);
    if (position < order_.size()) {
        uint8_t& marks = RecordOf(order_[position]).marks;
        marks = static_cast<uint8_t>(on ? marks | mark : marks & ~mark);
        Reask(order_[position]);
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
            Changed(id);
        }
    }
}

bool LinkTable::ApplyOrder(std::vector<uint32_t> order, uint64_t generation) {
    std::lock_guard lock(mutex_);
    // The order must name every record, hidden ones included, exactly once.
    if (generation != generation_ || order.size() != records_ || !IsPermutation(order)) {
        return false;
    }
    // With a filter on, the new order replaces the full order and the shown rows are taken from
    // it.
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
    if (!shown) {
        std::lock_guard lock(mutex_);
        if (generation != generation_) {
            return false;
        }
        ShowEveryRow();
        return true;
    }
    // A non-null test is built in slices of one chunk; FillView calls LetWaitersIn between slices,
    // so other lock users can run.
    const uint64_t ticket = BeginView(std::move(shown), generation);
    if (ticket == 0) {
        return false;
    }
    while (FillView(ticket, kChunkRecords) == ViewFill::More) {
    }
    return ShowView(ticket);
}

// Any call voids an earlier ticket, because FillView and ShowView only accept nextTicket_; 0 is
// the refusal.
uint64_t LinkTable::BeginView(RowTest shown, uint64_t generation) {
    std::lock_guard lock(mutex_);
    if (generation != generation_ || !shown) {
        return 0;
    }
    nextView_ = std::move(shown);
    nextPasses_.assign(records_, false);
    nextFilled_ = 0;
    return ++nextTicket_;
}

LinkTable::ViewFill LinkTable::FillView(uint64_t ticket, size_t records) {
    LetWaitersIn();
    std::lock_guard lock(mutex_);
    if (ticket != nextTicket_ || !nextView_) {
        return ViewFill::Void;
    }
    // Records appended since BeginView get slots and are tested as the fill reaches them.
    nextPasses_.resize(records_, false);
    // Example: with 25000 records and slices of 10000, the first two calls answer More and the
    // third fills up to 25000 and answers Filled.
    const size_t end = std::min(records_, nextFilled_ + records);
    for (; nextFilled_ < end; ++nextFilled_) {
        const auto id = static_cast<uint32_t>(nextFilled_);
        nextPasses_[id] = nextView_(FactsById(id));
    }
    return nextFilled_ < records_ ? ViewFill::More : ViewFill::Filled;
}

bool LinkTable::ShowView(uint64_t ticket) {
    std::lock_guard lock(mutex_);
    if (ticket != nextTicket_ || !nextView_) {
        return false;
    }
    nextPasses_.resize(records_, false);
    for (; nextFilled_ < records_; ++nextFilled_) {  // rows that came after the last slice
        const auto id = static_cast<uint32_t>(nextFilled_);
        nextPasses_[id] = nextView_(FactsById(id));
    }
    // On the first view, the current order, which may be a sort, becomes the full order.
    if (!viewOn()) {
        allOrder_ = order_;
    }
    // Leaves nextView_ null, so the ticket can't be used again.
    view_ = std::exchange(nextView_, nullptr);
    passes_ = std::exchange(nextPasses_, {});
    nextFilled_ = 0;
    ShowPassing();
    return true;
}

void LinkTable::ShowEveryRow() {
    nextView_ = nullptr;  // a view being made is void
    nextPasses_ = {};
    nextFilled_ = 0;
    if (!viewOn()) {
        return;
    }
    // Puts the full order back as the shown order; positionOf_ is rebuilt because hidden ids held
    // UINT32_MAX.
    order_.swap(allOrder_);
    allOrder_ = {};
    view_ = nullptr;
    passes_ = {};
    positionOf_.resize(order_.size());
    for (size_t position = 0; position < order_.size(); ++position) {
        positionOf_[order_[position]] = static_cast<uint32_t>(position);
    }
}

void LinkTable::ShowPassing() {
    // Keeps the full order's sequence; hidden ids map to UINT32_MAX.
    order_.clear();
    positionOf_.assign(records_, UINT32_MAX);
    for (const uint32_t id : allOrder_) {
        if (passes_[id]) {
            positionOf_[id] = static_cast<uint32_t>(order_.size());
            order_.push_back(id);
        }
    }
}

void LinkTable::Reask(uint32_t id) {
    // Only the stored verdicts change here; order_ is rebuilt from them only by ShowPassing.
    if (viewOn() && id < passes_.size()) {
        passes_[id] = view_(FactsById(id));
    }
    // Ids the fill has not reached yet are tested when it gets to them.
    if (nextView_ && id < nextFilled_) {
        nextPasses_[id] = nextView_(FactsById(id));
    }
}

void LinkTable::Changed(uint32_t id) {
    Reask(id);
    // A hidden row maps to kHiddenRow, which MarkChanged ignores.
    MarkChanged(PositionOf(id));
}

// Carries no texts, so filters and Reask can test a record without unpacking arena text.
LinkRow LinkTable::FactsById(uint32_t id) const {
    const Record& record = RecordOf(id);
    LinkRow row;
    row.id = id;
    row.rank = record.rank;
    row.marks = record.marks;
    row.hostId = hosts_.HostOfOrigin(record.origin);
    row.domainId = hosts_.DomainOfHost(row.hostId);
    row.risk = record.risk == 255 ? -1 : record.risk;
    row.riskReasons = ReasonsOf(id, record);
    return row;
}

void LinkTable::MarkChanged(size_t position) {
    if (position == kHiddenRow) {
        return;  // the viewer does not show the row
    }
    const long at = static_cast<long>(position);
    // A negative firstChanged means nothing is pending; marking 40 and then 12 gives the range
    // 12-40.
    pending_.firstChanged = pending_.firstChanged < 0 ? at : std::min(pending_.firstChanged, at);
    pending_.lastChanged = std::max(pending_.lastChanged, at);
    Notify();
}

void LinkTable::Notify() {
    // notified_ holds back further calls until TakeChanges resets it. The listener runs with
    // mutex_ held.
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
    // An owner that was replaced can't drop the listener that took its place.
    if (listenerOwner_ == owner) {
        listener_ = nullptr;
        listenerOwner_ = nullptr;
    }
}

TableChanges LinkTable::TakeChanges() {
    std::lock_guard lock(mutex_);
    // Hands over the pending changes and clears them, then allows the next notice.
    TableChanges changes = std::exchange(pending_, TableChanges{});
    changes.rows = order_.size();
    changes.generation = generation_;
    notified_ = false;
    return changes;
}

// An estimate: about 32 bytes per overflow reason entry, and one bit per view verdict.
size_t LinkTable::BytesHeld() const {
    std::lock_guard lock(mutex_);
    size_t titleChunks = 0;
    for (const auto& chunk : titles_) {
        titleChunks += chunk ? 1 : 0;
    }
    return chunks_.size() * kChunkRecords * sizeof(Record) + texts_.BytesHeld() +
           titleChunks * kChunkRecords * sizeof(TextRef) + reasonSets_.BytesHeld() +
           moreReasons_.size() * 32 + hosts_.BytesHeld() +
           (order_.capacity() + positionOf_.capacity() + allOrder_.capacity()) * sizeof(uint32_t) +
           (passes_.capacity() + nextPasses_.capacity()) / 8;
}

size_t LinkTable::RowsRefused() const {
    std::lock_guard lock(mutex_);
    return refused_;
}

std::string DisplayText(const UrlText& text) {
    std::string shown = text.str();
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes become spaces, e.g. a tab; bytes from 0x80 up are left for multibyte text.
        if (byte < 0x20 || byte == 0x7F) {
            c = ' ';
        }
    }
    return shown;
}

std::string RankText(int rank) {
    // Both "never looked up" and an empty answer show as an empty cell.
    return rank == -1 || rank == kRankEmpty ? std::string() : std::to_string(rank);
}

}  // namespace brevink
