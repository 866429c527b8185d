// PNG pictures of the emulated text screen, drawn as a monitor shows it (see ScreenRenderer).
#pragma once

#include <string>

#include "app/render/screen_renderer.h"
#include "pc/video/screen_capture.h"

namespace app {

/// Writes the picture of `screen` that `renderer` draws (blinking cells lit) to `path` as a
/// PNG file; false and `*error` on failure.
bool WritePngSnapshot(const ScreenRenderer& renderer, const pc::ScreenImage& screen,
                      const std::string& path, std::string* error);

}  // namespace app
