// The report as plain text for people: an aligned table of the directories (DOS path, real
// path, files, bytes, and those of the subtree) with the totals below it, then the errors.
#pragma once

#include <string>

#include "app/report/survey_report.h"

namespace app {

/// "the survey is incomplete: N read errors" ("1 read error"), as the report and standard
/// error say it.
std::string IncompleteSurvey(size_t errors);

/// The report as an aligned table and its totals, UTF-8, one directory a line. A control
/// character in a name shows as \xNN, so that no name can break a line.
std::string TextReport(const SurveyReport& report);

}  // namespace app
