// What the analyser hands its host once the survey is complete: the entries of the
// DirectoryTable and the figures of the panels, as the analyser keeps them (never as the
// masks show them).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "main/panel_figures.h"
#include "survey/run_state.h"

namespace main_program {

/// The figures of one complete survey.
struct SurveyResult {
  /// One entry of the DirectoryTable.
  struct Directory {
    int16_t level = 0;
    std::string dosPath;  // "C:\UTIL\BIN" (code page 437); "C:\" for the root
    int32_t files = 0;    // what its filesText shows, as a number
    int64_t bytes = 0;    // what its bytesText shows
    bool fileLimitReached = false;
    int16_t scanError = 0;  // the ErrorCode that cut its listing short, or 0
  };

  std::vector<Directory> directories;  // in table order, the root first
  int16_t entryCount = 0;
  int32_t totalFiles = 0;
  int32_t freeBytes = 0;
  int32_t usedBytes = 0;
  int32_t totalBytes = 0;
  std::array<int32_t, survey::kCategoryCount> categoryCount{};  // by FileCategory
  PanelFigures panels;
  bool walkLimitReached = false;
  int32_t pathLimitPassedOver = 0;  // directories not entered: their path was too long for DOS
};

/// The result of the survey that `run` holds once every directory is scanned.
SurveyResult SurveyResultOf(const survey::RunState& run);

}  // namespace main_program
