// A tiny HTTP server on 127.0.0.1 for the fetch tests, which answers every request the way
// its case asks: a whole body, a status, a body cut short by a close or by a reset, a body
// that trickles slower than any timeout, or a body with no length. It serves one connection
// at a time on its own thread, never waits longer than a few seconds, and counts requests.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace bundlestest {

// Redirect answers 302 to the body as its Location, or to its own URL when the body is empty.
enum class Answer { Whole, Status404, CloseMidBody, ResetMidBody, Trickle, NoLength, Redirect };

class LoopbackServer {
  public:
    LoopbackServer(Answer answer, std::string body) : answer_(answer), body_(std::move(body)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 8);
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }

    int port() const { return port_; }
    int requests() const { return requests_.load(); }
    std::string url(const std::string& path = "moregames") const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
    }

    // A port on 127.0.0.1 with nothing listening on it (just now).
    static int RefusingPort() {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(s);
        return ntohs(a.sin_port);
    }

  private:
    void Serve() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int c = ::accept(listener_, nullptr, nullptr);
            if (c < 0) continue;
            if (ReadRequest(c)) {
                ++requests_;
                Respond(c);
            }
            ::close(c);
        }
    }

    bool ReadRequest(int c) {
        std::string got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (got.find("\r\n\r\n") == std::string::npos) {
            if (stop_ || std::chrono::steady_clock::now() > until) return false;
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buf[1024];
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return false;
            got.append(buf, size_t(n));
        }
        return true;
    }

    void Send(int c, const std::string& s) { ::send(c, s.data(), s.size(), MSG_NOSIGNAL); }

    void Respond(int c) {
        const std::string length = "Content-Length: " + std::to_string(body_.size()) + "\r\n";
        const std::string ok = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
        const std::string half = body_.substr(0, body_.size() / 2);
        switch (answer_) {
            case Answer::Whole:
                Send(c, ok + length + "\r\n" + body_);
                break;
            case Answer::Status404:
                Send(c,
                     "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 9\r\n\r\n"
                     "not found");
                break;
            case Answer::CloseMidBody:
                Send(c, ok + length + "\r\n" + half);
                break;
            case Answer::ResetMidBody: {
                Send(c, ok + length + "\r\n" + half);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                linger l{1, 0};  // closing now sends a reset, not an orderly end
                ::setsockopt(c, SOL_SOCKET, SO_LINGER, &l, sizeof l);
                break;
            }
            case Answer::Trickle: {
                Send(c, ok + length + "\r\n");
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                for (size_t i = 0; i < body_.size() && !stop_; ++i) {
                    if (std::chrono::steady_clock::now() > until) break;
                    Send(c, body_.substr(i, 1));
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                break;
            }
            case Answer::NoLength:
                Send(c, ok + "\r\n" + body_);
                break;
            case Answer::Redirect:
                Send(c,
                     "HTTP/1.1 302 Found\r\nConnection: close\r\nContent-Length: 0\r\n"
                     "Location: " +
                         (body_.empty() ? url() : body_) + "\r\n\r\n");
                break;
        }
    }

    Answer answer_;
    std::string body_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

}  // namespace bundlestest
