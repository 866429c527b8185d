// Gathering the report.
#include "app/report/survey_report.h"

#include <sys/statvfs.h>

#include <filesystem>
#include <system_error>

#include "app/report/real_paths.h"

namespace app {
namespace {

// A panel caption without its padding and colon: "BATCH/EXECUTABLE FILES".
std::string PanelName(const char* caption) {
  std::string name = caption;
  const size_t first = name.find_first_not_of(' ');
  const size_t last = name.find_last_not_of(" :");
  return first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
}

std::optional<HostSpace> HostSpaceOf(const std::string& folder) {
  struct statvfs figures {};
  if (statvfs(folder.c_str(), &figures) != 0) return std::nullopt;
  const uint64_t block = figures.f_frsize != 0 ? figures.f_frsize : figures.f_bsize;
  return HostSpace{block * figures.f_bavail, block * figures.f_blocks};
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
  std::error_code failure;
  const std::filesystem::file_status status = std::filesystem::status(path, failure);
  const SourceKind kind = std::filesystem::is_directory(status)    ? SourceKind::kFolder
                          : std::filesystem::is_block_file(status) ? SourceKind::kBlockDevice
                                                                   : SourceKind::kImage;
  return {path, kind, "", dos_major, dos_minor};
}

SurveyReport GatherReport(const ReportSource& source, const main_program::SurveyResult& result,
                          pc::Drive& drive) {
  SurveyReport report;
  report.source_path = EscapedName(source.path);
  report.kind = source.kind;
  report.formats = source.formats;
  const std::string minor = std::to_string(source.dos_minor);
  report.dos_version =
      std::to_string(source.dos_major) + "." + (minor.size() < 2 ? "0" : "") + minor;

  report.free_bytes = result.freeBytes;
  report.total_bytes = result.totalBytes;
  report.used_bytes = result.usedBytes;
  if (source.kind == SourceKind::kFolder) report.host_space = HostSpaceOf(source.path);

  RealPathMapper mapper(drive);
  for (size_t i = 0; i < result.directories.size(); ++i) {
    const main_program::SurveyResult::Directory& entry = result.directories[i];
    ReportDirectory& directory = report.directories.emplace_back();
    directory.index = static_cast<int>(i);
    directory.level = entry.level;
    directory.dos_path = Cp437Text(entry.dosPath);
    // Below the drive's "C:\".
    directory.real_path = mapper.RealPath(entry.dosPath.size() > 3 ? entry.dosPath.substr(3) : "");
    directory.files = entry.files;
    directory.bytes = entry.bytes;
    directory.file_limit_reached = entry.fileLimitReached;
  }

  report.total_directories = result.entryCount;
  report.total_files = result.totalFiles;
  for (size_t i = 0; i < main_program::kStatisticsRows.size(); ++i) {
    const main_program::StatisticsRow& row = main_program::kStatisticsRows[i];
    report.categories[i] = {PanelName(row.caption),
                            result.categoryCount[static_cast<size_t>(row.category)]};
  }
  report.average_file_size = static_cast<int64_t>(result.panels.averageFileSize);
  report.files_per_directory = static_cast<int64_t>(result.panels.filesPerDirectory);
  report.free_percent = static_cast<int64_t>(result.panels.freeShown);
  report.used_percent = static_cast<int64_t>(result.panels.usedShown);
  report.walk_limit_reached = result.walkLimitReached;
  return report;
}

}  // namespace app
