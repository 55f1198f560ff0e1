#pragma once
// The link table's only storage: one compact record per link in arrival order (its id), texts
// packed in an arena, and the display order as a list of ids. The list on screen reads rows
// from here and makes display text when it is asked for one; sort and filter only compute a
// new display order.
//
// Thread-safe: every call takes the table's own lock for a short time (a page of links, one
// title, one read). The lock is never held while calling out, except for the change listener,
// which must only post a note to its own thread. Work that reads or writes the table a slice at
// a time on a worker lets the threads waiting for the lock in between (ReadSlice,
// LetWaitersIn): the list on screen waits for one slice at most, never for the whole work.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/inbound_links.h"
#include "table/hand_off_mutex.h"
#include "table/host_table.h"
#include "table/reason_sets.h"
#include "table/text_arena.h"
#include "table/url_text.h"

namespace brevink {

// Marks of a record besides its texts.
enum LinkMark : uint8_t {
    kMarkChecked = 1,    // the row's box is ticked
    kMarkSubmitted = 2,  // sent to the disavow before
    kMarkKept = 4,       // its host is on the keep-list
    kMarkNew = 8,        // first seen by this query (an earlier complete query did not see it)
};

// One row as a reader sees it; the views are valid while the reader runs (inside Read).
struct LinkRow {
    uint32_t id = 0;  // arrival index
    UrlText url;
    std::string_view anchor;
    std::string_view title;
    int rank = -1;  // -1: not looked up; kRankEmpty: answered empty
    uint8_t marks = 0;
    bool checked() const { return (marks & kMarkChecked) != 0; }
    // The URL's host and registrable domain (HostName / DomainName); kNoHost: no host.
    uint32_t hostId = kNoHost;
    uint32_t domainId = kNoHost;
    // Risk score: 0-100, -1 not scored yet; reasons: bit i = rule i of the loaded rules fired.
    int risk = -1;
    uint64_t riskReasons = 0;
};

// What a viewer has not been told yet. Positions are display positions.
struct TableChanges {
    bool reset = false;  // emptied since the last call: every earlier row is gone
    size_t rows = 0;     // rows the table holds now
    long firstChanged = -1;
    long lastChanged = -1;
    bool appended = false;    // rows were added at the end
    uint64_t generation = 0;  // of the table now
};

enum class TickOp { Check, Uncheck, Invert };

class LinkTable final {
  public:
    // `textSlots`: the texts' arena limit (TextArena; lower only in tests). Links whose texts
    // find no room are refused (RowsRefused), the rows before them kept.
    explicit LinkTable(size_t textSlots = TextArena::kMaxSlots);
    ~LinkTable();
    LinkTable(const LinkTable&) = delete;
    LinkTable& operator=(const LinkTable&) = delete;

    // Reading, under the lock: `read` gets the table and may call Size(), Row() and IdAt() on it.
    template <class F>
    decltype(auto) Read(F&& read) const {
        std::lock_guard lock(mutex_);
        return read(static_cast<const LinkTable&>(*this));
    }
    // Read for one slice of work that takes the lock again and again: threads waiting for the
    // lock get it first.
    template <class F>
    decltype(auto) ReadSlice(F&& read) const {
        LetWaitersIn();
        return Read(std::forward<F>(read));
    }
    // Between two holds of a worker's slices (not holding the lock): returns once the threads
    // that are waiting for the lock now have had it.
    void LetWaitersIn() const { mutex_.LetWaitersIn(); }
    size_t Size() const { return order_.size(); }  // inside Read only
    LinkRow Row(size_t position) const;            // inside Read only
    // The record with id `id` (0 .. Size()-1), inside Read only. Reading all records by id
    // walks memory in order, which a pass over a sorted display order does not.
    LinkRow RowById(uint32_t id) const;
    uint32_t IdAt(size_t position) const { return order_[position]; }  // inside Read only
    uint64_t GenerationRead() const { return generation_; }            // inside Read only

