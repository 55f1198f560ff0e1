#pragma once
// Texts stored in the arena after their lengths (7 bits a byte, low bits first), so that a
// record holds one pointer for several texts and no length fields of its own.
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "table/text_arena.h"

namespace brevink {

// kNoText when the arena is full (the lengths alone take room: never for empty texts).
TextRef StorePacked(TextArena& arena, std::initializer_list<std::string_view> texts);

// The `count` texts stored at `packed` (arena.At of what StorePacked returned; all empty when
// `packed` is null).
void ReadPacked(const char* packed, std::string_view* texts, size_t count);

}  // namespace brevink
