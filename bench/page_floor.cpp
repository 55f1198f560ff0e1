// The floor of the page phase: the same platform replies fetched one after the other with one
// reused libcurl handle and parsed with simdjson into URL/anchor pairs, nothing else (no table,
// no code-page conversion, no view). Prints the time from the first request to the last pair.
//
//   build/bench/page_floor [links]
#include <curl/curl.h>
#include <simdjson.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/inbound_links.h"
#include "support/sandbox_process.h"

using namespace brevink;

namespace {

size_t Collect(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

struct Floor {
    CURL* curl = curl_easy_init();
    std::string body;
    simdjson::dom::parser parser;
    std::vector<std::pair<std::string, std::string>> links;

    ~Floor() { curl_easy_cleanup(curl); }

    // Fetches one page; false when it holds no page `page` (the platform's end of the list).
    bool Page(const std::string& url, const std::string& cookie, int page, long long& count) {
        body.clear();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, 0L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
        curl_easy_setopt(curl, CURLOPT_COOKIE, cookie.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        if (curl_easy_perform(curl) != CURLE_OK) {
            return false;
        }
        simdjson::dom::element root;
        if (parser.parse(body).get(root) != simdjson::SUCCESS) {
            return false;
        }
        simdjson::dom::element data = root["data"];
        if (page == 1) {
            std::string_view text;
            if (data["count"].get(text) == simdjson::SUCCESS) {
                count = std::atoll(std::string(text).c_str());
            }
        }
        int64_t number = 0;
        if (data["page"].get(number) != simdjson::SUCCESS || number != page) {
            return false;
        }
        for (simdjson::dom::element item : data["list"].get_array()) {
            std::string_view url;
            std::string_view anchor;
            if (item["outer_url"].get(url) == simdjson::SUCCESS &&
                item["anchor"].get(anchor) == simdjson::SUCCESS) {
                links.emplace_back(url, anchor);
            }
        }
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int wanted = argc > 1 ? std::atoi(argv[1]) : 100000;
    test::SandboxOptions options;
    options.links = wanted;
    options.pageHosts = 50;
    test::SandboxProcess sandbox(options);
    if (!sandbox.Started()) {
        std::fprintf(stderr, "the sandbox did not start\n");
        return 1;
    }
    const std::string cookie = sandbox.SessionCookie();
    const std::string site = "www.example-a.com";
    curl_global_init(CURL_GLOBAL_ALL);
    Floor floor;
    const auto start = std::chrono::steady_clock::now();
    long long count = 1;
    for (int page = 1; page <= (count + 99) / 100; ++page) {
        if (!floor.Page(InboundDetailUrl(sandbox.Endpoints(), site, page), cookie, page, count)) {
            break;
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("floor %.3f s %zu links\n", took.count(), floor.links.size());
    curl_global_cleanup();
    return 0;
}