    // Locked single reads for any thread.
    size_t RowCount() const;      // rows shown
    size_t RecordTotal() const;   // every record, shown or hidden by the view filter
    uint64_t Generation() const;  // changes at every Clear
    // The text of a cell as the list shows it (a LinkColumn); "" past the end of either.
    std::string Cell(size_t position, int column) const;
    bool Checked(size_t position) const;
    std::string UrlOf(uint32_t id) const;

    // Writing.
    void Clear();
    void Append(const std::vector<InboundLink>& links);
    void SetTitle(uint32_t id, std::string_view title);
    void SetRank(uint32_t id, int rank);
    // Ticks of the rows at `positions` (every record, shown or not, when null) in the generation
    // given (none when it has changed since: the positions belong to an emptied table).
    void Tick(TickOp op, const std::vector<size_t>* positions, uint64_t generation);
    void SetMark(size_t position, LinkMark mark, bool on);
    // `mark` of the records with these ids (wherever the display order has put them), in the
    // generation given (none when it has changed since).
    void SetMarkOfIds(const std::vector<uint32_t>& ids, LinkMark mark, bool on,
                      uint64_t generation);
    // A new display order: a permutation of the ids of all records, for the generation given
    // (with a view filter on, the rows shown are those of it that pass). False (and nothing
    // changed) when the table changed size or generation since it was computed.
    bool ApplyOrder(std::vector<uint32_t> order, uint64_t generation);
    // The display position of a record id (inside Read only); kHiddenRow for a record the view
    // filter hides.
    size_t PositionOf(uint32_t id) const;
    static constexpr size_t kHiddenRow = SIZE_MAX;

    // Notes for the viewer: `listener` runs (under the lock) when the first change after a
    // TakeChanges arrives; TakeChanges hands over everything since the last call. One listener
    // at a time: a new one replaces the last; `owner` names who set it.
    void SetChangeListener(std::function<void()> listener, const void* owner = nullptr);
    // Removes the listener if `owner` set it (a viewer that goes leaves a newer one alone).
    void DropChangeListener(const void* owner);
    TableChanges TakeChanges();

    // Risk scores and their reasons of the records `ids` (the three spans of one length), in
    // the generation given (none when it has changed since).
    void SetRisk(std::span<const uint32_t> ids, std::span<const uint8_t> scores,
                 std::span<const uint64_t> reasons, uint64_t generation);

    // Bytes held by records, order and texts (for benchmarks).
    size_t BytesHeld() const;
    // Links Append refused since the last Clear: their texts found no room in the arena.
    size_t RowsRefused() const;

    // Hosts and registrable domains of the rows (ids as LinkRow carries them), inside Read only.
    std::string_view HostName(uint32_t hostId) const { return hosts_.HostName(hostId); }
    std::string_view DomainName(uint32_t domainId) const { return hosts_.DomainName(domainId); }
    size_t HostCount() const { return hosts_.HostCount(); }
    size_t DomainCount() const { return hosts_.DomainCount(); }
    uint32_t DomainOfHost(uint32_t hostId) const { return hosts_.DomainOfHost(hostId); }

