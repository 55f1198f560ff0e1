// The rank service's reply (the input) read as FetchSiteRank reads it: the rank is the text
// before the first "#", nothing when there is none.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/lookups.h"
#include "web/text.h"

using namespace brevink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string reply =
        BytesToText(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string rank = RankOfReply(reply);
    const size_t hash = reply.find('#');
    Check(rank == (hash == std::string::npos ? std::string() : reply.substr(0, hash)));
    TextToInt(rank);  // the number the table keeps: any text, no overflow
    return 0;
}
