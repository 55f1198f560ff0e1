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

// One stable bucket pass over the 16-bit digit at `shift`: each item goes to the end of its
// digit's bucket, and the buckets are read back from the lowest digit up. `starts` holds at
// least largestDigit + 2 entries.
void BucketPass(const uint32_t* bucketOf, const std::vector<uint32_t>& in,
                std::vector<uint32_t>& out, std::vector<uint32_t>& starts, unsigned shift,
                uint32_t largestDigit) {
    const auto end = starts.begin() + static_cast<long>(largestDigit) + 2;
    std::fill(starts.begin(), end, 0U);
    for (const uint32_t item : in) {
        ++starts[((bucketOf[item] >> shift) & kDigitMask) + 1];
    }
    std::partial_sum(starts.begin(), end, starts.begin());
    for (const uint32_t item : in) {
        out[starts[(bucketOf[item] >> shift) & kDigitMask]++] = item;
    }
}

// Sorts `items` (indexes into `bucketOf`) stably by their buckets, in the scratch's memory.
void SortByBucket(const uint32_t* bucketOf, uint32_t largest, std::vector<uint32_t>& items,
                  OrderScratch& scratch) {
    scratch.next.resize(items.size());
    scratch.starts.resize(kOrderDigitStarts);
    // Two digits cover every key; the second pass only runs for keys of 65536 and above,
    // which keeps the bucket array small whatever the largest key is.
    for (unsigned shift = 0; shift < 32; shift += kDigitBits) {
        if (shift > 0 && (largest >> shift) == 0) {
            break;
        }
        BucketPass(bucketOf, items, scratch.next, scratch.starts, shift,
                   std::min(largest >> shift, kDigitMask));
        items.swap(scratch.next);
    }
}

}  // namespace

bool CanReorderTable(const LinkTableState& state) {
    return state.TitlesDone && state.RanksDone && !state.PagePhase && !state.QueryRunning;
}

std::vector<size_t> StableOrderByKey(const std::vector<int>& keys) {
    OrderScratch scratch;
    scratch.buckets.resize(keys.size());
    uint32_t largest = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        scratch.buckets[i] = BucketOf(keys[i]);
        largest = std::max(largest, scratch.buckets[i]);
    }
    std::vector<uint32_t> items(keys.size());
    std::iota(items.begin(), items.end(), 0U);
    SortByBucket(scratch.buckets.data(), largest, items, scratch);
    return {items.begin(), items.end()};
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
                                  uint64_t& generation, OrderScratch* kept) {
    const LinkColumnSpec* spec = LinkColumnAt(column);
    int (*const keyOf)(const LinkRow&) = spec != nullptr && spec->sortKey != nullptr
                                             ? spec->sortKey
                                             : [](const LinkRow&) { return 0; };
    OrderScratch local;
    OrderScratch& scratch = kept != nullptr ? *kept : local;
    std::vector<uint32_t> ids = std::move(scratch.result);
    uint32_t largest = 0;
    table.Read([&](const LinkTable& rows) {
        generation = rows.GenerationRead();
        // Keys read in record order (memory order); the ids sorted in full display order by
        // them. Every record is sorted, the ones a view filter hides too: they come back in this
        // order.
        scratch.buckets.resize(rows.RecordCount());
        for (uint32_t id = 0; id < rows.RecordCount(); ++id) {
            scratch.buckets[id] = BucketOf(keyOf(rows.RowById(id)));
            largest = std::max(largest, scratch.buckets[id]);
        }
        ids.resize(rows.RecordCount());
        for (size_t index = 0; index < rows.RecordCount(); ++index) {
            ids[index] = rows.AllIdAt(index);
        }
    });
    SortByBucket(scratch.buckets.data(), largest, ids, scratch);
    if (!ascending) {
        std::reverse(ids.begin(), ids.end());
    }
    return ids;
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
    std::vector<uint32_t> order =
        SortedOrder(state.LinkRecords, column, ascending, generation, &state.OrderMemory);
    apply(std::move(order), generation);
    return HeaderClick::Sorted;
}

}  // namespace brevink
