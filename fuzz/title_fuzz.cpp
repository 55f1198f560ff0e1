// Titles and charsets of any page: the input is split into reply headers and a page body.
// Whatever arrives, a title is one line of at most kTitleMaxChars whole characters, with
// single blanks inside and none at its ends.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/lookups.h"
#include "platform/title_text.h"
#include "web/codepage.h"
#include "web/text.h"

namespace {

using namespace brevink;

bool IsCharsetName(const std::string& charset) {
    return charset.empty() || charset == "UTF8" || charset == "GB2312";
}

// No line break, tab or other control character as Unicode has it (C0, DEL, C1, U+2028,
// U+2029), no blank at the ends and no two in a row.
void CheckUtf8Line(const std::string& utf8) {
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        Check(c >= 0x20 && c != 0x7F);
        Check(
            !(c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F));
        Check(utf8.compare(i, 3, "\xE2\x80\xA8") != 0 && utf8.compare(i, 3, "\xE2\x80\xA9") != 0);
    }
}

void CheckTitle(const std::string& title, bool fromUtf8) {
    Check(title.empty() || (title.front() != ' ' && title.back() != ' '));
    Check(title.find("  ") == std::string::npos);
    size_t characters = 0;
    for (size_t at = 0; at < title.size(); at += CharLength(title, at)) {
        const auto c = static_cast<unsigned char>(title[at]);
        Check(c >= 0x20 && c != 0x7F);
        // A lone lead byte would take the next text's first byte as its own.
        Check(CharLength(title, at) > 1 || c <= 0x80);
        ++characters;
    }
    Check(characters <= kTitleMaxChars);
    // What came from UTF-8 is valid in the code page; a GB page's own bytes may not be.
    const std::string utf8 = Gb18030ToUtf8(title);
    Check(!fromUtf8 || utf8.empty() == title.empty());
    CheckUtf8Line(utf8);
    // Cleaning again changes nothing, unless an "&" that it kept could now start a reference.
    if (title.find('&') == std::string::npos) {
        Check(CleanTitleText(title) == title);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string headers = input.ConsumeRandomLengthString(256);
    const std::string body = input.ConsumeRemainingBytesAsString();

    const std::string charset = PageCharset(body, headers);
    Check(IsCharsetName(charset));
    Check(IsCharsetName(DetectPageCharset(body)));

    const std::string_view element = TitleElementText(body);
    Check(element.empty() || (element.data() >= body.data() &&
                              element.data() + element.size() <= body.data() + body.size()));

    const std::string title = TitleOfPage(body, headers);
    Check(title == TitleOfElement(element, charset == "UTF8"));
    CheckTitle(title, charset == "UTF8");
    // The same element's bytes read the other way keep the rules as well.
    CheckTitle(TitleOfElement(element, charset != "UTF8"), charset != "UTF8");
    return 0;
}
