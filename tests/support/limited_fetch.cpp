/*
 * Performs one libcurl transfer for a PlainRequest and reports the CURLcode and HTTP status. Body
 * and headers go through one write callback that caps each buffer. LimitedGet wraps it for a plain
 * URL.
 */
#include "support/limited_fetch.h"

#include <curl/curl.h>

namespace brevink::test {
namespace {

struct Sink {
    std::string* text;
    size_t cap;
};

// Write callback for both body and headers. A chunk that would pass the cap is cut to fit, and
// returning 0 instead of the chunk size makes libcurl abandon the transfer. With cap 10, 8 bytes
// kept and a 5-byte chunk, 2 bytes are appended and the transfer ends with CURLE_WRITE_ERROR.
size_t Keep(char* data, size_t size, size_t count, void* target) {
    Sink& sink = *static_cast<Sink*>(target);
    const size_t bytes = size * count;
    if (sink.text->size() + bytes > sink.cap) {
        sink.text->append(data, sink.cap - sink.text->size());
        return 0;  // abandons the transfer
    }
    sink.text->append(data, bytes);
    return bytes;
}

}  // namespace

LimitedReply LimitedFetch(const PlainRequest& request, long timeLimitMs, size_t maxBody) {
    // The function-local static runs curl_global_init once; if that failed, every call reports
    // CURLE_FAILED_INIT.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    LimitedReply reply;
    CURL* curl = initialised ? curl_easy_init() : nullptr;
    if (curl == nullptr) {
        reply.code = CURLE_FAILED_INIT;
        return reply;
    }
    Sink body{&reply.body, maxBody};
    // Headers are capped at 1 MiB, so an endless header stream is abandoned the same way.
    Sink headers{&reply.headers, size_t{1} << 20};
    curl_slist* lines = nullptr;
    for (const std::string& line : request.headers)
        lines = curl_slist_append(lines, line.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, lines);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeLimitMs);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Keep);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, Keep);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &headers);
    if (!request.caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, request.caFile.c_str());
    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
    }
    reply.code = static_cast<int>(curl_easy_perform(curl));
    // Without a status line the response code stays 0.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_slist_free_all(lines);
    curl_easy_cleanup(curl);
    return reply;
}

LimitedReply LimitedGet(const std::string& url, long timeLimitMs, size_t maxBody) {
    PlainRequest request;
    request.url = url;
    return LimitedFetch(request, timeLimitMs, maxBody);
}

}  // namespace brevink::test
