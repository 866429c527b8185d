// The X connection's refusals and its loss, through Xlib's error handlers and its exit
// handler, looked up in the libX11 that SDL uses (the same file, loaded once).
#include "app/window/x_server_watch.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>

#include "app/window/sdl_library.h"

namespace app {
namespace {

constexpr char kXlibFile[] = "libX11.so.6";

std::atomic<bool> gone{false};

// Xlib's I/O error handler: called once the connection has failed. Quiet: the run says what
// happened in its own way.
int OnConnectionLost(Display*) {
  gone = true;
  return 0;
}

// Xlib's handler of a request the server refused: the default prints several lines and exits.
// What such a request did was the window's picture or a wake-up message, and the run goes on
// without it; the server going away shows first as refused requests.
int IgnoreRefusedRequest(Display*, XErrorEvent*) {
  return 0;
}

// Called after the I/O error handler in place of exit(): returning leaves the display marked
// broken, and Xlib's calls on it return at once from then on.
void KeepRunning(Display*, void*) {
  gone = true;
}

// libX11, loaded for the rest of the process: the handlers set in it must outlast SDL's own
// reference, which SDL drops as it quits.
void* Xlib() {
  static void* const kLoaded = dlopen(kXlibFile, RTLD_NOW);
  return kLoaded;
}

}  // namespace

void PrepareForXServer() {
  void* xlib = Xlib();
  if (xlib == nullptr) return;
  const auto set_error_handler =
      reinterpret_cast<decltype(&XSetErrorHandler)>(dlsym(xlib, "XSetErrorHandler"));
  const auto set_io_handler =
      reinterpret_cast<decltype(&XSetIOErrorHandler)>(dlsym(xlib, "XSetIOErrorHandler"));
  if (set_error_handler == nullptr || set_io_handler == nullptr) return;
  set_error_handler(IgnoreRefusedRequest);
  set_io_handler(OnConnectionLost);
}

void WatchXServer(SDL_Window* window) {
  const auto get_info =
      reinterpret_cast<decltype(&SDL_GetWindowWMInfo)>(SdlFunction("SDL_GetWindowWMInfo"));
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (get_info == nullptr || get_info(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11 || Xlib() == nullptr) {
    return;
  }
  const auto set_exit_handler =
      reinterpret_cast<decltype(&XSetIOErrorExitHandler)>(dlsym(Xlib(), "XSetIOErrorExitHandler"));
  if (set_exit_handler != nullptr) set_exit_handler(info.info.x11.display, KeepRunning, nullptr);
}

bool XServerGone() {
  return gone;
}

}  // namespace app
