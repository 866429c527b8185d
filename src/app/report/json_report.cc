// Writing the JSON report.
#include "app/report/json_report.h"

#include <nlohmann/json.hpp>

namespace app {
namespace {

// Keys in the order they are set, so the document reads as the report is laid out.
using Json = nlohmann::ordered_json;

// The braces become an object because each inner pair starts with a string; an element of another
// shape would turn the whole list into an array. The drive letter is wrapped in a one-character
// string, since nlohmann-json stores a bare char as a number.
Json Source(const SurveyReport& report) {
  return {{"path", report.source_path},
          {"kind", KindName(report)},
          {"dos_version", report.dos_version},
          {"drive", std::string(1, report.drive)}};
}

Json Volume(const SurveyReport& report) {
  Json volume = {{"free_bytes", report.free_bytes},
                 {"total_bytes", report.total_bytes},
                 {"used_bytes", report.used_bytes}};
  // Without host figures the "host" key is left out, not set to null as OrNull would do, so a
  // reader must test for the key.
  if (report.host_space) {
    volume["host"] = {{"free_bytes", report.host_space->free_bytes},
                      {"total_bytes", report.host_space->total_bytes}};
  }
  return volume;
}

// A value that may be missing: null then.
template <typename T>
Json OrNull(const std::optional<T>& value) {
  // Both branches are spelled as Json because the conditional needs one type. A value that is
  // present but zero or empty stays as it is; only an absent one turns into null.
  return value ? Json(*value) : Json(nullptr);
}

Json Directory(const ReportDirectory& directory) {
  return {{"index", directory.index},
          {"level", directory.level},
          {"dos_path", directory.dos_path},
          {"real_path", OrNull(directory.real_path)},
          {"files", directory.files},
          {"bytes", directory.bytes},
          {"file_limit_reached", directory.file_limit_reached},
          {"subtree_files", directory.subtree_files},
          {"subtree_bytes", directory.subtree_bytes},
          {"error", OrNull(directory.error)},
          {"read_errors", directory.read_errors}};
}

Json Totals(const SurveyReport& report) {
  // Made an object up front, so that a report with no categories gives {} and not null.
  Json categories = Json::object();
  for (const auto& [name, count] : report.categories) categories[name] = count;
  return {{"directories", report.total_directories},
          {"files", report.total_files},
          {"file_bytes", report.file_bytes},
          {"categories", categories},
          {"average_file_size", report.average_file_size},
          {"used_bytes_per_file", report.used_bytes_per_file},
          {"files_per_directory", report.files_per_directory},
          {"free_percent", report.free_percent},
          {"used_percent", report.used_percent},
          {"read_errors", report.errors.size()}};
}

// An empty call and an error number of 0 stand for "none" and become null, while directory and
// path are optionals, so an empty string in them stays "".
Json Error(const ReportError& error) {
  return {{"drive", std::string(1, error.drive)},
          {"directory", OrNull(error.directory)},
          {"path", OrNull(error.path)},
          {"call", error.call.empty() ? Json(nullptr) : Json(error.call)},
          {"errno", error.error_number != 0 ? Json(error.error_number) : Json(nullptr)},
          {"message", error.message}};
}

}  // namespace

std::string JsonReport(const SurveyReport& report) {
  Json document = {{"format", "dirsurvey-report"}, {"version", kReportVersion}};
  document["source"] = Source(report);
  document["volume"] = Volume(report);
  // An explicit array, so that a report without directories gives [] and not null; the errors
  // below are built the same way.
  Json directories = Json::array();
  for (const ReportDirectory& directory : report.directories) {
    directories.push_back(Directory(directory));
  }
  // Moved to spare a copy of the whole list; `directories` must not be used after this.
  document["directories"] = std::move(directories);
  document["totals"] = Totals(report);
  document["walk_limit_reached"] = report.walk_limit_reached;
  document["path_limit_passed_over"] = report.path_limit_passed_over;
  Json errors = Json::array();
  for (const ReportError& error : report.errors) errors.push_back(Error(error));
  document["errors"] = std::move(errors);
  // Every text is UTF-8 already; a stray byte would be replaced rather than throw.
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace app
