// The signal notice. A signal handler can reach no object, so what it needs (the handlers it
// found, its line) lives at file scope, set only while no handler of ours is installed.
#include "app/report/signal_notice.h"

#include <signal.h>
#include <unistd.h>

#include <array>

#include "app/write_all.h"

namespace app {
namespace {

constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr char kNotice[] = "dirsurvey: no report written: the run was ended by a signal\n";

struct sigaction previous[NSIG];
bool watched[NSIG];
volatile sig_atomic_t report_written = 0;

bool Pending(int signal_number) {
  sigset_t set;
  return sigpending(&set) == 0 && sigismember(&set, signal_number) == 1;
}

void OnEndingSignal(int signal_number, siginfo_t* info, void* context) {
  const struct sigaction& before = previous[signal_number];
  if (before.sa_flags & SA_SIGINFO) {
    before.sa_sigaction(signal_number, info, context);
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(signal_number);
  } else {
    // The default: end the process as the signal does, once this handler returns.
    signal(signal_number, SIG_DFL);
    raise(signal_number);
  }
  // A handler that re-raised its signal ends the process; one that took it in hand (a display
  // that ends the run as Ctrl-C does) leaves the run to end in its own way.
  if (Pending(signal_number) && report_written == 0) {
    WriteAll(STDERR_FILENO, kNotice, sizeof kNotice - 1);
  }
}

}  // namespace

void WatchEndingSignals() {
  for (int signal_number : kEndingSignals) {
    if (watched[signal_number]) continue;
    struct sigaction found {};
    if (sigaction(signal_number, nullptr, &found) != 0 || found.sa_handler == SIG_IGN) continue;
    previous[signal_number] = found;
    struct sigaction ours {};
    ours.sa_sigaction = OnEndingSignal;
    ours.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&ours.sa_mask);
    watched[signal_number] = sigaction(signal_number, &ours, nullptr) == 0;
  }
}

void NoteReportWritten() {
  report_written = 1;
}

void StopWatchingEndingSignals() {
  for (int signal_number : kEndingSignals) {
    if (!watched[signal_number]) continue;
    sigaction(signal_number, &previous[signal_number], nullptr);
    watched[signal_number] = false;
  }
}

}  // namespace app
