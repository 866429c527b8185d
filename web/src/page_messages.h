// What the machine's worker tells the page, and the keys it waits for from it: the worker's
// side of the messages between the two.
#pragma once

#include <cstdint>
#include <string>

namespace web {

/// Sends the page a message of `type` ("screen", "bell", "error", "report-json", ...) with a
/// UTF-8 text.
void PostToPage(const char* type, const std::string& text);

/// Sends the page a frame to show: `lit` and, for a screen with blinking cells, `unlit`
/// (else null), each `width` x `height` pixels as the canvas takes them (RGBA bytes).
void PostFrameToPage(const uint32_t* lit, const uint32_t* unlit, int width, int height);

/// Gives the browser the worker's thread until the page sends keys, and returns them as a key
/// script ("m", "<up>", "<lt>"). The machine's whole stack is kept meanwhile (Asyncify).
std::string WaitForKeys();

}  // namespace web
