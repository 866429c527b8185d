// The main program's one state object, created at start and kept until the end, and the
// routines of the run, which share it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dos/library.h"
#include "main/survey_result.h"
#include "pc/platform.h"
#include "screen/packed_screen.h"
#include "screen/text_writer.h"
#include "survey/run_state.h"
#include "survey/survey.h"

namespace main_program {

/// The main program's state, created at start and kept until the end.
class Analyser {
 public:
  /// `result`, when given, receives the survey's figures once the survey is complete.
  explicit Analyser(pc::Platform& platform, std::optional<SurveyResult>* result = nullptr);

  /// The run, in order; never returns (it ends through the console).
  [[noreturn]] void Run();

 private:
  // The run (analyser.cc).
  [[noreturn]] void RefuseToRun(const std::string& message, int16_t column);
  void ShowPleaseWait();
  void ComputeDiskFigures();
  void ComputePageCount();
  void EraseMessage();
  [[noreturn]] void LeaveProgram();
  std::string WaitForKey();

  // The listing pages (listing.cc).
  [[noreturn]] void ShowListing();
  void DrawPage();
  void WriteTableLine();
  void PagePrompt();
  void FinalPrompt();
  // What both prompts do: draw the box, then read keys until `m` (`q` leaves the program,
  // any other key sounds the bell).
  void DrawPrompt();
  void AwaitMore();
  void DrawArrow();

  // The summary panels (summary_panels.cc).
  void ShowSpaceAnalysis();
  void ShowAveragesAndStatistics();
  // Writes one line of a panel at row `row` of the panels' column.
  void PanelLine(int16_t row, int16_t attribute, const std::string& text);

  pc::Platform& platform_;
  dos::Library library_;
  screen::TextWriter writer_;
  screen::PackedScreenRenderer renderer_;
  survey::RunState run_;
  survey::Survey survey_;
  std::optional<SurveyResult>* result_;

  int16_t adapterFlags_ = 0;
  int16_t driveNumber_ = 0;
  std::string currentDirectory_;
  std::string dirOpPath_;

  // Listing state.
  int nextIndex_ = 0;
  int pageEnd_ = 0;
  int16_t tableRow_ = 5;
  bool endReached_ = false;
  std::string promptLine_;
  std::string keyText_;

  // Panel state: the remote_ flag keeps its value when DriveInfo does not write it.
  int16_t removable_ = 0;
  int16_t remote_ = 0;
};

}  // namespace main_program
