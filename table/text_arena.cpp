#include "table/text_arena.h"

#include <cstring>

namespace brevink {

const char* TextArena::Store(const std::string_view* parts, size_t count) {
    size_t size = 0;
    for (size_t i = 0; i < count; ++i) {
        size += parts[i].size();
    }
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
    char* next = at;
    for (size_t i = 0; i < count; ++i) {
        if (!parts[i].empty()) {
            std::memcpy(next, parts[i].data(), parts[i].size());
            next += parts[i].size();
        }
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
