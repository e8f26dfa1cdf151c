// The log of a run of the program: every line to a log file (the one given with --log, else
// deadgaze.log in the user's state folder, the last few runs kept beside it), and to the
// console only the program's messages and the faults, unless verbose asks for the game's own
// lines too.
#pragma once

#include <cstdio>
#include <string>

namespace engine {
class Log;
}

namespace app {

// Runs of the log kept besides the current one: deadgaze.log.1 (the last) .. .4.
constexpr int kKeptLogs = 4;

// $XDG_STATE_HOME/deadgaze/deadgaze.log, else ~/.local/state/deadgaze/deadgaze.log; empty
// when neither folder is known.
std::string DefaultLogFile();

// Sets the log up: no capture, the console, the file (`file`, else the default one, whose
// folder is made). False when the file cannot be written (or is no regular file: it is then
// left as it is); the console still works then. The reason goes to `problem` when given, else
// one line on the console says so.
bool SetUpLog(engine::Log& log, std::FILE* console, bool verbose, const std::string& file,
              std::string* problem = nullptr);

}  // namespace app
