// A library for LD_PRELOAD that watches signal handlers: every handler installed through
// signal() or sigaction() runs inside a wrapper, and a call into the terminal library (which
// is not async-signal-safe) made while a handler runs is written to the file that
// SIGNAL_SAFETY_LOG names, as is each signal handled. Tests read that file.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kSignals = 65;
void (*installed[kSignals])(int) = {};
void (*installed_info[kSignals])(int, siginfo_t*, void*) = {};
thread_local int in_handler = 0;

void Log(const char* text) {
  const char* path = std::getenv("SIGNAL_SAFETY_LOG");
  if (path == nullptr) return;
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  ssize_t ignored = write(fd, text, std::strlen(text));
  (void)ignored;
  close(fd);
}

void LogSignal(int signal_number) {
  char text[32];
  std::snprintf(text, sizeof text, "signal %d\n", signal_number);  // only digits and text
  Log(text);
}

void Wrapper(int signal_number) {
  ++in_handler;
  LogSignal(signal_number);
  if (signal_number > 0 && signal_number < kSignals && installed[signal_number] != nullptr) {
    installed[signal_number](signal_number);
  }
  --in_handler;
}

void InfoWrapper(int signal_number, siginfo_t* info, void* context) {
  ++in_handler;
  LogSignal(signal_number);
  if (signal_number > 0 && signal_number < kSignals && installed_info[signal_number] != nullptr) {
    installed_info[signal_number](signal_number, info, context);
  }
  --in_handler;
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool IsHandler(void (*handler)(int)) {
  return handler != SIG_DFL && handler != SIG_IGN && handler != SIG_ERR;
}

}  // namespace

extern "C" {

int sigaction(int signal_number, const struct sigaction* action, struct sigaction* old) {
  static auto real = Next<int (*)(int, const struct sigaction*, struct sigaction*)>("sigaction");
  if (action == nullptr || signal_number <= 0 || signal_number >= kSignals) {
    return real(signal_number, action, old);
  }
  struct sigaction wrapped = *action;
  if (action->sa_flags & SA_SIGINFO) {
    installed_info[signal_number] = action->sa_sigaction;
    wrapped.sa_sigaction = InfoWrapper;
  } else if (IsHandler(action->sa_handler)) {
    installed[signal_number] = action->sa_handler;
    wrapped.sa_handler = Wrapper;
  }
  return real(signal_number, &wrapped, old);
}

sighandler_t signal(int signal_number, sighandler_t handler) {
  static auto real = Next<sighandler_t (*)(int, sighandler_t)>("signal");
  if (signal_number <= 0 || signal_number >= kSignals || !IsHandler(handler)) {
    return real(signal_number, handler);
  }
  installed[signal_number] = handler;
  return real(signal_number, Wrapper);
}

// The terminal library's entry points that write to the terminal or change its modes.
#define WATCH(name, signature, arguments)                        \
  int name signature {                                           \
    static auto real = Next<int(*) signature>(#name);            \
    if (in_handler > 0) Log(#name " inside a signal handler\n"); \
    return real arguments;                                       \
  }

WATCH(endwin, (void), ())
WATCH(doupdate, (void), ())
WATCH(wrefresh, (void* window), (window))
WATCH(wnoutrefresh, (void* window), (window))
WATCH(reset_shell_mode, (void), ())
WATCH(putp, (const char* text), (text))

}  // extern "C"
