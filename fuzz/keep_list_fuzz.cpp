// A keep-list of any bytes (the first byte chooses the chunk size the file is read in): the
// counts add up, every host read is canonical, every domain is one a domain: line may name, and
// the rules read keep each of them.
#include <string_view>

#include "formats/keep_list_file.h"
#include "formats/listed_names.h"
#include "fuzz/fuzz_check.h"
#include "web/url_model.h"

using namespace brevink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const size_t chunk = 1 + data[0] % 64;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    FileLines lines = FileLines::OfBytes(bytes, chunk);
    const KeepListImport read = ReadKeepList(lines);
    const LinesReport& report = read.report;
    Check(report.lines == report.passed + report.read + report.unreadable);
    Check(read.rules.hosts.size() + read.rules.domains.size() <= report.read);
    Check(report.firstUnreadable.size() == std::min(report.unreadable, kShownUnreadable));
    for (const std::string& host : read.rules.hosts) {
        // (libcurl writes a numeric host as a dotted address, "2" as "0.0.0.2", unless it had a
        // trailing dot: "2." keeps "2". Left as the model reads it.)
        Check(UrlHost("http://" + host + "/") == host ||
              host.find_first_not_of("0123456789.") == std::string::npos);
        Check(read.rules.KeepsHost(host));
    }
    for (const std::string& domain : read.rules.domains) {
        Check(ListedDomain(domain) == domain);
        Check(read.rules.KeepsHost(domain) && read.rules.KeepsHost("www." + domain));
    }
    return 0;
}
