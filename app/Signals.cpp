/*
 * Turns SIGINT and SIGTERM into one flag for the loops to poll.
 */
#include "app/Signals.h"

#include <unistd.h>

#include <csignal>

namespace app {

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void OnStop(int signal) {
    // _exit runs no atexit handlers and flushes no streams, so a handler may call it.
    if (stopSignal != 0) _exit(128 + signal);  // asked twice: the first is not being honoured
    stopSignal = signal;
}

}  // namespace

void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    // Lets interrupted system calls resume where they can, rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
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
