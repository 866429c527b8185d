// Reading PNG files with libpng's simplified interface.
#include "support/picture.h"

#include <png.h>

namespace testing_support {

// Decodes a PNG into tightly packed RGB bytes through libpng's begin and finish calls. The picture
// is filled only after both succeed, so a failure returns it empty.
Picture ReadPng(const std::string& path, std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture picture;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    if (error != nullptr) *error = path + ": " + image.message;
    return picture;
  }
  image.format = PNG_FORMAT_RGB;
  // The size depends on the format, which must be set first: 10 by 4 pixels take 120 bytes.
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    if (error != nullptr) *error = path + ": " + image.message;
    png_image_free(&image);
    return picture;
  }
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb = std::move(rgb);
  return picture;
}

}  // namespace testing_support
