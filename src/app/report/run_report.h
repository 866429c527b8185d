// The end of a surveyed run: the errors the survey met, told on standard error and by the exit
// status; and the --report, written when the run ends by `q` or by a used-up key script, for
// any other end a line on standard error that says why there is none.
#pragma once

#include <optional>
#include <string>

#include "app/options.h"
#include "app/report/survey_report.h"
#include "main/survey_result.h"
#include "pc/kernel/dos_kernel.h"

namespace app {

/// Call sequence: construct from the options, Watch() just before the machine runs (once the
/// display has set up its own signal handling), Finish() once the run has ended. Does nothing
/// without --report.
class RunReport {
 public:
  explicit RunReport(const Options& options);
  ~RunReport();
  RunReport(const RunReport&) = delete;
  RunReport& operator=(const RunReport&) = delete;

  /// What the source was found to be, as OpenSource names it ("image", "zip+imd", ...).
  void set_source_kind(const std::string& kind) {
    source_.formats = kind == "folder" || kind == "image" || kind == "block device" ? "" : kind;
  }

  /// From now until Finish, a signal that ends the process says first that no report comes.
  void Watch();

  /// The run has ended with exit status `status`, the survey's figures in `result` if it got
  /// that far, its drives in `dos`. A survey that met errors says so on standard error
  /// ("the survey is incomplete: N read errors"), with or without --report. Writes the
  /// report, or says why not. Returns the status to exit with: `status`, 1 in place of 0 when
  /// the survey met errors, or 2 when the report cannot be written.
  int Finish(const std::optional<main_program::SurveyResult>& result, pc::DosKernel& dos,
             int status);

 private:
  int WriteOrSayWhyNot(const std::optional<SurveyReport>& report, int status);

  std::optional<std::string> file_;
  ReportFormat format_;
  ReportSource source_;
  bool watching_ = false;
};

}  // namespace app
