/*
 * Serves a folder's bundles over HTTP on the loopback address. Start binds on the caller's thread,
 * so a failure or the chosen port is known when it returns, and then leaves the blocking accept
 * loop to thread_. Requests are answered on the server library's threads, where the handler reads
 * the file anew each time and calls logger_. Stop undoes it all and runs before a restart and in
 * the destructor.
 */
#include "engine/bundles/BundleServer.h"

#include <httplib.h>

#include <filesystem>

#include "engine/core/Files.h"

namespace engine {

namespace fs = std::filesystem;

struct BundleServer::Impl {
    httplib::Server server;
};

namespace {

// Slashes and a leading dot are refused, so ".." and hidden names do not reach the path.
bool IsPlainName(const std::string& name) {
    if (name.empty() || name.size() > 128 || name[0] == '.') return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-'))
            return false;
    return true;
}

}  // namespace

BundleServer::BundleServer(std::string dir) : dir_(std::move(dir)) {}

BundleServer::~BundleServer() {
    Stop();
}

bool BundleServer::Start(int port, std::string* error) {
    Stop();
    impl_ = std::make_unique<Impl>();
    impl_->server.set_keep_alive_max_count(1);  // one request a connection: Stop is prompt
    impl_->server.Get(R"(/([^/]*))", [this](const httplib::Request& req, httplib::Response& res) {
        ++requests_;
        const std::string name = req.matches[1];
        // A regular file within the limit only: a FIFO or a link to a device named like a
        // bundle is refused at once, so no request can hold a handler or exhaust memory.
        std::string body, why = "no such bundle";
        if (IsPlainName(name) &&
            ReadRegularFile((fs::path(dir_) / (name + ".bundle")).string(), kMaxServedBundleBytes,
                            &body, &why) == FileRead::Ok &&
            !body.empty()) {
            res.status = 200;
            res.set_content(body, "application/octet-stream");
        } else {
            res.status = 404;
            res.set_content("no such bundle\n", "text/plain");
        }
        if (logger_)
            logger_("GET " + req.path + " " + std::to_string(res.status) + " " +
                    std::to_string(res.body.size()) + " bytes" +
                    (res.status == 200 ? "" : " (" + why + ")"));
    });
    // Port 0 asks the system for a free port: bind_to_any_port returns its number, or a negative
    // one on failure.
    const bool bound = port == 0 ? (port_ = impl_->server.bind_to_any_port("127.0.0.1")) > 0
                                 : impl_->server.bind_to_port("127.0.0.1", port);
    if (!bound) {
        *error = "cannot listen on 127.0.0.1:" + std::to_string(port);
        impl_.reset();
        return false;
    }
    if (port != 0) port_ = port;
    thread_ = std::thread([this] { impl_->server.listen_after_bind(); });
    return true;
}

void BundleServer::Stop() {
    // stop makes listen_after_bind return, so the join ends; only then may impl_ go, as the thread
    // still uses it. Without a running server these steps do nothing.
    if (impl_) impl_->server.stop();
    if (thread_.joinable()) thread_.join();
    impl_.reset();
}

}  // namespace engine
