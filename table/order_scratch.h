#pragma once
// The memory the header-click sort and the filter work in at 1,000,000 rows (some 12 MB). A
// new order needs the same sizes every time, so it is kept between commands, and the query run
// makes it ready (allocated and written) before the first command: the click that sorts or
// filters first meets no fresh page to fault in and zero.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace brevink {

// Touched only by the UI thread's commands while no run goes on, or by the run itself.
struct OrderScratch {
    std::vector<uint32_t> buckets;  // the sort: by record id
    std::vector<uint32_t> next;     // the sort: the other side of each bucket pass; the filter:
                                    // the rows that do not match
    std::vector<uint32_t> starts;   // the sort: where each digit's bucket starts
    std::vector<uint32_t> result;   // the next new order (handed over; empty afterwards)
};

// Sizes and writes the scratch for `rows` rows.
void PrepareOrderScratch(OrderScratch& scratch, size_t rows);

// Entries of `starts`: one per 16-bit digit value, and one more.
inline constexpr size_t kOrderDigitStarts = (size_t{1} << 16) + 1;

}  // namespace brevink
