// Which addresses are fetched at all: one check for the desktop's curl and the browser's fetch.
#include <cstdint>
#include <string>

#include "engine/bundles/HttpGet.h"

namespace engine {

namespace {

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

}  // namespace engine
