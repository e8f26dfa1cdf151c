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
    if (t->body->size() + n > t->maxBytes) {
        t->tooLarge = true;
        return 0;  // curl ends the transfer with a write error
    }
    t->body->append(data, n);
    return n;
}

int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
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

bool StartsWithNoCase(const std::string& s, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i) {
        if (i >= s.size()) return false;
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool IsHttpUrl(const std::string& url) {
    size_t at = 0;
    if (StartsWithNoCase(url, "http://"))
        at = 7;
    else if (StartsWithNoCase(url, "https://"))
        at = 8;
    else
        return false;
    // No spaces or control characters anywhere: curl would take them as part of the name.
    for (char c : url)
        if (uint8_t(c) <= 0x20 || uint8_t(c) == 0x7f) return false;
    // The authority: [user@]host[:port], the host never empty, the port a number 1..65535.
    const size_t end = url.find_first_of("/?#", at);
    std::string authority = url.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (const size_t user = authority.rfind('@'); user != std::string::npos)
        authority.erase(0, user + 1);
    std::string host = authority, port;
    if (!authority.empty() && authority[0] == '[') {  // an IPv6 address in brackets
        const size_t close = authority.find(']');
        if (close == std::string::npos || close == 1) return false;
        host = authority.substr(0, close + 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return false;
            port = authority.substr(close + 2);
            if (port.empty()) return false;
        }
    } else if (const size_t colon = authority.find(':'); colon != std::string::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        if (port.empty()) return false;
    }
    if (host.empty()) return false;
    if (!port.empty()) {
        if (port.size() > 5) return false;
        long n = 0;
        for (char c : port) {
            if (c < '0' || c > '9') return false;
            n = n * 10 + (c - '0');
        }
        if (n < 1 || n > 65535) return false;
    }
    return true;
}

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
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(limits.totalTimeout * 1000));
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBytes));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "deadgaze");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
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
    if (status != 200) return fail("the server answered HTTP " + std::to_string(status));
    if (progress) progress(1.0);
    return true;
}

}  // namespace engine
