// Reading the console fonts: gzip or plain files through zlib, the renderer's fonts from the
// installed ones, and messages that name the package to install.
#include "app/font_files.h"

#include <sys/stat.h>
#include <zlib.h>

#include "app/loaded_library.h"

namespace app {
namespace {

// Finds a console font for each cell height, reads it through a zlib loaded at run time and turns
// it into glyphs for the renderer. LoadScreenRenderer asks LoadCellFont for one height at a time;
// that picks a path, has ReadFontFile unpack it and gives the bytes to CellFont::FromPsf. A
// failure travels up as one line of text. LoadLibraryTable must have returned true before the zlib
// table is used.
#define DIRSURVEY_ZLIB_FUNCTIONS(X) \
  X(gzclose_r)                      \
  X(gzerror)                        \
  X(gzopen)                         \
  X(gzread)

/// zlib's functions, loaded for the first font.
DIRSURVEY_LIBRARY_TABLE(ZlibLibrary, DIRSURVEY_ZLIB_FUNCTIONS, "libz.so.1", "zlib1g",
                        "reading the console fonts")

constexpr char kFontPackage[] = "console-setup-linux";
// No console font comes near this; a bigger file is not one.
constexpr size_t kMaxFileSize = 4 << 20;

// True for a directory too, so a path that passes can still fail to be read.
bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

}  // namespace

bool ReadFontFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* reason) {
  if (!LoadLibraryTable<ZlibLibrary>(reason)) return false;
  const ZlibLibrary& zlib = LibraryTable<ZlibLibrary>();
  // zlib hands uncompressed data through unchanged, so plain files need no branch of their own.
  gzFile file = zlib.gzopen(path.c_str(), "rb");
  if (file == nullptr) {
    *reason = "cannot open the file";
    return false;
  }
  std::vector<uint8_t>& data = *bytes;
  data.clear();
  uint8_t buffer[16384];
  int got;
  while ((got = zlib.gzread(file, buffer, sizeof buffer)) > 0) {
    data.insert(data.end(), buffer, buffer + got);
    // Stops at most one buffer past the limit, so a small file that unpacks to a huge one cannot
    // fill memory.
    if (data.size() > kMaxFileSize) break;
  }
  int status;
  // The message belongs to the open file, so it is copied into a string before gzclose_r frees it.
  const char* message = zlib.gzerror(file, &status);
  std::string failure = got < 0 || status != Z_OK ? message : "";
  int closed = zlib.gzclose_r(file);
  if (failure.empty() && closed != Z_OK) failure = "the compressed data ends early";
  if (!failure.empty()) {
    *reason = "cannot read the file: " + failure;
    return false;
  }
  if (data.size() > kMaxFileSize) {
    *reason = "the file is too large for a console font";
    return false;
  }
  return true;
}

std::vector<std::string> CellFontPaths(int height) {
  const std::string base = "/usr/share/consolefonts/Uni2-VGA" + std::to_string(height) + ".psf";
  return {base + ".gz", base};
}

std::optional<CellFont> LoadCellFont(int height, std::string* error, const std::string& font_path) {
  std::string path = font_path;
  if (path.empty()) {
    for (const std::string& candidate : CellFontPaths(height)) {
      if (FileExists(candidate)) {
        path = candidate;
        break;
      }
    }
    if (path.empty()) {
      *error = "the console font " + CellFontPaths(height).front() +
               " is missing; install the package " + kFontPackage;
      return std::nullopt;
    }
  }
  std::string reason;
  // Checked ahead of ReadFontFile so that a missing zlib is reported with its own package, not the
  // fonts' one; the repeated call there gets the stored answer.
  if (!LoadLibraryTable<ZlibLibrary>(&reason)) {  // the fonts are not at fault
    *error = reason;
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  std::optional<CellFont> font;
  if (ReadFontFile(path, &bytes, &reason)) font = CellFont::FromPsf(height, bytes, &reason);
  if (!font) {
    *error = "cannot use the console font " + path + ": " + reason + "; install the package " +
             kFontPackage;
  }
  return font;
}

std::unique_ptr<ScreenRenderer> LoadScreenRenderer(Phosphor phosphor, std::string* error) {
  std::vector<CellFont> fonts;
  for (int height : ScreenRenderer::kFontHeights) {
    std::optional<CellFont> font = LoadCellFont(height, error);
    // LoadCellFont has set the error by now; one unusable height gives up the whole renderer.
    if (!font) return nullptr;
    fonts.push_back(std::move(*font));
  }
  return std::make_unique<ScreenRenderer>(phosphor, std::move(fonts));
}

}  // namespace app
