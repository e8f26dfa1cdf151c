#include "engine/links/Links.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <cerrno>
#include <cstring>

#if !defined(__EMSCRIPTEN__)
extern char** environ;
#endif

namespace engine {

namespace {

constexpr size_t kMaxLinkLength = 2048;

bool IsAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Characters a URL may carry after its host, unescaped (RFC 3986's unreserved, reserved and
// the percent sign, which must start an escape).
bool IsUrlChar(char c) {
    if (IsAsciiAlnum(c)) return true;
    // strchr also matches the terminator of its string, so a zero byte needs its own test.
    return std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr && c != '\0';
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// host = name | "[" ipv6 "]"; name = labels of letters, digits and dashes between dots.
bool IsHost(std::string_view host) {
    if (host.empty()) return false;
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return false;
        for (char c : host.substr(1, host.size() - 2))
            if (!IsHexDigit(c) && c != ':' && c != '.') return false;
        return true;
    }
    size_t label = 0;
    for (size_t i = 0; i < host.size(); ++i) {
        char c = host[i];
        if (c == '.') {
            // An empty label, or one ending in a dash, is refused: "a..b" and "a-.b" both stop
            // here. At a leading dot the label is empty, so host[i - 1] is not read.
            if (label == 0 || host[i - 1] == '-') return false;
            label = 0;
            continue;
        }
        if (!IsAsciiAlnum(c) && c != '-') return false;
        if (c == '-' && label == 0) return false;
        if (++label > 63) return false;
    }
    // No dot follows the last label to have it checked, so the same two tests run here; "example."
    // fails with a label of 0.
    return label > 0 && host.back() != '-';
}

bool IsPort(std::string_view port) {
    if (port.empty() || port.size() > 5) return false;
    unsigned value = 0;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + unsigned(c - '0');
    }
    return value > 0 && value <= 65535;
}

#if defined(__EMSCRIPTEN__)

// In a browser the page opens the link in a new tab, with no way back to the game's page.
// The link reaches JavaScript as a string argument, never as code.
class SystemLinkOpener : public LinkOpener {
  public:
    bool Launch(const std::string& url) override {
        if (!IsOpenableLink(url)) return false;
        // With "noopener" window.open answers null even when the tab opens: no answer to read.
        return MAIN_THREAD_EM_ASM_INT(
                   {
                       var url = UTF8ToString($0);
                       var lower = url.toLowerCase();
                       if (lower.indexOf("http://") != 0 && lower.indexOf("https://") != 0)
                           return 0;
                       window.open(url, "_blank", "noopener,noreferrer");
                       return 1;
                   },
                   url.c_str()) != 0;
    }
};

#else

class SystemLinkOpener : public LinkOpener {
  public:
    ~SystemLinkOpener() override { Reap(); }

    bool Launch(const std::string& url) override {
        Reap();
        // The link is one argument: the opener never sees it through a shell.
        char program[] = "xdg-open";
        std::string link = url;
        char* argv[] = {program, link.data(), nullptr};
        pid_t pid = 0;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child gets an empty standard input instead of sharing the game's.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        int err = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (err != 0) return false;
        children_.push_back(pid);
        return true;
    }

  private:
    // Collects openers that have finished, without waiting for the others.
    void Reap() {
        for (size_t i = 0; i < children_.size();) {
            int status = 0;
            pid_t done = waitpid(children_[i], &status, WNOHANG);
            // waitpid gives 0 for a child still running; ECHILD means there is no such child left
            // to collect. A dropped id is replaced by the last one, so i stays put to check that
            // one too.
            if (done == children_[i] || (done < 0 && errno == ECHILD)) {
                children_[i] = children_.back();
                children_.pop_back();
            } else {
                ++i;
            }
        }
    }

    std::vector<pid_t> children_;
};

#endif

}  // namespace

bool IsOpenableLink(std::string_view url) {
    if (url.size() > kMaxLinkLength) return false;
    size_t schemeLength = 0;
    if (StartsWithNoCase(url, "https://"))
        schemeLength = 8;
    else if (StartsWithNoCase(url, "http://"))
        schemeLength = 7;
    else
        return false;
    std::string_view rest = url.substr(schemeLength);
    size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view tail =
        authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);
    // No user part: "http://good.example@evil.example" reads as one site and opens another.
    if (authority.find('@') != std::string_view::npos) return false;
    std::string_view host = authority;
    // In "[::1]" the last colon has a ']' after it and belongs to the address; in "[::1]:8080" it
    // has none and starts the port.
    size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
        host = authority.substr(0, colon);
        if (!IsPort(authority.substr(colon + 1))) return false;
    }
    if (!IsHost(host)) return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        char c = tail[i];
        if (!IsUrlChar(c)) return false;
        // An escape needs two hex digits within the tail: for "/%4", i + 2 is 3, the tail's size,
        // so it is refused before any digit is read.
        if (c == '%' &&
            (i + 2 >= tail.size() || !IsHexDigit(tail[i + 1]) || !IsHexDigit(tail[i + 2])))
            return false;
    }
    return true;
}

std::unique_ptr<LinkOpener> MakeSystemLinkOpener() {
    return std::make_unique<SystemLinkOpener>();
}

Links::Links(World& world) : Subsystem(world) {}
Links::~Links() = default;

bool Links::Open(std::string_view url) {
    if (!IsOpenableLink(url)) {
        world().log().Write("link refused: " + std::string(url));
        return false;
    }
    std::string link(url);
    if (!opener_ || !opener_->Launch(link)) {
        world().log().Write("link not opened: " + link);
        return false;
    }
    return true;
}

void Links::SetOpener(std::unique_ptr<LinkOpener> opener) {
    opener_ = std::move(opener);
}

}  // namespace engine
