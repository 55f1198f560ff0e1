#pragma once
#include <stop_token>
#include <string>
#include <vector>

#include "platform/endpoints.h"

namespace brevink {

// The account's sites, each followed by "\r\n"; a value holding a control byte (a line break,
// a tab) is no site and is left out, so every site is one combo item. The cookie text is not
// changed. A stop request ends the request in flight (no sites). A reply over
// kSiteListReplyLimit is dropped (no sites). `failure`, when given: empty when the page came
// whole, else the engine's reason (see WebRequest).
std::string FetchSiteList(const Endpoints& endpoints, const std::string& cookie,
                          std::stop_token stop = {}, std::string* failure = nullptr);

// The site page's list cut out of the page (GBK text) as FetchSiteList does it.
std::string SiteListOfPage(const std::string& page);

// The combo box items of a site list text: split at every "\r\n", an empty piece between two
// separators kept, none after a final separator.
std::vector<std::string> SiteComboItems(const std::string& siteList);

}  // namespace brevink
