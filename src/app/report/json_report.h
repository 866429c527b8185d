// The report as one JSON document (UTF-8), made with nlohmann-json.
#pragma once

#include <string>

#include "app/report/survey_report.h"

namespace app {

/// The report as a JSON document: "format" "dirsurvey-report", "version" 1, then "source",
/// "volume", "directories", "totals" and "walk_limit_reached"; indented, with a final newline.
std::string JsonReport(const SurveyReport& report);

}  // namespace app
