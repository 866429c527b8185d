// The survey steps of the run: the drive texts, the directory tree and its table texts, and
// the scan of every directory with its counting, categories and label.
#pragma once

#include <cstdint>
#include <string>

#include "dos/library.h"
#include "survey/run_state.h"

namespace survey {

/// The main program's survey routines, working on the run's one state object.
///
/// Call sequence of a run: SetDriveTexts, CollectDirectoryTree, BuildTableTexts (then the
/// page count), ScanAllDirectories.
class Survey {
 public:
  Survey(dos::Library& library, RunState& state) : library_(library), state_(state) {}

  /// rootPath "C:\" and a zero byte, driveRoot "c:\", driveSpec "c:".
  void SetDriveTexts();

  /// ReadDirTree from rootPath into records 1 onwards (at most 270), then entry 0 as the
  /// root: rootPath's characters padded to 12, level 1, attribute 0. Entries in use are
  /// recordCount + 1 afterwards; the walk's errorCode is not acted on.
  void CollectDirectoryTree();

  /// nameLevel of every entry in use, counting entryCount; then every relativePath.
  void BuildTableTexts();

  /// ScanDirectory for every entry from 0 to entryCount - 1.
  void ScanAllDirectories();

  /// Counts, sizes and classifies the plain files of table entry `entry` (at most 10,000),
  /// builds its label and stores filesText and bytesText (and for the host, the same
  /// counts as numbers and the error that cut the listing short).
  void ScanDirectory(int16_t entry);

  /// After a directory's 10,000th file: whether its search finds one more. Changes nothing
  /// of the run's state.
  bool FileBeyondLimit();

  /// Adds the file just found to dirBytes, dirFiles and totalFiles.
  void CountFile();

  /// Adds the file named in fileName to its category's count.
  void ClassifyFile();

  /// The label steps of ScanDirectory: builds the 22-cell label of table entry `entry` from
  /// its relativePath and sets backslashFlag. Directories deeper than level 4 take the
  /// level-4 shape with their own name.
  void BuildLabel(int16_t entry);

  /// Rebuilds the label being built from its backslash field `variant` (2 or 3).
  void BranchLabel(int16_t variant);

 private:
  // ScanDirectory's find nexts after its find first, up to the file limit: counts, sizes and
  // classifies what they find and leaves the work buffers and errorCode as the last find
  // left them.
  void ListRest(int16_t entry);

  // The plain files of one directory that the scan looks at.
  static constexpr int kMaxFiles = 10000;

  dos::Library& library_;
  RunState& state_;
  std::string building_;  // the label being built
};

}  // namespace survey
