// The PNG writer: the screen's picture encoded with libpng.
#include "app/png/png_snapshot.h"

#include <png.h>

#include "app/loaded_library.h"

namespace app {
namespace {

// Draws the screen to RGB pixels and passes them to libpng's simplified write API, called through
// a function table that is loaded only once there is a picture to write.
#define DIRSURVEY_PNG_FUNCTIONS(X) \
  X(png_image_free)                \
  X(png_image_write_to_file)

/// libpng's functions, loaded for the first picture.
DIRSURVEY_LIBRARY_TABLE(PngLibrary, DIRSURVEY_PNG_FUNCTIONS, "libpng16.so.16", "libpng16-16",
                        "writing PNG pictures")

}  // namespace

bool WritePngSnapshot(const ScreenRenderer& renderer, const pc::ScreenImage& screen,
                      const std::string& path, std::string* error) {
  const Frame frame = renderer.Render(screen);
  // Render gives an empty frame when the cell count is not rows times columns, so libpng is
  // neither loaded nor handed an image without pixels.
  if (frame.rgb.empty()) {
    *error = "cannot write " + path + ": the screen image is malformed";
    return false;
  }
  if (!LoadLibraryTable<PngLibrary>(error)) return false;
  const PngLibrary& png = LibraryTable<PngLibrary>();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(frame.width);
  image.height = static_cast<png_uint_32>(frame.height);
  image.format = PNG_FORMAT_RGB;
  // A row stride of 0 tells libpng that the rows are packed without padding, as Render lays them
  // out.
  if (!png.png_image_write_to_file(&image, path.c_str(), 0, frame.rgb.data(), 0, nullptr)) {
    *error = "cannot write " + path + ": " + image.message;
    png.png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace app
