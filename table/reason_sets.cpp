/*
 * Maps each distinct 64-bit reason set to a 16-bit id. sets_ maps an id to its set and ids_ maps a
 * set back to its id, so each set is stored once and Reasons() reads it by index.
 */
#include "table/reason_sets.h"

namespace brevink {

uint16_t ReasonSets::Id(uint64_t reasons) {
    // The empty set is preloaded as slot 0 of sets_ and is never put in ids_.
    if (reasons == 0) {
        return 0;
    }
    const auto found = ids_.find(reasons);
    if (found != ids_.end()) {
        return found->second;
    }
    // sets_ stops at 65535 entries, so kNoId itself is never given to a set.
    if (sets_.size() >= kNoId) {
        return kNoId;
    }
    const auto id = static_cast<uint16_t>(sets_.size());
    sets_.push_back(reasons);
    ids_.emplace(reasons, id);
    return id;
}

size_t ReasonSets::BytesHeld() const {
    return sets_.capacity() * sizeof(uint64_t) + ids_.size() * (sizeof(uint64_t) + 16) +
           ids_.bucket_count() * sizeof(void*);
}

}  // namespace brevink
