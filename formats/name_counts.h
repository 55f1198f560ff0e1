#pragma once
// A set of names with the number of lines that gave each, kept as 96-bit fingerprints in
// open-addressed tables (16 bytes a slot), so that a list of a million URLs costs tens of
// megabytes instead of the texts themselves. The fingerprints are spread over many small
// tables that grow one at a time, so that growing never holds two copies of the whole set. Two
// different names share a fingerprint with a chance of about 2^-96 per pair: a million names
// against a million rows make about 1e-17.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace brevink {

class NameCounts final {
  public:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    // One more line names `name`.
    void Add(std::string_view name);
    // The slot of `name`, kNone when no line named it.
    size_t Find(std::string_view name) const;
    // How many lines named the name in `slot`.
    uint32_t LinesAt(size_t slot) const;
    // Slots are numbered below Slots() (for marks by slot; the numbers hold until the next Add).
    size_t Slots() const { return slots_; }
    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }

  private:
    static constexpr size_t kShards = 256;
    struct Slot {
        uint64_t low = 0;
        uint32_t high = 0;
        uint32_t lines = 0;  // 0: the slot is free
    };
    struct Shard {
        std::vector<Slot> cells;
        size_t size = 0;
        size_t SlotOf(uint64_t low, uint32_t high) const;  // its slot, or the free one to take
        void Grow();
    };

    void Renumber();  // the first slot number of each shard, after one grew

    std::vector<Shard> shards_ = std::vector<Shard>(kShards);
    std::vector<size_t> first_ = std::vector<size_t>(kShards);  // the number of a shard's slot 0
    size_t slots_ = 0;
    size_t size_ = 0;
};

}  // namespace brevink
