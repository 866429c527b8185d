// Snapshots of the emulated screen: the text format that tests read, and the recorder that
// writes snap-001.txt (and .png), snap-002.txt, ... at the moments a display asks for.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "pc/video/screen_capture.h"

namespace pc {
class Machine;
}

namespace app {

class ScreenRenderer;

/// The text snapshot of `image`: its rows of characters as UTF-8 (code 0 as a blank), an
/// empty line, its rows of attributes as two upper-case hex digits a cell, an empty line, and
/// "bells: N".
std::string FormatSnapshot(const pc::ScreenImage& image, int bells);

/// "snap-001" and so on: the file name, without extension, of snapshot `number`.
std::string SnapshotName(int number);

/// True for the name of a file that a run's snapshots take, and that Prepare removes:
/// "snap-", at least three digits, and ".txt" or ".png".
bool IsSnapshotFileName(const std::string& name);

/// Writes the numbered snapshots of one run into the folders it was given. Each file is
/// written under a temporary name and renamed into place, so a link planted in a folder is
/// replaced, never written through.
class SnapshotRecorder {
 public:
  /// Text snapshots go to `text_dir`, PNG pictures drawn by `renderer` to `png_dir` (each
  /// when given).
  SnapshotRecorder(std::optional<std::filesystem::path> text_dir,
                   std::optional<std::filesystem::path> png_dir = std::nullopt,
                   const ScreenRenderer* renderer = nullptr);
  ~SnapshotRecorder();
  SnapshotRecorder(const SnapshotRecorder&) = delete;
  SnapshotRecorder& operator=(const SnapshotRecorder&) = delete;

  /// Readies the folders before the run: makes a missing one (and its parents), checks that
  /// a file can be made in it, and removes the snap-NNN.txt (or .png) files an earlier run
  /// left there, regular files only (a link of that name is left alone; the run replaces it
  /// if it gets that far). Returns false with a one-line `error` naming the folder or file.
  /// Without it, Record writes into folders that already exist.
  bool Prepare(std::string* error);

  /// True when there is something to write.
  bool active() const { return text_dir_.has_value() || png_dir_.has_value(); }

  /// Counts a bell for the next snapshot.
  void CountBell() { ++bells_; }

  /// Writes the next snapshot of the screen as it stands. Returns false with `error` set
  /// (one line naming the file) when a file cannot be written.
  bool Record(const pc::Machine& machine, std::string* error);

  int written() const { return written_; }

 private:
  std::optional<std::filesystem::path> text_dir_;
  std::optional<std::filesystem::path> png_dir_;
  const ScreenRenderer* renderer_;
  int text_fd_ = -1;  // the folders, once open: every file lands in the folder first opened
  int png_fd_ = -1;
  int bells_ = 0;
  int written_ = 0;
};

}  // namespace app
