#include "engine/store/SettingsStore.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/store/SqliteSettings.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string HomeDir() {
    std::string home = Env("HOME");
    if (!home.empty()) return home;
    // No HOME (a service or a bare environment): ask the user database.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? size_t(size) : 16384, '\0');
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    return "";
}

std::string UtcStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &utc);
    return text;
}

// Moves the bad file (and any journal SQLite left beside it, which would otherwise be played
// back into the fresh store) to a name no earlier move used. Returns the new name, or "".
std::string MoveAside(const fs::path& file, std::string& why) {
    std::string base = file.string() + ".corrupt-" + UtcStamp();
    std::string aside = base;
    std::error_code ec;
    for (int n = 1; fs::exists(aside, ec) || fs::exists(aside + "-journal", ec); ++n)
        aside = base + "-" + std::to_string(n);
    fs::rename(file, aside, ec);
    if (ec) {
        why = ec.message();
        return "";
    }
    for (const char* side : {"-journal", "-wal", "-shm"}) {
        fs::path extra = file.string() + side;
        if (fs::exists(extra, ec)) fs::rename(extra, aside + side, ec);
    }
    return aside;
}

std::unique_ptr<Settings> InMemory(Log& log, const std::string& line) {
    log.Write("settings store: " + line + "; settings last only this run");
    return std::make_unique<MemorySettings>();
}

}  // namespace

std::string DefaultDataDir() {
    std::string dir = Env("DEADGAZE_DATA_DIR");
    if (!dir.empty()) return dir;
    // The XDG rules say a relative XDG_DATA_HOME is to be ignored.
    std::string xdg = Env("XDG_DATA_HOME");
    if (!xdg.empty() && xdg.front() == '/') return (fs::path(xdg) / "deadgaze/").string();
    std::string home = HomeDir();
    if (home.empty()) return "";
    return (fs::path(home) / ".local/share/deadgaze/").string();
}

std::unique_ptr<Settings> OpenSettingsStore(const std::string& dir, Log& log) {
    if (dir.empty()) return InMemory(log, "no data folder (no home folder found)");
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        return InMemory(log, "cannot create the data folder " + dir + " (" + ec.message() + ")");
    fs::path file = fs::path(dir) / kSettingsFileName;

    // A FIFO or a device in the store's place is never opened (a FIFO would block) and, like
    // a folder there, never moved: it is not ours.
    if (fs::exists(file, ec) && !fs::is_directory(file, ec) && !fs::is_regular_file(file, ec))
        return InMemory(log, file.string() + " is not a regular file");
    auto opened = SqliteSettings::Open(file.string(), log);
    if (opened.fault == SqliteSettings::Fault::CannotWrite) {
        // A store that can be read but not written still holds the player's settings.
        if (fs::is_regular_file(file, ec)) {
            auto readOnly = SqliteSettings::OpenReadOnly(file.string(), log);
            if (readOnly.store) {
                log.Write("settings store: cannot write " + file.string() + " (" + opened.reason +
                          "); read its settings, changes last only this run");
                return std::move(readOnly.store);
            }
        }
        return InMemory(log,
                        "cannot open " + file.string() + " for writing (" + opened.reason + ")");
    }
    if (opened.fault == SqliteSettings::Fault::NotADatabase) {
        std::string why;
        std::string aside = MoveAside(file, why);
        if (aside.empty())
            return InMemory(log, file.string() + " is not a usable database (" + opened.reason +
                                     ") and cannot be moved aside (" + why + ")");
        auto fresh = SqliteSettings::Open(file.string(), log);
        if (!fresh.store)
            return InMemory(log, file.string() + " is not a usable database (" + opened.reason +
                                     "); moved it to " + aside +
                                     " but cannot start a fresh store (" + fresh.reason + ")");
        log.Write("settings store: " + file.string() + " is not a usable database (" +
                  opened.reason + "); moved it to " + aside + " and started a fresh store");
        return std::move(fresh.store);
    }
    return std::move(opened.store);
}

}  // namespace engine
