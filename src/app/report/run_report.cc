// The report at the end of a run.
#include "app/report/run_report.h"

#include <cstdio>

#include "app/exit_status.h"
#include "app/report/json_report.h"
#include "app/report/report_file.h"
#include "app/report/signal_notice.h"
#include "app/report/text_report.h"

namespace app {

RunReport::RunReport(const Options& options)
    : file_(options.report_file),
      format_(options.report_format),
      source_(ReportSourceOf(options.source, options.dos_major, options.dos_minor)) {}

RunReport::~RunReport() {
  if (watching_) StopWatchingEndingSignals();
}

void RunReport::Watch() {
  if (!file_ || watching_) return;
  WatchEndingSignals();
  watching_ = true;
}

int RunReport::Finish(const std::optional<main_program::SurveyResult>& result, pc::Drive* drive,
                      int status) {
  if (!file_) return status;
  status = WriteOrSayWhyNot(result, drive, status);
  // Watched until here: a signal while the report is gathered or written still says so.
  if (watching_) StopWatchingEndingSignals();
  watching_ = false;
  return status;
}

int RunReport::WriteOrSayWhyNot(const std::optional<main_program::SurveyResult>& result,
                                pc::Drive* drive, int status) {
  // Only a run that ended as a user ends it, with the survey complete, has a report.
  const char* why_not = status == kInterrupted                 ? "the run was interrupted"
                        : status > kSignalExitBase             ? "the run was ended by a signal"
                        : status != 0 && status != kKeysUsedUp ? "the run failed"
                        : !result || drive == nullptr          ? "the program refused to run"
                                                               : nullptr;
  if (why_not != nullptr) {
    std::fprintf(stderr, "dirsurvey: no report written: %s\n", why_not);
    return status;
  }
  const SurveyReport report = GatherReport(source_, *result, *drive);
  const std::string text = format_ == ReportFormat::kText ? TextReport(report) : JsonReport(report);
  std::string error;
  if (!WriteReportFile(*file_, text, &error)) {
    std::fprintf(stderr, "dirsurvey: %s\n", error.c_str());
    return kUsageError;
  }
  return status;
}

}  // namespace app
