// The summary panels beside the table: SPACE ANALYSIS, then AVERAGES with FILE STATISTICS
// and the caption at the foot of the screen.
#include <string>

#include "dos/drive_info.h"
#include "main/analyser_state.h"
#include "main/panel_figures.h"
#include "main/screen_layout.h"
#include "screen/number_text.h"
#include "screen/numeric_mask.h"

namespace main_program {
namespace {

constexpr int16_t kPanelColumn = 46;
constexpr int16_t kFillCode0 = 0;
const std::string kPanelRule(32, '\xC4');

// The caption of row 48: the product and its version, centred in 31 characters.
std::string Caption() {
  constexpr size_t kWidth = 31;
  std::string text = "dirsurvey " DIRSURVEY_VERSION " drive survey";
  if (text.size() > kWidth) text.resize(kWidth);
  size_t left = (kWidth - text.size()) / 2;
  return std::string(left, ' ') + text + std::string(kWidth - left - text.size(), ' ');
}

std::string Masked(int64_t value, const std::string& mask) {
  return screen::FormatUsing(kFillCode0, screen::NumberText(value), mask);
}

std::string Masked(float value, const std::string& mask) {
  return screen::FormatUsing(kFillCode0, screen::SingleNumberText(value), mask);
}

}  // namespace

void Analyser::ShowSpaceAnalysis() {
  DrawBox(writer_, kSpaceAnalysisBox);
  const PanelFigures figures = ComputePanelFigures(run_);

  PanelLine(5, 48, "         SPACE ANALYSIS:");
  PanelLine(6, 48, kPanelRule);
  PanelLine(7, 48, "       TOTAL DIRECTORIES: " + Masked(int64_t{run_.entryCount}, "#####"));
  PanelLine(8, 48, "   TOTAL NUMBER OF FILES: " + Masked(int64_t{run_.totalFiles}, "#####"));
  PanelLine(10, 63, "  FREE DRIVE SPACE: " + Masked(int64_t{run_.freeBytes}, "###,###,###"));
  PanelLine(11, 63,
            "  % OF TOTAL SPACE: " + screen::SingleNumberText(figures.freeShown) + "% (free)");
  PanelLine(13, 63, "  USED DRIVE SPACE: " + Masked(int64_t{run_.usedBytes}, "###,###,###"));
  PanelLine(14, 63,
            "  % OF TOTAL SPACE: " + screen::SingleNumberText(figures.usedShown) + "% (used)");
  PanelLine(16, 59, "  TOTAL DISK SPACE: " + Masked(int64_t{run_.totalBytes}, "###,###,###"));

  dos::DriveInfo(library_, run_.driveSpec, removable, remote, run_.errorCode);
  PanelLine(18, 49,
            remote != 0 ? " TYPE: REMOTE, NETWORK DRIVE" : " TYPE: LOCAL, NON-NETWORK DRIVE");
}

void Analyser::ShowAveragesAndStatistics() {
  const PanelFigures figures = ComputePanelFigures(run_);

  DrawBox(writer_, kAveragesBox);
  PanelLine(24, 32, "           AVERAGES:            ");
  PanelLine(25, 32, kPanelRule);
  PanelLine(26, 46, "  FILES PER DIRECTORY: " + Masked(figures.filesPerDirectory, "######"));
  PanelLine(27, 46, "    AVERAGE FILE SIZE: " + Masked(figures.averageFileSize, "######"));
  PanelLine(30, 32, "       FILE STATISTICS:         ");
  PanelLine(31, 32, kPanelRule);
  int16_t row = 32;
  for (const StatisticsRow& statistic : kStatisticsRows) {
    int64_t count = run_.categoryCount[static_cast<size_t>(statistic.category)];
    PanelLine(row++, 47, statistic.caption + Masked(count, "#####"));
  }

  const std::string blank(31, ' ');
  writer_.PrintAt(blank, 0, 47, 47, 9);
  writer_.PrintAt(Caption(), 0, 48, 47, 9);
  writer_.PrintAt(blank, 0, 49, 47, 9);
}

void Analyser::PanelLine(int16_t row, int16_t attribute, const std::string& text) {
  writer_.PrintAt(text, 0, row, kPanelColumn, attribute);
}

}  // namespace main_program
