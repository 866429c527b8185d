// Reading the picked image through the worker.
#include "picked_file_disk.h"

#include <emscripten.h>

#include <cerrno>

namespace web {
namespace {

// The bytes read into `out`, or -1 when the browser failed the read. Offsets go as a double:
// exact to 2^53, far past any image.
EM_JS(int, ReadPickedImage, (double offset, int size, uint8_t* out), {
  try {
    return self.dirsurveyImage.read(HEAPU8, out, size, offset);
  } catch (error) {
    return -1;
  }
});

}  // namespace

bool PickedFileDisk::Read(uint64_t offset, size_t size, uint8_t* out, pc::DiskError* error) {
  if (offset > size_ || size > size_ - offset) {
    *error = {true, 0, "FileReaderSync"};
    return false;
  }
  const int got = ReadPickedImage(static_cast<double>(offset), static_cast<int>(size), out);
  if (got == static_cast<int>(size)) return true;
  *error = {got >= 0, got >= 0 ? 0 : EIO, "FileReaderSync"};
  return false;
}

}  // namespace web
