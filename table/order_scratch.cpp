/*
 * Sizes the sort and filter scratch for a row count, writing zeros into every entry so its pages
 * are in use now.
 */
#include "table/order_scratch.h"

#include <algorithm>

namespace brevink {
namespace {

void Touch(std::vector<uint32_t>& v, size_t size) {
    v.resize(size);
    std::fill(v.begin(), v.end(), 0U);
}

}  // namespace

void PrepareOrderScratch(OrderScratch& scratch, size_t rows) {
    Touch(scratch.buckets, rows);
    Touch(scratch.next, rows);
    Touch(scratch.result, rows);
    Touch(scratch.starts, kOrderDigitStarts);
}

}  // namespace brevink
