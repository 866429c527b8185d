// The X server going away under the window: Xlib's own handler prints its lines and exits with
// status 1 from deep inside whatever SDL call met the broken connection. Watched, the run ends
// instead as a lost terminal ends it.
#pragma once

struct SDL_Window;

namespace app {

/// Before SDL opens its X connections: a request that the server refuses is passed over
/// quietly, on every connection of the process (it can only have been a part of the window's
/// picture, or SDL's wake-up message to a window just destroyed), and the loss of a connection
/// makes XServerGone() true. SDL keeps the handler it finds and puts it back as it quits, so
/// that a refusal read while it closes its connections is passed over too. Does nothing where
/// libX11 cannot be loaded.
void PrepareForXServer();

/// Takes the loss of the X connection of `window` in hand: Xlib says nothing and returns to
/// its caller. Does nothing for a window that is not on X11, or where the Xlib that SDL loaded
/// cannot return from a lost connection (before libX11 1.7, which added
/// XSetIOErrorExitHandler): there Xlib ends the process as it always has.
void WatchXServer(SDL_Window* window);

/// Whether the X server has gone away since WatchXServer; nothing more can be drawn then.
bool XServerGone();

}  // namespace app
