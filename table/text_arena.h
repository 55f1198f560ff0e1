#pragma once
// Texts of the link table, packed into large blocks: one allocation per block instead of one
// per string, no per-string header, and nothing moves once stored.
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

namespace brevink {

class TextArena final {
  public:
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
    void Clear();
    size_t BytesHeld() const { return held_; }

  private:
    static constexpr size_t kBlockBytes = 256 * 1024;

    std::vector<std::unique_ptr<char[]>> blocks_;
    char* free_ = nullptr;
    size_t left_ = 0;
    size_t held_ = 0;
};

}  // namespace brevink
