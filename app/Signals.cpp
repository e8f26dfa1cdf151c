#include "app/Signals.h"

#include <unistd.h>

#include <csignal>

#include "engine/core/Stop.h"

namespace app {

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void OnStop(int signal) {
    if (stopSignal != 0) _exit(128 + signal);  // asked twice: the first is not being honoured
    stopSignal = signal;
    engine::RequestStop();  // a scene's build or a file's check looks at it too
}

}  // namespace

void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a call that blocks (a write to a full pipe, an open that waits) returns
    // with EINTR on the signal, so the loop comes round to honour it.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int StopSignal() {
    return stopSignal;
}

int ExitStatus(int rc) {
    return stopSignal ? 128 + stopSignal : rc;
}

}  // namespace app
