// The X connection's loss, through Xlib's I/O error handler and its exit handler. SDL loads
// libX11 itself; the two functions are looked up in the copy it loaded.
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
// What such a request did was the window's picture, and the run goes on without it; the
// server going away shows first as refused requests.
int IgnoreRefusedRequest(Display*, XErrorEvent*) {
  return 0;
}

// Called after the I/O error handler in place of exit(): returning leaves the display marked
// broken, and Xlib's calls on it return at once from then on.
void KeepRunning(Display*, void*) {
  gone = true;
}

}  // namespace

void WatchXServer(SDL_Window* window) {
  const auto get_info =
      reinterpret_cast<decltype(&SDL_GetWindowWMInfo)>(SdlFunction("SDL_GetWindowWMInfo"));
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (get_info == nullptr || get_info(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    return;
  }
  void* xlib = dlopen(kXlibFile, RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return;
  const auto set_error_handler =
      reinterpret_cast<decltype(&XSetErrorHandler)>(dlsym(xlib, "XSetErrorHandler"));
  const auto set_io_handler =
      reinterpret_cast<decltype(&XSetIOErrorHandler)>(dlsym(xlib, "XSetIOErrorHandler"));
  const auto set_exit_handler =
      reinterpret_cast<decltype(&XSetIOErrorExitHandler)>(dlsym(xlib, "XSetIOErrorExitHandler"));
  if (set_error_handler != nullptr && set_io_handler != nullptr && set_exit_handler != nullptr) {
    set_error_handler(IgnoreRefusedRequest);
    set_io_handler(OnConnectionLost);
    set_exit_handler(info.info.x11.display, KeepRunning, nullptr);
  }
  dlclose(xlib);  // SDL's own reference keeps the library loaded
}

bool XServerGone() {
  return gone;
}

}  // namespace app
