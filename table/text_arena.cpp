#include "table/text_arena.h"

#include <cstring>

namespace brevink {

const char* TextArena::Store(std::string_view first, std::string_view second) {
    const size_t size = first.size() + second.size();
    if (size == 0) {
        return nullptr;
    }
    char* at = nullptr;
    if (size > kBlockBytes / 4) {
        // A long text gets a block of its own, so the current block's room is not wasted.
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        at = blocks_.back().get();
        held_ += size;
    } else {
        if (size > left_) {
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
            free_ = blocks_.back().get();
            left_ = kBlockBytes;
            held_ += kBlockBytes;
        }
        at = free_;
        free_ += size;
        left_ -= size;
    }
    if (!first.empty()) {
        std::memcpy(at, first.data(), first.size());
    }
    if (!second.empty()) {
        std::memcpy(at + first.size(), second.data(), second.size());
    }
    return at;
}

void TextArena::Clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    free_ = nullptr;
    left_ = 0;
    held_ = 0;
}

}  // namespace brevink
