// Gathering the report.
#include "app/report/survey_report.h"

#include <sys/statvfs.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "app/report/report_names.h"
#include "survey/categories.h"

namespace app {
namespace {

// Joins the analyser's directory table with what the kernel's drives know, giving one
// SurveyReport. GatherReport first fills the directories, using Locate for each one's real path
// and id, and keeps a map from id to table index. Through that map the drives' read failures find
// their directories. The errors are then completed from the analyser's own scan errors, and only
// after that copied back as a name and a count on each directory. Table indexes in the report and
// in the survey result are the same throughout.
constexpr size_t kDriveRootLength = 3;  // "C:\"

std::optional<HostSpace> HostSpaceOf(const std::string& folder) {
  struct statvfs figures {};
  if (statvfs(folder.c_str(), &figures) != 0) return std::nullopt;
  // The block counts are in units of f_frsize; f_bsize stands in where a file system leaves that
  // 0, which would otherwise make both figures 0.
  const uint64_t block = figures.f_frsize != 0 ? figures.f_frsize : figures.f_bsize;
  return HostSpace{block * figures.f_bavail, block * figures.f_blocks};
}

// The DOS names of a path below the root: "UTIL\BIN" gives UTIL and BIN, "" none.
std::vector<std::string> NamesOf(const std::string& path) {
  std::vector<std::string> names;
  // For "UTIL\BIN" the first pass ends at 4 and takes UTIL, the second starts at 5 and takes BIN,
  // then start is 9 and the loop ends. A trailing backslash adds no empty name.
  for (size_t start = 0; start < path.size();) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// A table directory as the drive knows it: its id, and its real path.
struct Located {
  std::optional<pc::DirectoryId> id;
  std::optional<std::string> real_path;
};

// The directory at `dos_path` ("C:\UTIL\BIN") on drive C: of `dos`: the kernel finds the ids
// along its path, and each name on the way is the drive's real name of it, else its DOS name.
Located Locate(pc::DosKernel& dos, const std::string& dos_path) {
  const std::string below =
      dos_path.size() > kDriveRootLength ? dos_path.substr(kDriveRootLength) : "";
  const std::vector<pc::DirectoryId> ids = dos.ResolveDirectory(pc::kDriveC, below);
  pc::Drive* drive = dos.drive(pc::kDriveC);
  // An unresolved path leaves both fields empty: the directory stays in the report without a real
  // path, and no failure can be placed with it.
  if (ids.empty() || drive == nullptr) return {};
  const std::vector<std::string> names = NamesOf(below);
  std::string real_path = ".";
  // ids[k] is the directory that holds names[k], the root coming first, so there is one id more
  // than names. For UTIL\BIN, the root is asked for UTIL and UTIL for BIN, while the last id is
  // BIN's own. The second bound stops the walk if fewer ids came back. With no names the path
  // stays ".".
  for (size_t k = 0; k < names.size() && k + 1 < ids.size(); ++k) {
    const std::optional<std::string> real_name = drive->RealName(ids[k], names[k]);
    const std::string shown = real_name ? EscapedName(*real_name) : Cp437Text(names[k]);
    real_path = k == 0 ? shown : real_path + "/" + shown;
  }
  return {ids.back(), real_path};
}

// The reads that the drive in `letter` failed, those of C: placed with the table directory
// whose listing they concern.
void AddReadFailures(pc::DosKernel& dos, int number, char letter,
                     const std::map<pc::DirectoryId, int>& index_of,
                     std::vector<ReportError>& errors) {
  const pc::Drive* drive = dos.drive(number);
  if (drive == nullptr) return;
  for (const pc::ReadFailure& failure : drive->ReadFailures()) {
    ReportError& error = errors.emplace_back();
    error.drive = letter;
    // The map holds ids of C: only, so an equal id on D: would point at an unrelated directory.
    if (number == pc::kDriveC) {
      // A failure in a directory outside the table is still listed, just without an index.
      if (auto found = index_of.find(failure.directory); found != index_of.end()) {
        error.directory = found->second;
      }
    }
    error.path = failure.path.empty() ? "." : EscapedName(failure.path);
    error.call = failure.call;
    error.error_number = failure.error_number;
    error.message = failure.error_number != 0 ? std::strerror(failure.error_number) : "short read";
  }
}

// The directories' errors: what cut a listing short for the analyser, else what its drive
// failed to read there; and each one's count.
void MarkDirectories(const main_program::SurveyResult& result, SurveyReport& report) {
  // These point into report.errors, so nothing may be appended to it while they are in use. With
  // two errors in one directory, the first supplies the name and the count becomes 2.
  std::vector<const ReportError*> first(report.directories.size(), nullptr);
  for (const ReportError& error : report.errors) {
    if (!error.directory) continue;
    ReportDirectory& directory = report.directories[static_cast<size_t>(*error.directory)];
    ++directory.read_errors;
    if (first[static_cast<size_t>(*error.directory)] == nullptr) {
      first[static_cast<size_t>(*error.directory)] = &error;
    }
  }
  for (size_t i = 0; i < report.directories.size(); ++i) {
    const int16_t cut_short = result.directories[i].scanError;
    // The analyser's own code takes precedence over the drive's failure, even when both exist.
    if (cut_short != 0) {
      report.directories[i].error = ErrorCodeName(cut_short);
    } else if (first[i] != nullptr) {
      report.directories[i].error = DosNameOfHostError(first[i]->error_number);
    }
  }
}

// The directories whose listing the analyser found cut short with no failure of the drive's
// placed there: one error each.
void AddUnexplained(const main_program::SurveyResult& result, SurveyReport& report) {
  // Reads the errors gathered so far, so C:'s read failures must already be in the list; otherwise
  // a directory they explain would be reported twice.
  std::vector<bool> explained(report.directories.size(), false);
  for (const ReportError& error : report.errors) {
    if (error.directory) explained[static_cast<size_t>(*error.directory)] = true;
  }
  for (size_t i = 0; i < report.directories.size(); ++i) {
    const int16_t cut_short = result.directories[i].scanError;
    if (cut_short == 0 || explained[i]) continue;
    // The drive stays at its default C, and the call and errno stay empty, as no host call is
    // known to have failed.
    ReportError& error = report.errors.emplace_back();
    error.directory = static_cast<int>(i);
    error.path = report.directories[i].real_path;
    error.message = ErrorCodeName(cut_short);
  }
}

// Each directory's subtree: itself and the directories after it in the table's pre-order
// that lie deeper than it, up to the next one that does not.
void SumSubtrees(std::vector<ReportDirectory>& directories) {
  for (size_t i = 0; i < directories.size(); ++i) {
    ReportDirectory& top = directories[i];
    top.subtree_files = top.files;
    top.subtree_bytes = top.bytes;
    // Adds each directory's own figures, never its subtree sums, so nothing counts twice. Levels
    // 0, 1, 2, 1 with 1, 2, 3, 4 files give subtrees of 10, 5, 3 and 4: the second directory stops
    // at the fourth, which is no deeper.
    for (size_t j = i + 1; j < directories.size() && directories[j].level > top.level; ++j) {
      top.subtree_files += directories[j].files;
      top.subtree_bytes += directories[j].bytes;
    }
  }
}

}  // namespace

const char* SourceKindName(SourceKind kind) {
  switch (kind) {
    case SourceKind::kFolder: return "folder";
    case SourceKind::kImage: return "image";
    case SourceKind::kBlockDevice: return "block device";
  }
  return "";
}

std::string KindName(const SurveyReport& report) {
  return report.formats.empty() ? SourceKindName(report.kind) : report.formats;
}

ReportSource ReportSourceOf(const std::string& path, uint8_t dos_major, uint8_t dos_minor) {
  // With an error_code the call does not throw; a path whose status cannot be read is neither
  // folder nor block device and so counts as an image.
  std::error_code failure;
  const std::filesystem::file_status status = std::filesystem::status(path, failure);
  const SourceKind kind = std::filesystem::is_directory(status)    ? SourceKind::kFolder
                          : std::filesystem::is_block_file(status) ? SourceKind::kBlockDevice
                                                                   : SourceKind::kImage;
  return {path, kind, "", dos_major, dos_minor};
}

SurveyReport GatherReport(const ReportSource& source, const main_program::SurveyResult& result,
                          pc::DosKernel& dos) {
  SurveyReport report;
  report.source_path = EscapedName(source.path);
  report.kind = source.kind;
  report.formats = source.formats;
  const std::string minor = std::to_string(source.dos_minor);
  // The minor version takes at least two digits: 5 and 0 give "5.00", 6 and 22 give "6.22".
  report.dos_version =
      std::to_string(source.dos_major) + "." + (minor.size() < 2 ? "0" : "") + minor;

  report.free_bytes = result.freeBytes;
  report.total_bytes = result.totalBytes;
  report.used_bytes = result.usedBytes;
  if (source.kind == SourceKind::kFolder) report.host_space = HostSpaceOf(source.path);

  std::map<pc::DirectoryId, int> index_of;
  for (size_t i = 0; i < result.directories.size(); ++i) {
    const main_program::SurveyResult::Directory& entry = result.directories[i];
    ReportDirectory& directory = report.directories.emplace_back();
    directory.index = static_cast<int>(i);
    directory.level = entry.level;
    directory.dos_path = Cp437Text(entry.dosPath);
    const Located located = Locate(dos, entry.dosPath);
    // If two table entries resolve to the same id, the first keeps it and receives the failures.
    if (located.id) index_of.try_emplace(*located.id, directory.index);
    directory.real_path = located.real_path;
    directory.files = entry.files;
    directory.bytes = entry.bytes;
    directory.file_limit_reached = entry.fileLimitReached;
    report.file_bytes += entry.bytes;
  }
  // Needs the files and bytes of the whole table, so it waits until the loop has ended.
  SumSubtrees(report.directories);

  // The order matters: C:'s failures, then the unexplained listings they are checked against, then
  // D:'s, which keeps the errors grouped by drive. MarkDirectories comes last because its counts
  // include the errors from AddUnexplained.
  AddReadFailures(dos, pc::kDriveC, 'C', index_of, report.errors);
  AddUnexplained(result, report);
  AddReadFailures(dos, pc::kDriveD, 'D', index_of, report.errors);
  MarkDirectories(result, report);

  report.total_directories = result.entryCount;
  report.total_files = result.totalFiles;
  for (size_t i = 0; i < survey::kCategoryCount; ++i) {
    report.categories[i] = {std::string(survey::CategoryName(static_cast<survey::FileCategory>(i))),
                            result.categoryCount[i]};
  }
  // Guards against dividing by zero when no file was counted; 10 bytes in 4 files give 2.
  report.average_file_size = result.totalFiles > 0 ? report.file_bytes / result.totalFiles : 0;
  report.used_bytes_per_file = static_cast<int64_t>(result.panels.averageFileSize);
  report.files_per_directory = static_cast<int64_t>(result.panels.filesPerDirectory);
  report.free_percent = static_cast<int64_t>(result.panels.freeShown);
  report.used_percent = static_cast<int64_t>(result.panels.usedShown);
  report.walk_limit_reached = result.walkLimitReached;
  report.path_limit_passed_over = result.pathLimitPassedOver;
  return report;
}

// Answers without building a report and stops at the first error. It must agree with GatherReport:
// a drive failure always becomes an entry there, and a nonzero scanError either has one already or
// is given one by AddUnexplained. A new source of errors has to be added in both places.
bool SurveyMetErrors(const main_program::SurveyResult& result, pc::DosKernel& dos) {
  for (int number : {pc::kDriveC, pc::kDriveD}) {
    const pc::Drive* drive = dos.drive(number);
    if (drive != nullptr && !drive->ReadFailures().empty()) return true;
  }
  for (const main_program::SurveyResult::Directory& directory : result.directories) {
    if (directory.scanError != 0) return true;
  }
  return false;
}

}  // namespace app
