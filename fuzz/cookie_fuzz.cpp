// Cookies of any reply: the input is split into a cookie text, new pairs and a header block. The
// harvest gives "name=value;" pairs of Set-Cookie lines only, and a merge (of the new pairs, and
// of the harvested ones as they are) leaves every pair of a new name with the new value, keeps
// the other pairs and loses no new name.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "web/cookie_text.h"
#include "web/text.h"

namespace {

using namespace brevink;

struct Pair {
    std::string name;  // ASCII lower case
    std::string text;  // the pair as written, blanks before it dropped
};

// The pairs of a cookie text as a merge finds them: each ";"-separated stretch with its
// leading blanks dropped, when it holds a "=".
std::vector<Pair> PairsOf(std::string_view cookies) {
    std::vector<Pair> pairs;
    for (std::string piece : SplitText(cookies, ";")) {
        piece.erase(0, piece.find_first_not_of(' '));
        const size_t eq = piece.find('=');
        if (eq != std::string::npos) {
            pairs.push_back({AsciiLower(piece.substr(0, eq)), piece});
        }
    }
    return pairs;
}

// A pair as the next request sends it: no control byte (so one line), no blank or tab before
// the name (a Set-Cookie line may have any number after its colon, or none), and text of a
// Set-Cookie line's value up to its ";".
void CheckHarvest(std::string_view block, const std::string& harvested) {
    Check(harvested.empty() || harvested.back() == ';');
    Check(!HasControlByte(harvested));
    // Never more pairs than Set-Cookie lines.
    size_t lines = 0;
    for (const std::string& line : SplitText(block, "\r\n")) {
        lines += AsciiLower(std::string_view(line).substr(0, 11)) == "set-cookie:" ? 1 : 0;
    }
    Check(SplitText(harvested, ";").size() <= lines);
    for (const std::string& pair : SplitText(harvested, ";")) {
        Check(!pair.empty() && pair[0] != ' ');
        Check(block.find(pair + ";") != std::string_view::npos);
    }
}

// New pairs as a merge takes them ("name=value;" without blanks): the blanks that start a
// piece dropped.
std::string WithoutLeadingBlanks(std::string_view pairs) {
    std::string out;
    for (std::string piece : SplitText(pairs, ";")) {
        piece.erase(0, piece.find_first_not_of(' '));
        out += piece + ";";
    }
    return out;
}

void CheckMerge(const std::string& current, const std::string& newPairs,
                const std::string& merged) {
    // The last new pair of each name is the one that holds.
    std::map<std::string, std::string> latest;
    for (const Pair& pair : PairsOf(newPairs)) {
        latest[pair.name] = pair.text;
    }
    std::map<std::string, bool> found;
    for (const Pair& pair : PairsOf(merged)) {
        const auto wanted = latest.find(pair.name);
        if (wanted != latest.end()) {
            Check(pair.text == wanted->second);
            found[pair.name] = true;
        }
    }
    Check(found.size() == latest.size());
    // Pairs of other names stay, in their order.
    std::vector<std::string> before;
    std::vector<std::string> after;
    for (const Pair& pair : PairsOf(current)) {
        if (!latest.contains(pair.name)) {
            before.push_back(pair.text);
        }
    }
    for (const Pair& pair : PairsOf(merged)) {
        if (!latest.contains(pair.name)) {
            after.push_back(pair.text);
        }
    }
    Check(before == after);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string current = input.ConsumeRandomLengthString(512);
    const std::string newPairs = WithoutLeadingBlanks(input.ConsumeRandomLengthString(512));
    const std::string block = input.ConsumeRemainingBytesAsString();
    CheckMerge(current, newPairs, MergeCookies(current, newPairs));
    // Harvested pairs go into the merge as they are: a blank before a name would keep the old
    // pair of that name beside the new one.
    const std::string harvested = HarvestSetCookies(block);
    CheckHarvest(block, harvested);
    CheckMerge(current, harvested, MergeCookies(current, harvested));
    return 0;
}
