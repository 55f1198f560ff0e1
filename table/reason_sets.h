#pragma once
// The distinct sets of risk rules that fired, each kept once: a record holds a 16-bit id of its
// set instead of the 64-bit set. Id 0 is the empty set. Not thread-safe: the link table's lock
// guards it.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace brevink {

class ReasonSets final {
  public:
    // Given once every other id is taken: the set is then kept elsewhere.
    static constexpr uint16_t kNoId = UINT16_MAX;

    // The id of `reasons`, added when new; kNoId when it is new and the ids are used up.
    uint16_t Id(uint64_t reasons);
    // The set of an id Id() gave (the empty set for kNoId or an id past the end).
    uint64_t Reasons(uint16_t id) const { return id < sets_.size() ? sets_[id] : 0; }
    size_t BytesHeld() const;

  private:
    std::vector<uint64_t> sets_{0};
    std::unordered_map<uint64_t, uint16_t> ids_;
};

}  // namespace brevink
