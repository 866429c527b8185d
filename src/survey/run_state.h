// The run state that the survey fills and the main program reads: the DirectoryTable, the
// run figures, the category counts and the work buffers that FindFile writes into.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace survey {

/// One directory as ReadDirTree writes it: 16 bytes, laid out as the walk's buffer holds them.
struct TreeRecord {
  std::array<char, 12> name{};  // blank-padded, no terminating zero byte
  uint16_t attribute = 0;       // the entry's attribute byte in the low 8 bits
  int16_t level = 0;            // depth below the starting directory plus one
};
static_assert(sizeof(TreeRecord) == 16, "a TreeRecord is 16 bytes");

/// Entries of the DirectoryTable: the root at index 0, then up to 270 directories below it.
inline constexpr std::size_t kTableSize = 271;
/// The record limit handed to ReadDirTree: the table's upper index.
inline constexpr int16_t kMaxRecords = kTableSize - 1;

/// The nine file categories, in the order of the FILE STATISTICS panel.
enum class FileCategory : int {
  kBatchExecutable,
  kTextDocAscii,
  kArchiveFiles,
  kLotus123,
  kLibObjCode,
  kSourceCode,
  kBackupFiles,
  kGraphicFiles,
  kMiscAssorted,
};
inline constexpr std::size_t kCategoryCount = 9;

/// Everything the survey steps share with the rest of the run. Created once at start-up and
/// kept until the program ends.
struct RunState {
  // The DirectoryTable: six parallel columns. Entries past the last directory keep an
  // all-zero record and empty texts.
  std::array<TreeRecord, kTableSize> record{};
  std::array<std::string, kTableSize> nameLevel;
  std::array<std::string, kTableSize> relativePath;
  std::array<std::string, kTableSize> label;
  std::array<std::string, kTableSize> filesText;
  std::array<std::string, kTableSize> bytesText;

  // Run figures.
  int16_t entryCount = 0;  // entries in use, the root included
  int16_t pageCount = 0;
  int32_t freeBytes = 0;
  int32_t totalBytes = 0;
  int32_t usedBytes = 0;
  float freePercent = 0;
  float usedPercent = 0;
  int32_t dirFiles = 0;    // files of the directory being scanned
  int64_t dirBytes = 0;    // their bytes; 64 bits so a large directory cannot overflow it
  int32_t totalFiles = 0;  // files of all directories
  std::array<int32_t, kCategoryCount> categoryCount{};

  // Drive texts.
  std::string rootPath;   // "C:\" and a zero byte: where the tree walk starts
  std::string driveRoot;  // "c:\": prefix of every directory's search pattern but the root's
  std::string driveSpec;  // "c:": the drive argument of DriveInfo

  // The number of records ReadDirTree wrote; stays 0 when the walk fails.
  int16_t recordCount = 0;

  // What the survey hands its host beside the screen, none of it shown. The limits it met:
  // the tree held more directories than the table, directories were passed over because
  // their path would be longer than DOS takes, a directory held more plain files than the
  // scan looks at.
  bool walkLimitReached = false;
  int32_t pathLimitPassedOver = 0;
  std::array<bool, kTableSize> fileLimitReached{};
  // Each entry's dirFiles and dirBytes as numbers, and the ErrorCode that ended its scan
  // before the end of its listing (0 when the listing ended as listings do).
  std::array<int32_t, kTableSize> fileCount{};
  std::array<int64_t, kTableSize> byteCount{};
  std::array<int16_t, kTableSize> scanError{};
  // The error code that every service call of the run writes.
  int16_t errorCode = 0;

  // FindFile's work buffers.
  std::string fileName = std::string(13, ' ');
  std::string timeText = std::string(8, ' ');
  std::string dateText = std::string(8, ' ');
  uint32_t size = 0;
  int16_t attribute = 0;  // search attribute in, the found file's attribute out
  int16_t op = 0;         // 1 = find first, 2 = find next
  std::string pattern;    // the search pattern of the directory being scanned

  // Set by the label step when the entry's relativePath holds a backslash.
  int16_t backslashFlag = 0;
};

}  // namespace survey
