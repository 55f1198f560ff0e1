#pragma once
// Many patterns found in one pass over a UTF-8 text (an Aho-Corasick automaton over bytes), ASCII
// letters folded to lower case. Each pattern carries a bit mask (the rules it belongs to); a
// text's answer is the union of the masks of the patterns in it. A pattern whose first or last
// byte is an ASCII letter, digit or "_" matches only where the text has none of these
// next to that end ("bet" is not in "alphabet"); a final "*" in the pattern lifts that at its end.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace brevink {

class WordMatcher final {
  public:
    void Add(std::string_view pattern, uint64_t mask);
    // After the last Add, before the first Find.
    void Build();
    uint64_t Find(std::string_view text) const;
    bool Empty() const { return patterns_.empty(); }

  private:
    struct Pattern {
        uint32_t length = 0;
        bool wordStart = false;
        bool wordEnd = false;
        uint64_t mask = 0;
    };
    struct State {
        std::array<int32_t, 256> next{};
        std::vector<uint32_t> ends;  // patterns ending here, through the failure links too
    };
    int32_t Child(int32_t state, uint8_t byte);

    std::vector<Pattern> patterns_;
    std::vector<State> states_{State{}};
    std::vector<int32_t> fail_{0};
};

}  // namespace brevink
