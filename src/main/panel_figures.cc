// The panels' figures.
#include "main/panel_figures.h"

#include <cmath>

namespace main_program {
namespace {

// A whole-number figure worked out in double precision, rounded down, kept in single
// precision; 0 when there is nothing to divide by.
float WholeQuotient(double dividend, double divisor, double addend) {
  if (divisor == 0.0) return 0.0f;
  return static_cast<float>(std::floor(dividend / divisor + addend));
}

}  // namespace

PanelFigures ComputePanelFigures(const survey::RunState& run) {
  PanelFigures figures;
  figures.freeShown = std::floor(run.freePercent);
  figures.usedShown = std::floor(run.usedPercent);
  figures.filesPerDirectory = WholeQuotient(run.totalFiles, run.entryCount, 1.0);
  figures.averageFileSize = WholeQuotient(run.usedBytes, run.totalFiles, 0.0);
  return figures;
}

}  // namespace main_program
