/*
 * Reads the file at a path, in binary mode, into a string; false when it cannot be opened or the
 * stream ends bad.
 */
#include "formats/atomic_file.h"

#include <fstream>
#include <iterator>

namespace brevink {

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

}  // namespace brevink
