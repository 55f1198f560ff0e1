#pragma once
// The hostile site "hostile.example" (--hostile): its anchors and URLs carry what breaks a
// reader that cuts JSON at markers or passes links around as "url|anchor" lines, in every
// escape form the JSON allows, and its URLs lead to the hostile linking pages
// (hostile_pages.h). Always the same links, in the same order (README.md).
#include "sandbox/data_set.h"

namespace sandbox {

constexpr const char* kHostileSite = "hostile.example";

// The site with its links on the page hosts 127.0.1.1 .. 127.0.1.pageHosts at `pagesPort`.
Site HostileSite(int pagesPort, int pageHosts);

}  // namespace sandbox
