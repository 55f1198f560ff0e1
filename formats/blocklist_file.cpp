#include "formats/blocklist_file.h"

#include <algorithm>

#include "formats/keep_list_file.h"

namespace brevink {

BlocklistImport ReadBlocklist(FileLines& lines) {
    KeepListImport read = ReadKeepList(lines);
    BlocklistImport result;
    result.report = std::move(read.report);
    // A host and a domain of the same name list the same links: the host or anything under it.
    result.names.reserve(read.rules.hosts.size() + read.rules.domains.size());
    for (auto* set : {&read.rules.hosts, &read.rules.domains}) {
        while (!set->empty()) {
            result.names.push_back(std::move(set->extract(set->begin()).value()));
        }
    }
    std::sort(result.names.begin(), result.names.end());
    result.names.erase(std::unique(result.names.begin(), result.names.end()), result.names.end());
    return result;
}

BlocklistImport ReadBlocklist(std::string_view bytes) {
    FileLines lines = FileLines::OfBytes(bytes);
    return ReadBlocklist(lines);
}

}  // namespace brevink
