/*
 * Chooses where the log file goes and points the log at the console and that file, console first,
 * so that a failure with the file can still be reported there.
 */
#include "app/LogSetup.h"

#include <cstdlib>
#include <filesystem>

#include "engine/core/Log.h"

namespace app {

namespace fs = std::filesystem;

std::string DefaultLogFile() {
    fs::path state;
    // A variable that is unset or empty is passed over, and so is a relative XDG path, which would
    // depend on the working folder.
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        state = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        state = fs::path(home) / ".local" / "state";
    else
        return "";
    return (state / "deadgaze" / "deadgaze.log").string();
}

bool SetUpLog(engine::Log& log, std::FILE* console, bool verbose, const std::string& file,
              std::string* problem) {
    log.SetCapture(false);
    log.SetEcho(console, verbose ? engine::LogLevel::Game : engine::LogLevel::Message);
    std::string path = file.empty() ? DefaultLogFile() : file;
    if (path.empty()) return true;  // nowhere to keep it: the console is all there is
    if (file.empty()) {
        // An error in ec is not looked at: OpenFile below decides whether the log can be kept.
        std::error_code ec;
        fs::create_directories(fs::path(path).parent_path(), ec);
    }
    std::string why;
    if (log.OpenFile(path, kKeptLogs, &why)) return true;
    const std::string what = "cannot write the log to " + path + ": " + why;
    if (problem)
        *problem = what;
    else
        log.Write("log: " + what);
    return false;
}

}  // namespace app
