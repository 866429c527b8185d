// The survey steps of the run, in the order they run.
#include "survey/survey.h"

#include <algorithm>
#include <span>
#include <type_traits>

#include "dos/error_code.h"
#include "screen/number_text.h"
#include "survey/categories.h"
#include "survey/dir_tree.h"
#include "survey/find_file.h"
#include "survey/labels.h"

namespace survey {
namespace {

// Whether a FindFile `errorCode` ended a directory's listing before its end: anything but
// success, "no more files" and "file not found" (nothing to match at all).
bool ListingCutShort(int16_t errorCode) {
  return errorCode != dos::error_code::kSuccess && errorCode != dos::error_code::kNoMoreFiles &&
         errorCode != dos::error_code::kFileNotFound;
}

}  // namespace

void Survey::SetDriveTexts() {
  state_.rootPath = std::string("C:\\\0", 4);
  state_.driveRoot = "c:\\";
  state_.driveSpec = "c:";
}

void Survey::CollectDirectoryTree() {
  WalkLimits limits;
  ReadDirTree(library_, state_.rootPath, kMaxRecords, &state_.record[1], state_.recordCount,
              state_.errorCode, &limits);
  state_.walkLimitReached = limits.bufferFull;
  state_.pathLimitPassedOver = limits.pathTooLong;
  TreeRecord& root = state_.record[0];
  root.name.fill(' ');
  std::copy_n(state_.rootPath.begin(), std::min<std::size_t>(10, state_.rootPath.size()),
              root.name.begin());
  root.level = 1;
  root.attribute = 0;
}

void Survey::BuildTableTexts() {
  const int inUse = std::clamp<int>(state_.recordCount, 0, kMaxRecords) + 1;
  state_.entryCount = 0;
  for (int i = 0; i < inUse; ++i) {
    state_.nameLevel[i] = NameLevel(state_.record[i]);
    ++state_.entryCount;
  }
  BuildRelativePaths(std::span(state_.nameLevel).first(inUse),
                     std::span(state_.relativePath).first(inUse));
}

void Survey::ScanAllDirectories() {
  for (int16_t i = 0; i < state_.entryCount; ++i) ScanDirectory(i);
}

namespace {

// Keeps a critical-error trap installed while it lives.
class TrapHeld {
 public:
  explicit TrapHeld(dos::CriticalErrorTrap& trap) : trap_(trap) { trap_.Install(); }
  TrapHeld(const TrapHeld&) = delete;
  TrapHeld& operator=(const TrapHeld&) = delete;
  ~TrapHeld() { trap_.Remove(); }

