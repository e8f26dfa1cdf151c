// Stopping on SIGINT and SIGTERM. The handlers only note the signal; every mode's loop looks
// at StopSignal() once a frame (or once a file) and ends the way it ends anyway: the log
// written, the settings store closed. The exit status is then 128 + the signal (130, 143).
// A second signal while the first is being honoured ends the process at once. The engine
// hears of the stop too (engine::StopRequested), so a scene's build or a big file's check that
// holds the loop up ends early.
#pragma once

namespace app {

// Installs the handlers. (The engine's window never installs handlers of its own, which would
// turn the signals into quit events that a headless loop never reads.)
void InstallStopSignals();
// The signal that asked the program to stop, or 0.
int StopSignal();
// 128 + StopSignal(), or `rc` when no signal came.
int ExitStatus(int rc);

}  // namespace app
