// Where the game keeps its settings between runs, and the one call that opens them. A bad
// file or an unwritable folder never stops the game: it costs one log line and the game
// runs on (afresh, or in memory for this run).
#pragma once

#include <memory>
#include <string>

#include "engine/core/Settings.h"

namespace engine {

class Log;

// $DEADGAZE_DATA_DIR if set, else $XDG_DATA_HOME/deadgaze/ (when absolute), else
// ~/.local/share/deadgaze/. Empty when no home folder can be found.
std::string DefaultDataDir();

// The store file's name inside the data folder.
inline constexpr const char* kSettingsFileName = "settings.db";

// Opens DIR/settings.db, creating DIR as needed. A file that is corrupt or not a database
// is moved aside as settings.db.corrupt-YYYYMMDDTHHMMSS (UTC) and a fresh store is made; a
// store that cannot be opened for writing gives a MemorySettings. Either way one line goes
// to `log`, which must outlive the store (the world's own log does).
std::unique_ptr<Settings> OpenSettingsStore(const std::string& dir, Log& log);

}  // namespace engine
