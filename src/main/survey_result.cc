// The survey's result, taken from the run state.
#include "main/survey_result.h"

#include <charconv>

namespace main_program {
namespace {

// The value of a number text: " 42" is 42, "-7" is -7; an empty text is 0.
int64_t NumberOf(const std::string& numberText) {
  const char* first = numberText.data();
  const char* last = first + numberText.size();
  if (first != last && *first == ' ') ++first;
  int64_t value = 0;
  std::from_chars(first, last, value);
  return value;
}

}  // namespace

SurveyResult SurveyResultOf(const survey::RunState& run) {
  SurveyResult result;
  const std::string drive = run.rootPath.substr(0, 3);  // "C:\"
  for (int i = 0; i < run.entryCount && static_cast<std::size_t>(i) < survey::kTableSize; ++i) {
    SurveyResult::Directory& directory = result.directories.emplace_back();
    directory.level = run.record[i].level;
    directory.dosPath = i == 0 ? drive : drive + run.relativePath[i];
    directory.files = NumberOf(run.filesText[i]);
    directory.bytes = NumberOf(run.bytesText[i]);
    directory.fileLimitReached = run.fileLimitReached[i];
  }
  result.entryCount = run.entryCount;
  result.totalFiles = run.totalFiles;
  result.freeBytes = run.freeBytes;
  result.usedBytes = run.usedBytes;
  result.totalBytes = run.totalBytes;
  result.categoryCount = run.categoryCount;
  result.panels = ComputePanelFigures(run);
  result.walkLimitReached = run.walkLimitReached;
  return result;
}

}  // namespace main_program
