// Opening a web or store link in the system's browser or store app. The game only asks; the
// system decides what opens it. Links come from scene data and downloaded panels, so only
// well-formed http and https links are handed on, each as one argument to the opener, never
// through a shell, and never blocking the frame.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/World.h"

namespace engine {

// True for a well-formed http or https link that is safe to hand to the system: the scheme,
// a host of letters, digits, dots and dashes (or a bracketed IPv6 address), an optional
// port, then only printable URL characters, within 2048 characters.
bool IsOpenableLink(std::string_view url);

// Hands a link to the system's browser or store app. Never blocks the frame.
class LinkOpener {
  public:
    virtual ~LinkOpener() = default;
    // Starts opening; false when the system has no way to open links.
    virtual bool Launch(const std::string& url) = 0;
};

// The desktop opener: starts `xdg-open URL` with the link as its one argument, without a
// shell; finished openers are reaped on later calls without waiting.
std::unique_ptr<LinkOpener> MakeSystemLinkOpener();

// For tests: keeps every link it was given.
class RecordingLinkOpener : public LinkOpener {
  public:
    bool Launch(const std::string& url) override {
        launched.push_back(url);
        return true;
    }
    std::vector<std::string> launched;
};

// The world's link service: world.Service<Links>().Open(url).
class Links : public Subsystem {
  public:
    explicit Links(World& world);
    ~Links() override;

    // A refused link is one log line "link refused: <url>" and false. An accepted link goes
    // to the opener; with no opener (headless), or when the opener cannot start, it is
    // logged as "link not opened: <url>" and the game goes on.
    bool Open(std::string_view url);
    void SetOpener(std::unique_ptr<LinkOpener> opener);  // null: log only
    LinkOpener* opener() const { return opener_.get(); }

  private:
    std::unique_ptr<LinkOpener> opener_;
};

}  // namespace engine