 private:
  dos::CriticalErrorTrap& trap_;
};

}  // namespace

void Survey::ScanDirectory(int16_t entry) {
  if (entry < 0 || static_cast<std::size_t>(entry) >= kTableSize) return;
  RunState& s = state_;
  s.dirFiles = 0;
  s.dirBytes = 0;
  s.backslashFlag = 0;

  const std::string& path = s.relativePath[entry];
  if (entry == 0) {
    s.pattern = path.substr(0, 3) + "*.*" + '\0';
  } else {
    s.pattern = s.driveRoot + path + "\\*.*" + '\0';
  }

  // FindFile installs and removes the shared trap on every call; held here for the whole
  // listing, those inner pairs only nest and the vector is set twice a directory, not twice
  // a file. Nothing between the searches calls DOS.
  TrapHeld held(library_.shared_trap());
  s.op = find_op::kFindFirst;
  FindFile(library_, s.attribute, s.timeText, s.dateText, s.size, s.pattern, s.fileName, s.op,
           s.errorCode);
  s.scanError[entry] = ListingCutShort(s.errorCode) ? s.errorCode : 0;
  if (s.errorCode == 0) {
    CountFile();
    ClassifyFile();
  }
  s.op = find_op::kFindNext;
  ListRest(entry);
  s.fileLimitReached[entry] = s.dirFiles == kMaxFiles && FileBeyondLimit();

  BuildLabel(entry);
  s.filesText[entry] = screen::NumberText(s.dirFiles);
  s.bytesText[entry] = screen::NumberText(s.dirBytes);
  s.fileCount[entry] = s.dirFiles;
  s.byteCount[entry] = s.dirBytes;
}

void Survey::ListRest(int16_t entry) {
  RunState& s = state_;
  // Each find writes the same characters of the work buffers, whatever it found, so what
  // they hold after the listing is what the last find wrote: the files are counted and
  // classified from the words each find left in the search-result buffer, and the buffers
  // written once, from the last. The category is the name's as fileName would hold it: a
  // buffer shorter than 12 characters keeps only its first ones, zeros after them.
  const std::size_t kept = std::min<std::size_t>(s.fileName.size(), 12);
  const uint64_t lowKept = kept >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * kept)) - 1;
  const uint32_t tailKept =
      kept <= 8 ? 0 : static_cast<uint32_t>((uint64_t{1} << (8 * (kept - 8))) - 1);
  dos::CriticalErrorTrap& trap = library_.shared_trap();
  dos::calls::FoundWords last;
  int32_t files = 0;
  int64_t bytes = 0;
  int16_t code = dos::error_code::kSuccess;
  // The loop, for the buffer that holds the whole name and for a shorter one.
  auto list = [&](auto shortBuffer) {
    for (int i = 1; i < kMaxFiles; ++i) {
      // As FindFile's own install of the held trap would, the record is cleared first.
      trap.ClearRecord();
      code = trap.Map(dos::calls::FindNext(library_));
      if (code != dos::error_code::kSuccess) break;
      last = dos::calls::ReadFoundWords(library_);
      bytes += last.size();
      ++files;
      uint64_t low = last.name_low();
      uint32_t tail = last.name_tail();
      if constexpr (decltype(shortBuffer)::value) {
        low &= lowKept;
        tail &= tailKept;
      }
      ++s.categoryCount[static_cast<std::size_t>(CategoryOfField(low, tail))];
    }
  };
  if (kept == 12) {
    list(std::false_type{});
  } else {
    list(std::true_type{});
  }
  if (files > 0) WriteFound(last, s.attribute, s.timeText, s.dateText, s.size, s.fileName);
  s.dirBytes += bytes;
  s.dirFiles += files;
  s.totalFiles += files;
  s.errorCode = code;
  // The first error that cut the listing short is the one kept.
  if (code != dos::error_code::kSuccess && s.scanError[entry] == 0 && ListingCutShort(code)) {
    s.scanError[entry] = code;
  }
}

bool Survey::FileBeyondLimit() {
  // A search of its own work buffers, so that nothing the run keeps changes.
  RunState& s = state_;
  int16_t attribute = s.attribute;
  std::string timeText = s.timeText, dateText = s.dateText, fileName = s.fileName;
  uint32_t size = 0;
  const int16_t op = 2;
  int16_t errorCode = 0;
  FindFile(library_, attribute, timeText, dateText, size, s.pattern, fileName, op, errorCode);
  return errorCode == 0;
}

void Survey::CountFile() {
  state_.dirBytes += state_.size;
  ++state_.dirFiles;
  ++state_.totalFiles;
}

void Survey::ClassifyFile() {
  ++state_.categoryCount[static_cast<std::size_t>(CategoryOf(state_.fileName))];
}

void Survey::BuildLabel(int16_t entry) {
  if (entry < 0 || static_cast<std::size_t>(entry) >= kTableSize) return;
  const std::string& path = state_.relativePath[entry];
  state_.backslashFlag = path.find('\\') != std::string::npos ? 1 : 0;
  if (entry == 0) {
    building_ = " " + path + LineCells(21);
  } else if (state_.record[entry].level > 4) {
    // Below level 4 the path is too long to show: the directory hangs from a level-4 branch
    // under its own name, the last field of its path.
    building_ = BranchStart(9) + path.substr(path.rfind('\\') + 1) + LineCells(17);
  } else {
    if (state_.backslashFlag == 0) {
      building_ = "  " + path + LineCells(20);
    } else {
      building_ = "    " + path + LineCells(18);
    }
    BranchLabel(3);
    BranchLabel(2);
  }
  state_.label[entry] = building_.substr(0, kLabelWidth);
}

void Survey::BranchLabel(int16_t variant) {
  ApplyBranchLabel(building_, variant);
}

}  // namespace survey
