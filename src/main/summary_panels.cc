// The summary panels beside the table: SPACE ANALYSIS, then AVERAGES with FILE STATISTICS
// and the caption at the foot of the screen.
#include <string>

#include "dos/drive_info.h"
#include "main/analyser.h"
#include "main/panel_figures.h"
#include "main/screen_layout.h"
#include "screen/number_text.h"
#include "screen/numeric_mask.h"

namespace main_program {
namespace {

constexpr int16_t kPanelColumn = 46;
constexpr int16_t kFillCode0 = 0;
const std::string kPanelRule(32, '\xC4');

// The panels' attributes: SPACE ANALYSIS on cyan, AVERAGES and FILE STATISTICS on green.
constexpr int16_t kSpaceTextAttribute = 48;     // black on cyan
constexpr int16_t kSpaceFigureAttribute = 63;   // white on cyan: free and used space
constexpr int16_t kTotalSpaceAttribute = 59;    // light cyan on cyan
constexpr int16_t kDriveTypeAttribute = 49;     // blue on cyan
constexpr int16_t kAveragesTextAttribute = 32;  // black on green
constexpr int16_t kAverageAttribute = 46;       // yellow on green
constexpr int16_t kStatisticAttribute = 47;     // white on green

// The caption at the foot of the screen, under the panels: a blank row, the caption, a blank
// row, in light blue on black.
constexpr Area kCaptionArea{47, 49, 47, 31};
constexpr int16_t kCaptionAttribute = 9;

// The caption's text: the product and its version, centred in the caption's width.
std::string Caption() {
  constexpr size_t kWidth = kCaptionArea.width;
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

  PanelLine(5, kSpaceTextAttribute, "         SPACE ANALYSIS:");
  PanelLine(6, kSpaceTextAttribute, kPanelRule);
  PanelLine(7, kSpaceTextAttribute,
            "       TOTAL DIRECTORIES: " + Masked(int64_t{run_.entryCount}, "#####"));
  PanelLine(8, kSpaceTextAttribute,
            "   TOTAL NUMBER OF FILES: " + Masked(int64_t{run_.totalFiles}, "#####"));
  PanelLine(10, kSpaceFigureAttribute,
            "  FREE DRIVE SPACE: " + Masked(int64_t{run_.freeBytes}, "###,###,###"));
  PanelLine(11, kSpaceFigureAttribute,
            "  % OF TOTAL SPACE: " + screen::SingleNumberText(figures.freeShown) + "% (free)");
  PanelLine(13, kSpaceFigureAttribute,
            "  USED DRIVE SPACE: " + Masked(int64_t{run_.usedBytes}, "###,###,###"));
  PanelLine(14, kSpaceFigureAttribute,
            "  % OF TOTAL SPACE: " + screen::SingleNumberText(figures.usedShown) + "% (used)");
  PanelLine(16, kTotalSpaceAttribute,
            "  TOTAL DISK SPACE: " + Masked(int64_t{run_.totalBytes}, "###,###,###"));

  dos::DriveInfo(library_, run_.driveSpec, removable_, remote_, run_.errorCode);
  PanelLine(18, kDriveTypeAttribute,
            remote_ != 0 ? " TYPE: REMOTE, NETWORK DRIVE" : " TYPE: LOCAL, NON-NETWORK DRIVE");
}

void Analyser::ShowAveragesAndStatistics() {
  const PanelFigures figures = ComputePanelFigures(run_);

  DrawBox(writer_, kAveragesBox);
  PanelLine(24, kAveragesTextAttribute, "           AVERAGES:            ");
  PanelLine(25, kAveragesTextAttribute, kPanelRule);
  PanelLine(26, kAverageAttribute,
            "  FILES PER DIRECTORY: " + Masked(figures.filesPerDirectory, "######"));
  PanelLine(27, kAverageAttribute,
            "    AVERAGE FILE SIZE: " + Masked(figures.averageFileSize, "######"));
  PanelLine(30, kAveragesTextAttribute, "       FILE STATISTICS:         ");
  PanelLine(31, kAveragesTextAttribute, kPanelRule);
  int16_t row = 32;
  for (const StatisticsRow& statistic : kStatisticsRows) {
    int64_t count = run_.categoryCount[static_cast<size_t>(statistic.category)];
    PanelLine(row++, kStatisticAttribute, statistic.caption + Masked(count, "#####"));
  }

  const std::string blank(kCaptionArea.width, ' ');
  const Area& caption = kCaptionArea;
  writer_.PrintAt(blank, 0, caption.top, caption.left, kCaptionAttribute);
  writer_.PrintAt(Caption(), 0, caption.top + 1, caption.left, kCaptionAttribute);
  writer_.PrintAt(blank, 0, caption.bottom, caption.left, kCaptionAttribute);
}

void Analyser::PanelLine(int16_t row, int16_t attribute, const std::string& text) {
  writer_.PrintAt(text, 0, row, kPanelColumn, attribute);
}

}  // namespace main_program
