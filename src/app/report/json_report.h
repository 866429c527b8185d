// The report as one JSON document (UTF-8), made with nlohmann-json.
#pragma once

#include <string>

#include "app/report/survey_report.h"

namespace app {

/// The version of the report's layout, raised whenever a field changes its meaning.
inline constexpr int kReportVersion = 2;

/// The report as a JSON document: "format" "dirsurvey-report", "version" kReportVersion, then
/// "source", "volume", "directories", "totals", "walk_limit_reached", "path_limit_passed_over"
/// and "errors"; indented, with a final newline. A value that is missing is null.
std::string JsonReport(const SurveyReport& report);

}  // namespace app
