#include "app/stop_signal.h"

#include <csignal>
#include <cstdlib>
#include <signal.h>
#include <unistd.h>

namespace pondrage {

namespace {

volatile std::sig_atomic_t received_ = 0;
struct sigaction previousTerm_ {};
struct sigaction previousInt_ {};

extern "C" void noteStop(int signal) {
    received_ = signal;
}

} // namespace

StopSignals::StopSignals() {
    struct sigaction action {};
    action.sa_handler = noteStop;
    sigemptyset(&action.sa_mask);
    // Back to the default after the first: a second Ctrl-C does not wait for the run to finish.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    ::sigaction(SIGTERM, &action, &previousTerm_);
    ::sigaction(SIGINT, &action, &previousInt_);
}

StopSignals::~StopSignals() {
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
    ::sigaction(SIGINT, &previousInt_, nullptr);
}

int StopSignals::received() {
    return received_;
}

void StopSignals::clear() {
    received_ = 0;
}

void StopSignals::endProcess(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
    // Only when the signal's default does not end the process.
    std::_Exit(128 + signal);
}

} // namespace pondrage
