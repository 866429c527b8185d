// The figures that the summary panels work out from the run's figures, and the rows of the
// FILE STATISTICS panel: the panels draw them, and the survey's result hands them on.
#pragma once

#include <array>

#include "survey/run_state.h"

namespace main_program {

/// The panels' own figures: whole numbers kept in single precision, as the panels show them.
struct PanelFigures {
  float freeShown = 0;          // freePercent rounded down
  float usedShown = 0;          // usedPercent rounded down
  float filesPerDirectory = 0;  // totalFiles / entryCount + 1, rounded down
  float averageFileSize = 0;    // usedBytes / totalFiles, rounded down
};

/// The panel figures of `run`; a quotient with nothing to divide by is 0.
PanelFigures ComputePanelFigures(const survey::RunState& run);

/// One row of the FILE STATISTICS panel: its caption and the category it counts.
struct StatisticsRow {
  const char* caption;
  survey::FileCategory category;
};

/// The rows of the FILE STATISTICS panel, in the panel's order.
inline constexpr std::array<StatisticsRow, survey::kCategoryCount> kStatisticsRows = {{
    {" BATCH/EXECUTABLE FILES:", survey::FileCategory::kBatchExecutable},
    {"   TEXT/DOC/ASCII FILES:", survey::FileCategory::kTextDocAscii},
    {"  ZIP/ARC/ARJ/etc FILES:", survey::FileCategory::kArchiveFiles},
    {"    LOTUS 123 WK* FILES:", survey::FileCategory::kLotus123},
    {"     LIB/OBJ CODE FILES:", survey::FileCategory::kLibObjCode},
    {"      SOURCE CODE FILES:", survey::FileCategory::kSourceCode},
    {"    BACKUP (.bak) FILES:", survey::FileCategory::kBackupFiles},
    {"          GRAPHIC FILES:", survey::FileCategory::kGraphicFiles},
    {"    MISC/ASSORTED FILES:", survey::FileCategory::kMiscAssorted},
}};

}  // namespace main_program
