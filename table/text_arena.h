#pragma once
// Texts of the link table, packed into large blocks: one allocation per block instead of one
// per string, no per-string header, and nothing moves once stored.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

namespace brevink {

// Where a text stored by TextArena::StoreRef begins: 4 bytes instead of a pointer's 8.
using TextRef = uint32_t;
inline constexpr TextRef kNoText = UINT32_MAX;

class TextArena final {
  public:
    // The blocks are laid out in slots of 256 KiB (a long text's own block takes as many as it
    // needs); a reference is a slot and an offset in it, so references reach 4 GiB of blocks,
    // one slot less. `maxSlots` lowers that limit (for tests).
    static constexpr size_t kSlotBits = 18;
    static constexpr size_t kMaxSlots = (size_t{1} << (32 - kSlotBits)) - 1;
    explicit TextArena(size_t maxSlots = kMaxSlots) : maxSlots_(maxSlots) {}

    // Stores `first` and `second` one after the other; the returned pointer stays valid until
    // Clear(). Empty texts take no room (the pointer may then be null).
    const char* Store(std::string_view first, std::string_view second = {}) {
        return Store({first, second});
    }
    // The parts one after the other, the same way.
    const char* Store(std::initializer_list<std::string_view> parts) {
        return Store(parts.begin(), parts.size());
    }
    const char* Store(const std::string_view* parts, size_t count);
    // The same, the place as a reference for At(): kNoText for empty texts and, with nothing
    // stored, once the references' 4 GiB are used up.
    TextRef StoreRef(const std::string_view* parts, size_t count);
    const char* At(TextRef ref) const {
        return ref == kNoText ? nullptr
                              : slots_[ref >> kSlotBits] + (ref & ((TextRef{1} << kSlotBits) - 1));
    }
    void Clear();
    size_t BytesHeld() const { return held_; }

  private:
    static constexpr size_t kBlockBytes = size_t{1} << kSlotBits;

    // Room for `size` bytes (> 0): its slot and offset; false (nothing changed) when the
    // slots would pass `slotLimit`.
    bool Place(size_t size, size_t slotLimit, size_t& slot, size_t& offset);
    // Stores the parts one after the other: where they begin, null when empty or refused.
    char* Put(const std::string_view* parts, size_t count, size_t slotLimit, size_t& slot,
              size_t& offset);

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<char*> slots_;  // the start of every slot of the blocks, in order
    size_t freeSlot_ = 0;       // the slot of the block being filled
    size_t used_ = 0;           // bytes used in it
    size_t left_ = 0;
    size_t held_ = 0;
    size_t maxSlots_;
};

}  // namespace brevink
