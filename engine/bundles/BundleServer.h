// A folder of bundles served over HTTP on the loopback interface only, so a player (or a
// test) can watch a panel arrive: GET /NAME answers the folder's NAME.bundle, read afresh for
// each request; any other path, or a name that is not plain letters, digits, '.', '_' and '-',
// is a 404, and so is a NAME.bundle that is no regular file (a FIFO, a link to a device) or
// is larger than kMaxServedBundleBytes. Behind `deadgaze bundle serve DIR [--port P]`.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace engine {

// The largest bundle served: the size that a fetch takes by default.
constexpr size_t kMaxServedBundleBytes = 16 << 20;

class BundleServer {
  public:
    explicit BundleServer(std::string dir);
    ~BundleServer();
    BundleServer(const BundleServer&) = delete;
    BundleServer& operator=(const BundleServer&) = delete;

    // Listens on 127.0.0.1:port (0 picks a free port) on a thread of its own; false with the
    // reason when the port cannot be had.
    bool Start(int port, std::string* error);
    void Stop();
    int port() const { return port_; }
    // Bundle requests answered so far, found or not.
    int requests() const { return requests_.load(); }
    // Called on the server's thread with one line per request.
    void SetLogger(std::function<void(const std::string&)> logger) { logger_ = std::move(logger); }

  private:
    struct Impl;
    std::string dir_;
    std::unique_ptr<Impl> impl_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> requests_{0};
    std::function<void(const std::string&)> logger_;
};

}  // namespace engine
