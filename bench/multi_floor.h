#pragma once
// The least a libcurl program does to fetch a list of URLs: one multi handle, `parallel` easy
// handles set up once and given the next URL as each transfer ends, nothing kept but the body.
// The benches measure the engine and the lookups against it.
#include <curl/curl.h>

#include <optional>
#include <string>
#include <vector>

namespace brevink::bench {

inline size_t KeepFloorBody(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// The transfers that failed, or (when `expected` is given) whose body differs from it.
inline int MultiFloorFetch(const std::vector<std::string>& urls, int parallel,
                           const std::optional<std::string>& expected = std::nullopt) {
    struct Slot {
        CURL* easy = nullptr;
        std::string body;
    };
    CURLM* multi = curl_multi_init();
    std::vector<Slot> slots(static_cast<size_t>(parallel));
    size_t next = 0;
    int active = 0;
    int failures = 0;
    auto startNext = [&](Slot& slot) {
        if (next < urls.size()) {
            slot.body.clear();
            curl_easy_setopt(slot.easy, CURLOPT_URL, urls[next++].c_str());
            curl_multi_add_handle(multi, slot.easy);
            ++active;
        }
    };
    for (Slot& slot : slots) {
        slot.easy = curl_easy_init();
        curl_easy_setopt(slot.easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(slot.easy, CURLOPT_PROXY, "");
        curl_easy_setopt(slot.easy, CURLOPT_WRITEFUNCTION, KeepFloorBody);
        curl_easy_setopt(slot.easy, CURLOPT_WRITEDATA, &slot.body);
        curl_easy_setopt(slot.easy, CURLOPT_PRIVATE, &slot);
        startNext(slot);
    }
    while (active > 0) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (const CURLMsg* message = curl_multi_info_read(multi, &left)) {
            Slot* slot = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &slot);
            const bool failed = message->data.result != CURLE_OK ||
                                (expected.has_value() && slot->body != *expected);
            failures += failed ? 1 : 0;
            curl_multi_remove_handle(multi, slot->easy);
            --active;
            startNext(*slot);
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (Slot& slot : slots) {
        curl_easy_cleanup(slot.easy);
    }
    curl_multi_cleanup(multi);
    return failures;
}

}  // namespace brevink::bench
