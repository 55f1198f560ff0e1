// The rank service's reply (the input) read as FetchSiteRank reads it: the rank is the text
// before the first "#", nothing when there is none.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/lookups.h"
#include "web/text.h"

namespace {

using namespace brevink;

// The check that failed is named, so that a run over many faults can be sorted.
#define Check(ok) CheckThat((ok), #ok)

void CheckThat(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string reply =
        BytesToText(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string rank = RankOfReply(reply);
    const size_t hash = reply.find('#');
    Check(rank == (hash == std::string::npos ? std::string() : reply.substr(0, hash)));
    TextToInt(rank);  // the number the table keeps: any text, no overflow
    return 0;
}
