// The PNG writer: the screen's picture encoded with libpng.
#include "app/png/png_snapshot.h"

#include <png.h>

namespace app {

bool WritePngSnapshot(const ScreenRenderer& renderer, const pc::ScreenImage& screen,
                      const std::string& path, std::string* error) {
  const Frame frame = renderer.Render(screen);
  if (frame.rgb.empty()) {
    *error = "cannot write " + path + ": the screen image is malformed";
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(frame.width);
  image.height = static_cast<png_uint_32>(frame.height);
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path.c_str(), 0, frame.rgb.data(), 0, nullptr)) {
    *error = "cannot write " + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace app
