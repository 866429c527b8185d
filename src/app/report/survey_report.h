// The survey report: what --report writes, gathered when a run has ended from the analyser's
// result, the kernel that holds its drives (real paths, read failures) and the host's own
// figures, as UTF-8 text and whole numbers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main/survey_result.h"
#include "pc/kernel/dos_kernel.h"

namespace app {

/// What SOURCE is.
enum class SourceKind { kFolder, kImage, kBlockDevice };

/// "folder", "image", "block device".
const char* SourceKindName(SourceKind kind);

/// Drive C:'s source as the command line gave it.
struct ReportSource {
  std::string path;  // as given
  SourceKind kind = SourceKind::kFolder;
  std::string formats = {};  // a container's formats that led to the volume ("gzip+image", "vhd");
                             // empty for a folder and a raw image or device
  uint8_t dos_major = 0;
  uint8_t dos_minor = 0;
};

/// The source at `path` (which mounted): a folder, a block device or else an image file.
ReportSource ReportSourceOf(const std::string& path, uint8_t dos_major, uint8_t dos_minor);

/// One directory of the table.
struct ReportDirectory {
  int index = 0;
  int level = 0;
  std::string dos_path;                  // "C:\UTIL\BIN"
  std::optional<std::string> real_path;  // "util/bin", "." for the root; nothing if not found
  int64_t files = 0;
  int64_t bytes = 0;
  bool file_limit_reached = false;
  int64_t subtree_files = 0;  // its own and those of the table's directories below it
  int64_t subtree_bytes = 0;
  std::optional<std::string> error;  // why the survey could not read it whole: "access denied"
  int64_t read_errors = 0;           // the errors of the report that concern it
};

/// One error the survey met: a read that a drive failed, or a directory whose listing the
/// analyser found cut short where its drive recorded no failure.
struct ReportError {
  char drive = 'C';
  std::optional<int> directory;     // the index of the directory whose listing it concerns
  std::optional<std::string> path;  // what failed, below the drive's source ("." the root)
  std::string call;                 // the host call: "statx", "getdents64"; "" for none
  int error_number = 0;             // its errno; 0 for none
  std::string message;              // the errno's text, or the DOS error's name
};

/// A host file system's own space figures.
struct HostSpace {
  uint64_t free_bytes = 0;  // what an unprivileged user may still fill
  uint64_t total_bytes = 0;
};

/// Everything a report says.
struct SurveyReport {
  std::string source_path;  // as given, its bytes escaped as names are
  SourceKind kind = SourceKind::kFolder;
  std::string formats;      // as ReportSource's
  std::string dos_version;  // "6.22"
  char drive = 'C';

  int64_t free_bytes = 0;  // as function 36h reported them to the program
  int64_t total_bytes = 0;
  int64_t used_bytes = 0;
  std::optional<HostSpace> host_space;  // for a host folder

  std::vector<ReportDirectory> directories;  // in table order

  int64_t total_directories = 0;
  int64_t total_files = 0;
  int64_t file_bytes = 0;  // the bytes of every counted file
  std::array<std::pair<std::string, int64_t>, survey::kCategoryCount> categories;  // panel order
  int64_t average_file_size = 0;    // file_bytes / total_files, rounded down
  int64_t used_bytes_per_file = 0;  // the panel's AVERAGE FILE SIZE: used_bytes / total_files
  int64_t files_per_directory = 0;
  int64_t free_percent = 0;  // as the panel shows it
  int64_t used_percent = 0;
  bool walk_limit_reached = false;
  int64_t path_limit_passed_over = 0;

  std::vector<ReportError> errors;  // C:'s, then D:'s, each drive's in the order met
};

/// What the report calls the source: its container's formats, else SourceKindName.
std::string KindName(const SurveyReport& report);

/// The report of the survey `result` of drive C: of `dos`, which holds `source`.
SurveyReport GatherReport(const ReportSource& source, const main_program::SurveyResult& result,
                          pc::DosKernel& dos);

/// Whether the survey `result` met an error that its report would list: a read that C: or D:
/// of `dos` failed, or a directory whose listing the analyser found cut short.
bool SurveyMetErrors(const main_program::SurveyResult& result, pc::DosKernel& dos);

}  // namespace app
