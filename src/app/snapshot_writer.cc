// Writing snapshots.
#include "app/snapshot_writer.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "app/cp437_unicode.h"
#include "app/png/png_snapshot.h"
#include "pc/machine.h"

namespace app {
namespace {

// Turns a captured screen into a text snapshot and writes numbered snapshots, as text and as
// pictures. Record captures the screen once, so both files of a number show the same moment. The
// count of finished snapshots picks the next name, and the bells gathered since the last one go
// into the text.
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool WriteFile(const std::filesystem::path& path, const std::string& content, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Closing flushes what is still buffered, so a write that fails only then is seen by the test
  // below.
  if (out) out.close();
  if (!out) {
    *error = "cannot write " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

std::string FormatSnapshot(const pc::ScreenImage& image, int bells) {
  std::string text;
  for (int row = 0; row < image.rows; ++row) {
    for (int column = 0; column < image.columns; ++column) {
      uint8_t code = image.at(row, column).character;
      AppendUtf8(code == 0 ? U' ' : Cp437ToUnicode32(code), text);
    }
    text += '\n';
  }
  text += '\n';
  for (int row = 0; row < image.rows; ++row) {
    for (int column = 0; column < image.columns; ++column) {
      uint8_t attribute = image.at(row, column).attribute;
      // The high four bits come first: attribute 0x1F gives digits 1 and 15, "1F".
      text += kHexDigits[attribute >> 4];
      text += kHexDigits[attribute & 15];
    }
    text += '\n';
  }
  text += '\n';
  text += "bells: " + std::to_string(bells) + "\n";
  return text;
}

std::string SnapshotName(int number) {
  std::string digits = std::to_string(number);
  // 7 becomes "007", while 1000 stays whole; without the test, the unsigned 3 - 4 would wrap
  // around.
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return "snap-" + digits;
}

SnapshotRecorder::SnapshotRecorder(std::optional<std::filesystem::path> text_dir,
                                   std::optional<std::filesystem::path> png_dir,
                                   const PngSnapshot* png)
    : text_dir_(std::move(text_dir)), png_dir_(std::move(png_dir)), png_(png) {}

bool SnapshotRecorder::Record(const pc::Machine& machine, std::string* error) {
  if (!active()) return true;
  pc::ScreenImage image = pc::CaptureScreen(machine);
  std::string name = SnapshotName(written_ + 1);
  if (text_dir_ && !WriteFile(*text_dir_ / (name + ".txt"), FormatSnapshot(image, bells_), error)) {
    return false;
  }
  if (png_dir_ && png_ != nullptr &&
      !png_->Write(image, (*png_dir_ / (name + ".png")).string(), error)) {
    return false;
  }
  // Reached only when no write failed, so after a failure the next call takes the same number
  // again and still has its bells.
  ++written_;
  bells_ = 0;
  return true;
}

}  // namespace app
