#include "table/sort_table.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "table/link_columns.h"

namespace brevink {

namespace {

constexpr unsigned kDigitBits = 16;
constexpr uint32_t kDigitMask = (1u << kDigitBits) - 1;

// Every negative key shares bucket 0, so key k lands in bucket k + 1.
uint32_t BucketOf(int key) {
    return key < 0 ? 0u : static_cast<uint32_t>(key) + 1u;
}

// One stable bucket pass over the 16-bit digit at `shift`: each position goes to the end of
// its digit's bucket, and the buckets are read back from the lowest digit up.
void BucketPass(const std::vector<uint32_t>& buckets, const std::vector<size_t>& in,
                std::vector<size_t>& out, unsigned shift, uint32_t largestDigit) {
    std::vector<size_t> start(static_cast<size_t>(largestDigit) + 2, 0);
    for (size_t p : in) {
        ++start[((buckets[p] >> shift) & kDigitMask) + 1];
    }
    std::partial_sum(start.begin(), start.end(), start.begin());
    for (size_t p : in) {
        out[start[(buckets[p] >> shift) & kDigitMask]++] = p;
    }
}

}  // namespace

bool CanReorderTable(const LinkTableState& state) {
    return state.TitlesDone && state.RanksDone && !state.PagePhase && !state.QueryRunning;
}

std::vector<size_t> StableOrderByKey(const std::vector<int>& keys) {
    std::vector<uint32_t> buckets(keys.size());
    uint32_t largest = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        buckets[i] = BucketOf(keys[i]);
        largest = std::max(largest, buckets[i]);
    }
    std::vector<size_t> order(keys.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::vector<size_t> next(keys.size());
    // Two digits cover every key; the second pass only runs for keys of 65536 and above,
    // which keeps the bucket array small whatever the largest key is.
    for (unsigned shift = 0; shift < 32; shift += kDigitBits) {
        if (shift > 0 && (largest >> shift) == 0) {
            break;
        }
        BucketPass(buckets, order, next, shift, std::min(largest >> shift, kDigitMask));
        order.swap(next);
    }
    return order;
}

int SortKeyOf(const LinkRow& row, int column) {
    const LinkColumnSpec* spec = LinkColumnAt(column);
    return spec != nullptr && spec->sortKey != nullptr ? spec->sortKey(row) : 0;
}

OrderApplier ApplyToTable(LinkTable& table) {
    return [&table](std::vector<uint32_t> order, uint64_t generation) {
        table.ApplyOrder(std::move(order), generation);
    };
}

std::vector<uint32_t> SortedOrder(const LinkTable& table, int column, bool ascending,
                                  uint64_t& generation) {
    const LinkColumnSpec* spec = LinkColumnAt(column);
    int (*const keyOf)(const LinkRow&) = spec != nullptr && spec->sortKey != nullptr
                                             ? spec->sortKey
                                             : [](const LinkRow&) { return 0; };
    std::vector<int> keys;
    std::vector<uint32_t> ids;
    table.Read([&](const LinkTable& rows) {
        generation = rows.GenerationRead();
        // Keys read in record order (memory order), then gathered in display order. Every
        // record is sorted, the ones a view filter hides too: they come back in this order.
        std::vector<int> keyOfId(rows.RecordCount());
        for (uint32_t id = 0; id < rows.RecordCount(); ++id) {
            keyOfId[id] = keyOf(rows.RowById(id));
        }
        keys.resize(rows.RecordCount());
        ids.resize(rows.RecordCount());
        for (size_t index = 0; index < rows.RecordCount(); ++index) {
            ids[index] = rows.AllIdAt(index);
            keys[index] = keyOfId[ids[index]];
        }
    });
    std::vector<size_t> order = StableOrderByKey(keys);
    if (!ascending) {
        std::reverse(order.begin(), order.end());
    }
    std::vector<uint32_t> sorted(order.size());
    for (size_t t = 0; t < order.size(); ++t) {
        sorted[t] = ids[order[t]];
    }
    return sorted;
}

std::vector<uint32_t> ArrivalOrder(const LinkTable& table, uint64_t& generation) {
    std::vector<uint32_t> ids;
    table.Read([&](const LinkTable& rows) {
        generation = rows.GenerationRead();
        ids.resize(rows.RecordCount());
    });
    std::iota(ids.begin(), ids.end(), uint32_t{0});
    return ids;
}

HeaderClick OnHeaderClicked(LinkTableState& state, int column, const OrderApplier& apply) {
    if (!CanReorderTable(state)) {
        return HeaderClick::Refused;
    }
    if (column == kIdColumn) {
        uint64_t generation = 0;
        std::vector<uint32_t> order = ArrivalOrder(state.LinkRecords, generation);
        apply(std::move(order), generation);
        return HeaderClick::Restored;
    }
    const LinkColumnSpec* spec = LinkColumnAt(column);
    if (spec == nullptr || spec->sortKey == nullptr) {
        return HeaderClick::Ignored;
    }
    bool& ascending = state.SortAscending[static_cast<size_t>(column)];
    ascending = !ascending;
    uint64_t generation = 0;
    std::vector<uint32_t> order = SortedOrder(state.LinkRecords, column, ascending, generation);
    apply(std::move(order), generation);
    return HeaderClick::Sorted;
}

}  // namespace brevink
