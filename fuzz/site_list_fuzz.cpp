// The account's sites cut out of any site page (the input, as text in the code page): each
// site of the list is one combo item, named once, without a control byte (so on one line).
// (A value whose quote never closes is glued in front of the next one, as the cutting rules
// have it, so an item need not stand in the page as it is.)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "fuzz/fuzz_check.h"
#include "platform/site_list.h"
#include "web/text.h"

using namespace brevink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string page(reinterpret_cast<const char*>(data), size);
    const std::string list = SiteListOfPage(page);
    Check(list.empty() || list.ends_with("\r\n"));
    std::unordered_set<std::string> seen;
    for (const std::string& site : SiteComboItems(list)) {
        Check(!HasControlByte(site));
        Check(seen.insert(site).second);
    }
    return 0;
}
