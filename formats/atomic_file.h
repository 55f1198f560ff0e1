#pragma once
// Files in and out for the table's commands: the whole of a file read, and files written so
// that nothing is lost (WriteFileAtomically, the one atomic write of the program, lives with the
// settings store in web/ and is named here for the table's callers).
#include <string>

#include "web/file_replace.h"

namespace brevink {

// The whole file at `path`; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

}  // namespace brevink
