// The texts' arena and its 32-bit references: texts read back whole across blocks and long
// texts' own blocks, and a text the references have no room for is refused (kNoText) with every
// earlier text left as it was, while plain pointers keep being handed out.
#include "table/text_arena.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brevink {
namespace {

TEST(TextArena, ReferencesReadBackUntilTheSlotsAreUsedUp) {
    struct Case {
        const char* what;
        size_t slots;
        std::vector<size_t> sizes;  // stored in turn
        std::vector<bool> stored;   // which got a reference
    };
    const Case cases[] = {
        {.what = "four texts fill the one slot; the fifth needs a block there is no slot for",
         .slots = 1,
         .sizes = {60000, 60000, 60000, 60000, 60000},
         .stored = {true, true, true, true, false}},
        {.what = "a long text's own block between small ones that share the first",
         .slots = 2,
         .sizes = {60000, 200000, 10, 60000},
         .stored = {true, true, true, true}},
        {.what = "a long text wider than the slots left is refused, a small one still fits",
         .slots = 3,
         .sizes = {300000, 600000, 10, 5},
         .stored = {true, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextArena arena(c.slots);
        std::vector<std::string> texts;
        std::vector<TextRef> refs;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            std::string text(c.sizes[i], static_cast<char>('a' + i));
            text.front() = text.back() = static_cast<char>('0' + i);
            const std::string_view part = text;
            refs.push_back(arena.StoreRef(&part, 1));
            texts.push_back(std::move(text));
            EXPECT_EQ(refs.back() != kNoText, c.stored[i]) << i;
        }
        for (size_t i = 0; i < refs.size(); ++i) {
            if (refs[i] != kNoText) {
                EXPECT_EQ(std::string(arena.At(refs[i]), texts[i].size()), texts[i]) << i;
            }
        }
        // Pointers have no reference to fit in: they are handed out whatever the slots.
        const char* plain = arena.Store(std::string(200, 'z'), "tail");
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(std::string(plain, 204), std::string(200, 'z') + "tail");
    }
}

TEST(TextArena, EmptyTextsTakeNoRoomAndClearGivesItBack) {
    TextArena arena(1);
    const std::string_view parts[] = {"", ""};
    EXPECT_EQ(arena.StoreRef(parts, 2), kNoText);
    EXPECT_EQ(arena.BytesHeld(), 0u);
    const std::string big(200000, 'b');
    const std::string_view part = big;
    ASSERT_NE(arena.StoreRef(&part, 1), kNoText);
    EXPECT_EQ(arena.StoreRef(&part, 1), kNoText);
    arena.Clear();
    EXPECT_EQ(arena.BytesHeld(), 0u);
    const TextRef again = arena.StoreRef(&part, 1);
    ASSERT_NE(again, kNoText);
    EXPECT_EQ(std::string(arena.At(again), big.size()), big);
}

}  // namespace
}  // namespace brevink