    // The view filter: the display order may show only the records that pass a test, while
    // every record keeps its place in the full order (the sort and the filter window order all
    // records). Size(), Row() and IdAt() are the rows shown; commands on all rows (ticks, counts,
    // exports, the disavow) read the records: RecordCount() and AllIdAt().
    using RowTest = std::function<bool(const LinkRow&)>;
    size_t RecordCount() const { return records_; }  // inside Read only
    // The record at `index` of the full order, hidden records included (inside Read only).
    uint32_t AllIdAt(size_t index) const { return viewOn() ? allOrder_[index] : order_[index]; }
    bool ViewFiltered() const { return viewOn(); }  // inside Read only
    // Shows the records that pass `shown` (every record when empty; it is given FactsById's row,
    // without texts), in the current order, for
    // the generation given; each record's answer is kept and asked again whenever the record
    // changes (its ticks, marks, risk, title or rank) and for rows appended, and each new order
    // shows the records whose answer is yes then. False (nothing changed) when the generation has
    // changed since. The whole table is asked at once: for a big table, BeginView instead.
    bool SetView(RowTest shown, uint64_t generation);
    // A view made on a worker: BeginView sets the test aside (a ticket; 0 when the generation has
    // changed), FillView asks the next `records` records under one hold of the lock (after the
    // threads waiting for it), and ShowView puts the view on screen once filled (records that
    // changed meanwhile were asked again as they changed). A later BeginView, SetView or Clear
    // voids the ticket.
    enum class ViewFill { More, Filled, Void };
    uint64_t BeginView(RowTest shown, uint64_t generation);
    ViewFill FillView(uint64_t ticket, size_t records);
    bool ShowView(uint64_t ticket);  // false (nothing changed) for a void ticket
    // Ticks of the records with these ids, shown or hidden, in the generation given (none when
    // it has changed since).
    // Returns how many ticks changed; none when the generation has changed.
    std::optional<size_t> TickIds(TickOp op, std::span<const uint32_t> ids, uint64_t generation);
    // The record with id `id` without its texts (url, anchor and title empty): its marks, rank,
    // risk and host ids, read from the record alone (inside Read only). What the view filter's
    // tests and the tick count read, a fraction of a full row's cost.
    LinkRow FactsById(uint32_t id) const;

  private:
    struct Record;
    static constexpr size_t kChunkRecords = 4096;

    Record& RecordOf(uint32_t id);
    const Record& RecordOf(uint32_t id) const;
    TextRef TitleOf(uint32_t id) const;  // with the lock held
    uint64_t ReasonsOf(uint32_t id, const Record& record) const;
    void SetReasons(uint32_t id, Record& record, uint64_t reasons);
    void MarkChanged(size_t position);  // with the lock held
    void Notify();                      // with the lock held

    mutable HandOffMutex mutex_;
    std::vector<std::unique_ptr<Record[]>> chunks_;
    size_t records_ = 0;
    size_t refused_ = 0;
    size_t textSlots_;
    TextArena texts_;
    // Titles by record, a chunk of kChunkRecords made when the first title of it is set.
    std::vector<std::unique_ptr<TextRef[]>> titles_;
    ReasonSets reasonSets_;
    // The reasons of records whose set got no id (ReasonSets::kNoId), by record id.
    std::unordered_map<uint32_t, uint64_t> moreReasons_;
    HostTable hosts_;
    std::vector<uint32_t> order_;       // display position -> id
    std::vector<uint32_t> positionOf_;  // id -> display position; empty while order_ is 0..n-1
    uint64_t generation_ = 0;
    TableChanges pending_;
    bool notified_ = false;
    std::function<void()> listener_;
    const void* listenerOwner_ = nullptr;

    // The view filter (see SetView): while a test is set, allOrder_ holds every id in display
    // order and order_ those that pass; positionOf_ gives kHiddenRow for the others. passes_
    // holds each record's answer (by id), nextPasses_ those of a view being made, for the ids
    // below nextFilled_.
    bool viewOn() const { return static_cast<bool>(view_); }
    void ShowPassing();   // with the lock held: order_ and positionOf_ from allOrder_ and passes_
    void ShowEveryRow();  // with the lock held: the view filter off
    void Reask(uint32_t id);    // with the lock held: the record changed
    void Changed(uint32_t id);  // with the lock held: Reask and MarkChanged at its position
    RowTest view_;
    std::vector<bool> passes_;
    std::vector<uint32_t> allOrder_;
    RowTest nextView_;
    std::vector<bool> nextPasses_;
    size_t nextFilled_ = 0;
    uint64_t nextTicket_ = 0;
};

// Display text of a stored text: control characters (CR, LF, tab, other C0, DEL) show as a
// space, so that no cell or exported line breaks where a page or anchor put a line break.
std::string DisplayText(const UrlText& text);

// A rank asked for whose answer was empty: shown as an empty cell, sorted as 0.
inline constexpr int kRankEmpty = -2;

// The rank column's text: empty when not looked up or answered empty.
std::string RankText(int rank);

}  // namespace brevink
