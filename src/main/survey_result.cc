// The survey's result, taken from the run state.
#include "main/survey_result.h"

namespace main_program {

// Copies the finished run into a result that owns its data, recomputing the panel figures from the
// same state. Directories keep their table order, with the root at index 0.
SurveyResult SurveyResultOf(const survey::RunState& run) {
  SurveyResult result;
  const std::string drive = run.rootPath.substr(0, 3);  // "C:\"
  // Bounded by the table size as well as the count, so no index passes the table's end; entryCount
  // itself is copied unclamped below.
  for (int i = 0; i < run.entryCount && static_cast<std::size_t>(i) < survey::kTableSize; ++i) {
    SurveyResult::Directory& directory = result.directories.emplace_back();
    directory.level = run.record[i].level;
    // The drive part ends in a backslash: "C:\" and "UTIL\BIN" give "C:\UTIL\BIN".
    directory.dosPath = i == 0 ? drive : drive + run.relativePath[i];
    directory.files = run.fileCount[i];
    directory.bytes = run.byteCount[i];
    directory.fileLimitReached = run.fileLimitReached[i];
    directory.scanError = run.scanError[i];
  }
  result.entryCount = run.entryCount;
  result.totalFiles = run.totalFiles;
  result.freeBytes = run.freeBytes;
  result.usedBytes = run.usedBytes;
  result.totalBytes = run.totalBytes;
  result.categoryCount = run.categoryCount;
  result.panels = ComputePanelFigures(run);
  result.walkLimitReached = run.walkLimitReached;
  result.pathLimitPassedOver = run.pathLimitPassedOver;
  return result;
}

}  // namespace main_program
