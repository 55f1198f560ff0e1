#pragma once
// The hostile linking pages "/hostile/NAME" on every page host: titles with line breaks, tabs
// and character references, pages declared GB2312 or GBK that hold characters only GB18030
// has, pages of 50 MB streamed as they are sent, titles that never end (README.md).
#include <httplib.h>

#include <string>
#include <string_view>

namespace sandbox {

struct ServiceContext;

void AddHostilePageRoutes(httplib::Server& server, ServiceContext& context);

// The title a browser shows for hostile page `name` (UTF-8): character references decoded,
// runs of ASCII whitespace made one blank, trimmed. Empty for a page whose title lies beyond
// what a client reads, or never ends.
std::string HostilePageTitle(std::string_view name);

}  // namespace sandbox
