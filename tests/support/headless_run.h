// Runs the real dirsurvey binary headless and reads back the snapshots it wrote.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

/// One text snapshot of the screen.
struct Snapshot {
  std::vector<std::u32string> rows;          // characters, as Unicode
  std::vector<std::vector<int>> attributes;  // one byte per cell
  int bells = 0;

  /// The `length` characters from (row, column), both counted from 1, as UTF-8.
  std::string Text(int row, int column, int length) const;
  /// The whole row, counted from 1, as UTF-8.
  std::string Row(int row) const;
  /// The attribute at (row, column), both counted from 1.
  int Attribute(int row, int column) const;
  int height() const { return static_cast<int>(rows.size()); }
};

/// What one run left behind.
struct HeadlessRun {
  int status = -1;
  std::string error_output;
  std::vector<Snapshot> snapshots;
};

/// Runs `dirsurvey --headless --keys KEYS --snapshots DIR ARGS...` in a fresh folder.
HeadlessRun RunHeadless(const std::vector<std::string>& args, const std::string& keys);

/// Parses the snapshot files of `dir` (snap-001.txt, ...), in order.
std::vector<Snapshot> ReadSnapshots(const std::string& dir);

std::string ToUtf8(const std::u32string& text);
std::u32string FromUtf8(const std::string& text);

}  // namespace testing_support
