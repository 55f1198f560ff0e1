/*
 * Counts names by a 96-bit fingerprint instead of by text. low % 256 picks a shard, and linear
 * probing finds the cell within it. Slot numbers run across all shards: a shard's cells start at
 * first_[shard], and Renumber recomputes these after any growth. A number from Find therefore
 * holds only until an Add grows a shard. LinesAt maps a number back to its shard by binary search.
 */
#include "formats/name_counts.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace brevink {

namespace {

struct Fingerprint {
    uint64_t low;
    uint32_t high;
};

uint64_t Mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDULL;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ULL;
    x ^= x >> 33;
    return x;
}

// bits must be 1 to 63; the callers pass 27, 31 and 17.
uint64_t RotateLeft(uint64_t x, int bits) {
    return (x << bits) | (x >> (64 - bits));
}

// Two independent 64-bit lanes over the name's 8-byte words.
Fingerprint FingerprintOf(std::string_view name) {
    // The seeds take in the length, because the last word is zero-padded. Without this, "a" and
    // "a" followed by a NUL would hash the same.
    uint64_t a = 0x9E3779B97F4A7C15ULL ^ name.size();
    uint64_t b = 0x2545F4914F6CDD1DULL + name.size();
    for (size_t at = 0; at < name.size(); at += 8) {
        uint64_t word = 0;
        std::memcpy(&word, name.data() + at, std::min<size_t>(8, name.size() - at));
        const uint64_t mixed = Mix(word);
        a = RotateLeft(a ^ mixed, 27) * 5 + 0x52DCE729;
        b = RotateLeft(b + mixed * 0x87C37B91114253D5ULL, 31) * 0x4CF5AD432745937FULL;
    }
    return {Mix(a ^ RotateLeft(b, 17)), static_cast<uint32_t>(Mix(b + a) >> 32)};
}

}  // namespace

size_t NameCounts::Shard::SlotOf(uint64_t low, uint32_t high) const {
    const size_t mask = cells.size() - 1;
    // The low 8 bits chose the shard and are the same for every entry in it, so probing starts
    // from the bits above them. The loop ends because a shard is never more than 3/4 full.
    for (size_t at = (low >> 8) & mask;; at = (at + 1) & mask) {
        const Slot& slot = cells[at];
        if (slot.lines == 0 || (slot.low == low && slot.high == high)) {
            return at;
        }
    }
}

void NameCounts::Shard::Grow() {
    std::vector<Slot> old = std::move(cells);
    // Sizes are 16 and then doubled, so they stay powers of two for the mask.
    cells.assign(old.empty() ? 16 : old.size() * 2, Slot{});
    for (const Slot& slot : old) {
        if (slot.lines != 0) {
            cells[SlotOf(slot.low, slot.high)] = slot;
        }
    }
}

void NameCounts::Add(std::string_view name) {
    const Fingerprint print = FingerprintOf(name);
    Shard& shard = shards_[print.low % kShards];
    // A 16-cell shard holds at most 12 entries: the 13th gives 52 > 48 and the shard grows to 32.
    // An empty shard grows on its first entry.
    if ((shard.size + 1) * 4 > shard.cells.size() * 3) {
        shard.Grow();
        Renumber();
    }
    // The slot is looked up after any growth, because growing moves the entries.
    Slot& slot = shard.cells[shard.SlotOf(print.low, print.high)];
    if (slot.lines == 0) {
        slot = {print.low, print.high, 0};
        ++shard.size;
        ++size_;
    }
    // The count stops at the uint32 maximum instead of wrapping to 0, which would mark the slot
    // free.
    if (slot.lines < std::numeric_limits<uint32_t>::max()) {
        ++slot.lines;
    }
}

size_t NameCounts::Find(std::string_view name) const {
    if (size_ == 0) {
        return kNone;
    }
    const Fingerprint print = FingerprintOf(name);
    const size_t index = print.low % kShards;
    const Shard& shard = shards_[index];
    // A shard that holds nothing may have no cells, and SlotOf's mask would then wrap.
    if (shard.size == 0) {
        return kNone;
    }
    const size_t at = shard.SlotOf(print.low, print.high);
    return shard.cells[at].lines == 0 ? kNone : first_[index] + at;
}

uint32_t NameCounts::LinesAt(size_t slot) const {
    // The last shard numbered at or below the slot (shards without cells share the number of
    // the next one, which comes last among equals).
    const auto owner = static_cast<size_t>(std::upper_bound(first_.begin(), first_.end(), slot) -
                                           first_.begin() - 1);
    return shards_[owner].cells[slot - first_[owner]].lines;
}

// These are prefix sums of the shard sizes. For example, shards of 16, 0 and 32 cells start at 0,
// 16 and 16, with 48 in all.
void NameCounts::Renumber() {
    slots_ = 0;
    for (size_t index = 0; index < kShards; ++index) {
        first_[index] = slots_;
        slots_ += shards_[index].cells.size();
    }
}

}  // namespace brevink
