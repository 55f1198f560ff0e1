/*
 * Builds a byte-level automaton from case-folded patterns and reports which pattern masks occur in
 * a text. Add walks and grows a trie of states. Build then sets failure links breadth first and
 * fills every missing transition. Find runs the text through those complete transitions and checks
 * the word edges of each match. Every Add must come before Build, and every Find after it.
 */
#include "table/word_matcher.h"

#include <deque>

namespace brevink {
namespace {

bool IsWordByte(uint8_t byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= '0' && byte <= '9') || byte == '_';
}

// Only ASCII capitals change; the bytes of multibyte UTF-8 sequences pass through unchanged.
uint8_t Fold(uint8_t byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<uint8_t>(byte + ('a' - 'A')) : byte;
}

}  // namespace

// Transitions are filled with -1 while patterns are added; Build resolves them.
int32_t WordMatcher::Child(int32_t state, uint8_t byte) {
    // A transition of 0 means no child yet, because the root, state 0, is never anyone's child.
    const int32_t next = states_[static_cast<size_t>(state)].next[byte];
    if (next > 0) {
        return next;
    }
    // The new index is stored before emplace_back, since emplace_back may move the states.
    const auto added = static_cast<int32_t>(states_.size());
    states_[static_cast<size_t>(state)].next[byte] = added;
    states_.emplace_back();
    return added;
}

void WordMatcher::Add(std::string_view pattern, uint64_t mask) {
    bool openEnd = false;
    if (pattern.ends_with('*')) {
        pattern.remove_suffix(1);
        openEnd = true;
    }
    // An empty pattern, or a lone "*", adds nothing.
    if (pattern.empty()) {
        return;
    }
    int32_t state = 0;
    for (const char c : pattern) {
        state = Child(state, Fold(static_cast<uint8_t>(c)));
    }
    const auto index = static_cast<uint32_t>(patterns_.size());
    patterns_.push_back({.length = static_cast<uint32_t>(pattern.size()),
                         .wordStart = IsWordByte(static_cast<uint8_t>(pattern.front())),
                         .wordEnd = !openEnd && IsWordByte(static_cast<uint8_t>(pattern.back())),
                         .mask = mask});
    // Equal patterns end in the same state, so the masks of both are reported.
    states_[static_cast<size_t>(state)].ends.push_back(index);
}

void WordMatcher::Build() {
    fail_.assign(states_.size(), 0);
    std::deque<int32_t> queue;
    for (int32_t& next : states_[0].next) {
        if (next > 0) {
            queue.push_back(next);
        }
    }
    while (!queue.empty()) {
        const int32_t state = queue.front();
        queue.pop_front();
        State& node = states_[static_cast<size_t>(state)];
        // In breadth-first order the failure state is shallower and already done, so its ends and
        // transitions are complete when they are copied.
        const State& failed = states_[static_cast<size_t>(fail_[static_cast<size_t>(state)])];
        node.ends.insert(node.ends.end(), failed.ends.begin(), failed.ends.end());
        for (size_t byte = 0; byte < 256; ++byte) {
            const int32_t next = node.next[byte];
            const int32_t viaFail = failed.next[byte];
            if (next > 0) {
                fail_[static_cast<size_t>(next)] = viaFail;
                queue.push_back(next);
            } else {
                // Missing transitions take the failure state's, so Find needs no failure loop; the
                // root's missing ones stay 0 and lead back to the root.
                node.next[byte] = viaFail;
            }
        }
    }
}

uint64_t WordMatcher::Find(std::string_view text) const {
    uint64_t found = 0;
    int32_t state = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    for (size_t i = 0; i < text.size(); ++i) {
        state = states_[static_cast<size_t>(state)].next[Fold(bytes[i])];
        for (const uint32_t index : states_[static_cast<size_t>(state)].ends) {
            const Pattern& pattern = patterns_[index];
            // In "alphabet", "bet" ends at i = 7 with length 3, so start is 5, and byte 4, an "a",
            // rejects the match.
            const size_t start = i + 1 - pattern.length;
            // Bytes above ASCII are never word bytes, so they never block a match.
            if (pattern.wordStart && start > 0 && IsWordByte(bytes[start - 1])) {
                continue;
            }
            if (pattern.wordEnd && i + 1 < text.size() && IsWordByte(bytes[i + 1])) {
                continue;
            }
            found |= pattern.mask;
        }
    }
    return found;
}

}  // namespace brevink
