#pragma once
// Files written so that nothing is lost: the bytes go to a temporary file beside the target,
// reach the disk, and are renamed over the target, so a failed or interrupted write leaves
// the previous file whole.
#include <string>
#include <string_view>

namespace brevink {

// Replaces the file at `path` with `bytes`. False (and the previous file untouched) on failure.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

// The whole file at `path`; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

}  // namespace brevink
