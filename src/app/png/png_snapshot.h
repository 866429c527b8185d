// PNG pictures of the emulated text screen, drawn as a monitor shows it (see ScreenRenderer)
// with the console fonts that Debian's console-setup-linux installs.
#pragma once

#include <memory>
#include <string>

#include "app/render/phosphor.h"
#include "app/render/screen_renderer.h"
#include "pc/video/screen_capture.h"

namespace app {

/// Writes pictures of text screens as PNG files.
class PngSnapshot {
 public:
  /// Loads the fonts; null and a one-line `*error` naming the package to install when one is
  /// missing or unusable. Monochrome screens are drawn in `phosphor`.
  static std::unique_ptr<PngSnapshot> Load(std::string* error,
                                           Phosphor phosphor = Phosphor::kWhite);

  /// What draws the pictures; blinking cells are drawn lit in them.
  const ScreenRenderer& renderer() const { return *renderer_; }

  /// Writes the picture of `screen` to `path` as a PNG file; false and `*error` on failure.
  bool Write(const pc::ScreenImage& screen, const std::string& path, std::string* error) const;

 private:
  explicit PngSnapshot(std::unique_ptr<ScreenRenderer> renderer) : renderer_(std::move(renderer)) {}

  std::unique_ptr<ScreenRenderer> renderer_;
};

}  // namespace app
