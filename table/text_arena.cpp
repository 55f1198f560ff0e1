/*
 * Copies texts into fixed-size blocks and hands back a pointer or a 32-bit reference to them.
 * Place picks the spot and grows the blocks, Put copies the parts there, and Store and StoreRef
 * differ only in the slot limit they pass and in how they return the spot. Blocks are only added
 * until Clear drops them all, so earlier pointers stay valid until then.
 */
#include "table/text_arena.h"

#include <cstring>

namespace brevink {

bool TextArena::Place(size_t size, size_t slotLimit, size_t& slot, size_t& offset) {
    // A text over a quarter block (over 64 KiB) gets a block of its own spanning ceil(size /
    // kBlockBytes) slots: 300 KiB takes 2. freeSlot_, used_ and left_ are left as they were, so
    // short texts keep filling the current block.
    if (size > kBlockBytes / 4) {
        // A long text gets a block of its own, so the current block's room is not wasted.
        const size_t slots = (size + kBlockBytes - 1) / kBlockBytes;
        if (slots_.size() + slots > slotLimit) {
            return false;
        }
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        held_ += size;
        slot = slots_.size();
        offset = 0;
        for (size_t i = 0; i < slots; ++i) {
            slots_.push_back(blocks_.back().get() + i * kBlockBytes);
        }
        return true;
    }
    // When a short text does not fit, the rest of the current block is left unused and a fresh
    // block becomes the one being filled.
    if (size > left_) {
        if (slots_.size() + 1 > slotLimit) {
            return false;
        }
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
        held_ += kBlockBytes;
        freeSlot_ = slots_.size();
        slots_.push_back(blocks_.back().get());
        used_ = 0;
        left_ = kBlockBytes;
    }
    slot = freeSlot_;
    offset = used_;
    used_ += size;
    left_ -= size;
    return true;
}

char* TextArena::Put(const std::string_view* parts, size_t count, size_t slotLimit, size_t& slot,
                     size_t& offset) {
    size_t size = 0;
    for (size_t i = 0; i < count; ++i) {
        size += parts[i].size();
    }
    if (size == 0 || !Place(size, slotLimit, slot, offset)) {
        return nullptr;
    }
    char* const at = slots_[slot] + offset;
    char* next = at;
    for (size_t i = 0; i < count; ++i) {
        if (!parts[i].empty()) {
            std::memcpy(next, parts[i].data(), parts[i].size());
            next += parts[i].size();
        }
    }
    return at;
}

const char* TextArena::Store(const std::string_view* parts, size_t count) {
    // Without a reference to make, the slots have no limit.
    size_t slot = 0;
    size_t offset = 0;
    // A pointer needs no slot encoding, so no slot limit applies.
    return Put(parts, count, SIZE_MAX, slot, offset);
}

TextRef TextArena::StoreRef(const std::string_view* parts, size_t count) {
    size_t slot = 0;
    size_t offset = 0;
    if (Put(parts, count, maxSlots_, slot, offset) == nullptr) {
        return kNoText;
    }
    // Slots stay below kMaxSlots (16383) and offsets below 2^18, so the largest reference is below
    // UINT32_MAX and never equals kNoText.
    return static_cast<TextRef>((slot << kSlotBits) | offset);
}

// Every pointer and reference handed out before this is invalid afterwards; shrink_to_fit also
// gives back the vectors' own memory.
void TextArena::Clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    slots_.clear();
    slots_.shrink_to_fit();
    freeSlot_ = 0;
    used_ = 0;
    left_ = 0;
    held_ = 0;
}

}  // namespace brevink
