// One HTTP or HTTPS download through libcurl, for the bundle fetch's worker thread: bounded by
// a connect timeout, a total timeout, a size limit and a number of redirects, and refusing any
// scheme but http and https (redirects included). It blocks its caller, so it never runs on
// the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace engine {

struct FetchLimits {
    double connectTimeout = 10;    // seconds to reach the server
    double totalTimeout = 60;      // seconds for the whole transfer
    uint64_t maxBytes = 16 << 20;  // a larger body is refused
    int maxRedirects = 3;
};

// True for an http:// or https:// URL with a host (and, if any, a port from 1 to 65535) and
// no spaces or control characters.
bool IsHttpUrl(const std::string& url);

// Downloads `url` into *body. `progress` gets the fraction 0..1 received (0 while the length is
// unknown) and may return false to abandon the transfer. False with one line in *error for a
// refused scheme, a network failure, a status other than 200, a timeout or an oversize body.
bool HttpGet(const std::string& url, const FetchLimits& limits,
             const std::function<bool(double)>& progress, std::string* body, std::string* error);

}  // namespace engine
