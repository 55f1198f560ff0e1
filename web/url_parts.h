#pragma once
// A URL cut into the parts the request engine sends: scheme, host, port and path.
#include <string>
#include <string_view>

namespace brevink {

// Parts of a URL as the engine sends it.
struct UrlParts {
    bool secure = false;  // the URL begins with "https://" (ASCII case ignored)
    std::string host;     // lower case, no port
    int port = 80;        // the scheme's default when none is given or it is 0; -1: not a port
    std::string path;     // all after host and port (which end at "/", "?" or "#"), "/" first
};
UrlParts SplitUrl(std::string_view url);

}  // namespace brevink
