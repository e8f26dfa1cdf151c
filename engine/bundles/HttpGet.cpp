/*
 * Performs one blocking GET with libcurl and reduces its outcome to a body or one error line. A
 * Transfer on the stack is shared with both callbacks: OnData collects the bytes, OnProgress
 * reports and may stop, and each records why it stopped, because curl's result code says only that
 * a callback did. HttpGet therefore looks at those records first, then at curl's code, then at the
 * HTTP status. On failure the body is left empty.
 */
#include "engine/bundles/HttpGet.h"

#include <curl/curl.h>

#include <mutex>

namespace engine {

namespace {

struct Transfer {
    std::string* body;
    uint64_t maxBytes;
    bool tooLarge = false;
    bool abandoned = false;
    const std::function<bool(double)>* progress;
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Tested before appending, so the body never exceeds the limit even when the server declared
    // no length: with a limit of 100 and 90 held, 10 more bytes fit and 11 end the transfer.
    if (t->body->size() + n > t->maxBytes) {
        t->tooLarge = true;
        return 0;  // curl ends the transfer with a write error
    }
    t->body->append(data, n);
    return n;
}

int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    // The total is 0 until the length is known; a declared length over the limit stops the
    // transfer early.
    if (total > 0 && uint64_t(total) > t->maxBytes) {
        t->tooLarge = true;
        return 1;
    }
    const double fraction = total > 0 ? double(now) / double(total) : 0.0;
    if (*t->progress && !(*t->progress)(fraction > 1 ? 1 : fraction)) {
        t->abandoned = true;
        return 1;
    }
    return 0;
}

}  // namespace

bool HttpGet(const std::string& url, const FetchLimits& limits,
             const std::function<bool(double)>& progress, std::string* body, std::string* error) {
    body->clear();
    if (!IsHttpUrl(url)) {
        *error = "only http and https URLs are fetched";
        return false;
    }
    static std::once_flag init;
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    if (!curl) {
        *error = "libcurl cannot start a transfer";
        return false;
    }
    Transfer t{body, limits.maxBytes, false, false, &progress};
    char curlError[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, long(limits.maxRedirects));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(limits.connectTimeout * 1000));
    // Fractions of a millisecond are cut off, and curl reads 0 here as no time limit at all.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(limits.totalTimeout * 1000));
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBytes));
    // Keeps curl from using signals for its timeouts, which is needed off the main thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "deadgaze");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    // Without this curl never calls OnProgress.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    // Must be read before the cleanup frees the handle; it stays 0 when no response came.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);

    auto fail = [&](std::string what) {
        body->clear();
        *error = std::move(what);
        return false;
    };
    if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        return fail("larger than the limit of " + std::to_string(limits.maxBytes) + " bytes");
    if (t.abandoned) return fail("the download was abandoned");
    if (rc == CURLE_OPERATION_TIMEDOUT)
        return fail("timed out (" + std::string(curlError[0] ? curlError : "no detail") + ")");
    if (rc != CURLE_OK)
        return fail(std::string(curl_easy_strerror(rc)) +
                    (curlError[0] ? std::string(" (") + curlError + ")" : std::string()));
    // An answer such as 404 is still CURLE_OK to curl, so the status needs its own test.
    if (status != 200) return fail("the server answered HTTP " + std::to_string(status));
    if (progress) progress(1.0);
    return true;
}

}  // namespace engine
