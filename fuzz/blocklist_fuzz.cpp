// A blocklist of any bytes (the first byte chooses the chunk size the file is read in): the
// names are those the keep-list reader finds in the same bytes (hosts and domains together),
// sorted, each once, and the matcher lists each of them and a subdomain of each.
#include <algorithm>
#include <set>
#include <string_view>

#include "formats/blocklist_file.h"
#include "formats/keep_list_file.h"
#include "fuzz/fuzz_check.h"
#include "table/domain_list.h"
#include "web/url_model.h"

using namespace brevink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const size_t chunk = 1 + data[0] % 64;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    FileLines lines = FileLines::OfBytes(bytes, chunk);
    const BlocklistImport read = ReadBlocklist(lines);
    FileLines again = FileLines::OfBytes(bytes, chunk);
    const KeepListImport kept = ReadKeepList(again);
    Check(read.report.lines == kept.report.lines && read.report.read == kept.report.read &&
          read.report.unreadable == kept.report.unreadable);
    std::set<std::string> expected(kept.rules.hosts.begin(), kept.rules.hosts.end());
    expected.insert(kept.rules.domains.begin(), kept.rules.domains.end());
    Check(std::equal(read.names.begin(), read.names.end(), expected.begin(), expected.end()));
    const DomainList list(read.names);
    Check(list.Size() == read.names.size());
    for (const std::string& name : read.names) {
        Check(list.ListsHostOrParent(name));
        // A subdomain is listed by its parent unless it is a registrable domain itself (the
        // name a public suffix, or an address).
        const std::string sub = "www." + name;
        Check(list.ListsHostOrParent(sub) || RegistrableDomain(sub) == sub || IsIpAddress(name));
    }
    return 0;
}
