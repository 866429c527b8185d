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

int RunReport::Finish(const std::optional<main_program::SurveyResult>& result, pc::DosKernel& dos,
                      int status) {
  // The report is gathered for --report, and for a survey that met errors, which the exit
  // status and standard error tell of with or without one.
  std::optional<SurveyReport> report;
  if (result && (file_ || SurveyMetErrors(*result, dos))) {
    report = GatherReport(source_, *result, dos);
  }
  if (report && !report->errors.empty()) {
    std::fprintf(stderr, "dirsurvey: %s\n", IncompleteSurvey(report->errors.size()).c_str());
    if (status == 0) status = kSurveyIncomplete;
  }
  if (!file_) return status;
  status = WriteOrSayWhyNot(report, status);
  // Watched until here: a signal while the report is gathered or written still says so.
  if (watching_) StopWatchingEndingSignals();
  watching_ = false;
  return status;
}

int RunReport::WriteOrSayWhyNot(const std::optional<SurveyReport>& report, int status) {
  // Only a run that ended as a user ends it, with the survey complete, has a report.
  const char* why_not = nullptr;
  if (status == kInterrupted) {
    why_not = "the run was interrupted";
  } else if (status > kSignalExitBase) {
    why_not = "the run was ended by a signal";
  } else if (status != 0 && status != kKeysUsedUp && status != kSurveyIncomplete) {
    why_not = "the run failed";
  } else if (!report) {
    why_not = "the program refused to run";
  }
  if (why_not != nullptr) {
    std::fprintf(stderr, "dirsurvey: no report written: %s\n", why_not);
    return status;
  }
  const std::string text =
      format_ == ReportFormat::kText ? TextReport(*report) : JsonReport(*report);
  std::string error;
  if (!WriteReportFile(*file_, text, &error)) {
    std::fprintf(stderr, "dirsurvey: %s\n", error.c_str());
    return kUsageError;
  }
  return status;
}

}  // namespace app
