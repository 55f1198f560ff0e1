#include "web/engine_cookies.h"

#include <curl/curl.h>

#include "web/curl_engine.h"

namespace brevink {

void ForgetEngineCookies() {
    // The store is a share handle; an easy handle attached to it clears it under its lock.
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        return;
    }
    curl_easy_setopt(easy, CURLOPT_SHARE, engine::EngineCookieStore());
    curl_easy_setopt(easy, CURLOPT_COOKIELIST, "ALL");
    curl_easy_cleanup(easy);
}

}  // namespace brevink
