// libFuzzer target: the report writers, on a report made of arbitrary names and figures as
// GatherReport makes them (names from the medium escaped, DOS names in code page 437). The
// JSON report parses and gives back every name's escaped text, whose bytes the escaping gives
// back in turn; the text report is UTF-8 with no control character but its line ends, whatever
// the figures (the most negative ones too).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/render/cp437_unicode.h"
#include "app/report/json_report.h"
#include "app/report/report_names.h"
#include "app/report/survey_report.h"
#include "app/report/text_report.h"
#include "survey/categories.h"

namespace {

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of an escaped name: "\\" is a backslash, "\xNN" a byte; nothing else follows a
// backslash.
std::string Unescaped(const std::string& text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes += text[i];
      continue;
    }
    Check(i + 1 < text.size());
    if (text[i + 1] == '\\') {
      bytes += '\\';
      ++i;
      continue;
    }
    Check(i + 3 < text.size() && text[i + 1] == 'x');
    const int high = HexDigit(text[i + 2]), low = HexDigit(text[i + 3]);
    Check(high >= 0 && low >= 0);
    bytes += static_cast<char>(high * 16 + low);
    i += 3;
  }
  return bytes;
}

bool IsUtf8(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    char32_t c = 0;
    if (!app::DecodeUtf8(text, &at, &c)) return false;
  }
  return true;
}

// A name from the medium as the report holds it, after checking that its escaping is UTF-8
// and gives its bytes back.
std::string Escaped(const std::string& bytes) {
  const std::string text = app::EscapedName(bytes);
  Check(IsUtf8(text));
  Check(Unescaped(text) == bytes);
  return text;
}

// An optional name from the medium, and the text the report holds for it.
std::optional<std::string> MaybeEscaped(FuzzedDataProvider& in) {
  if (!in.ConsumeBool()) return std::nullopt;
  return Escaped(in.ConsumeRandomLengthString(40));
}

app::ReportDirectory Directory(FuzzedDataProvider& in, int index) {
  app::ReportDirectory d;
  d.index = index;
  d.level = in.ConsumeIntegralInRange<int>(-1, 70);
  d.dos_path = app::Cp437Text(in.ConsumeRandomLengthString(80));
  d.real_path = MaybeEscaped(in);
  d.files = in.ConsumeIntegral<int64_t>();
  d.bytes = in.ConsumeIntegral<int64_t>();
  d.file_limit_reached = in.ConsumeBool();
  d.subtree_files = in.ConsumeIntegral<int64_t>();
  d.subtree_bytes = in.ConsumeIntegral<int64_t>();
  if (in.ConsumeBool()) d.error = app::ErrorCodeName(in.ConsumeIntegral<int16_t>());
  d.read_errors = in.ConsumeIntegral<int64_t>();
  return d;
}

app::ReportError Error(FuzzedDataProvider& in) {
  app::ReportError e;
  e.drive = in.ConsumeBool() ? 'C' : 'D';
  if (in.ConsumeBool()) e.directory = in.ConsumeIntegral<int>();
  e.path = MaybeEscaped(in);
  e.call = in.PickValueInArray({"", "statx", "openat", "getdents64", "pread"});
  e.error_number = in.ConsumeIntegralInRange<int>(0, 200);
  e.message = e.error_number != 0 ? app::DosNameOfHostError(e.error_number)
                                  : app::ErrorCodeName(in.ConsumeIntegral<int16_t>());
  return e;
}

app::SurveyReport Report(FuzzedDataProvider& in) {
  app::SurveyReport r;
  r.source_path = Escaped(in.ConsumeRandomLengthString(60));
  r.kind = in.PickValueInArray(
      {app::SourceKind::kFolder, app::SourceKind::kImage, app::SourceKind::kBlockDevice});
  r.dos_version = std::to_string(in.ConsumeIntegral<uint8_t>()) + "." +
                  std::to_string(in.ConsumeIntegral<uint8_t>());
  r.free_bytes = in.ConsumeIntegral<int64_t>();
  r.total_bytes = in.ConsumeIntegral<int64_t>();
  r.used_bytes = in.ConsumeIntegral<int64_t>();
  if (in.ConsumeBool()) {
    r.host_space = app::HostSpace{in.ConsumeIntegral<uint64_t>(), in.ConsumeIntegral<uint64_t>()};
  }
  const int directories = in.ConsumeIntegralInRange<int>(0, 40);
  for (int i = 0; i < directories && in.remaining_bytes() > 0; ++i) {
    r.directories.push_back(Directory(in, i));
  }
  r.total_directories = in.ConsumeIntegral<int64_t>();
  r.total_files = in.ConsumeIntegral<int64_t>();
  r.file_bytes = in.ConsumeIntegral<int64_t>();
  for (size_t i = 0; i < r.categories.size(); ++i) {
    r.categories[i] = {std::string(survey::CategoryName(static_cast<survey::FileCategory>(i))),
                       in.ConsumeIntegral<int64_t>()};
  }
  r.average_file_size = in.ConsumeIntegral<int64_t>();
  r.used_bytes_per_file = in.ConsumeIntegral<int64_t>();
  r.files_per_directory = in.ConsumeIntegral<int64_t>();
  r.free_percent = in.ConsumeIntegral<int64_t>();
  r.used_percent = in.ConsumeIntegral<int64_t>();
  r.walk_limit_reached = in.ConsumeBool();
  r.path_limit_passed_over = in.ConsumeIntegral<int64_t>();
  const int errors = in.ConsumeIntegralInRange<int>(0, 12);
  for (int i = 0; i < errors && in.remaining_bytes() > 0; ++i) r.errors.push_back(Error(in));
  return r;
}

void CheckJson(const app::SurveyReport& report) {
  const nlohmann::json document = nlohmann::json::parse(app::JsonReport(report), nullptr, false);
  Check(!document.is_discarded());
  Check(document["source"]["path"] == report.source_path);
  const nlohmann::json& directories = document["directories"];
  Check(directories.size() == report.directories.size());
  for (size_t i = 0; i < directories.size(); ++i) {
    const std::optional<std::string>& real_path = report.directories[i].real_path;
    Check(real_path ? directories[i]["real_path"] == *real_path
                    : directories[i]["real_path"].is_null());
    Check(directories[i]["bytes"] == report.directories[i].bytes);
  }
  Check(document["errors"].size() == report.errors.size());
  Check(document["totals"]["read_errors"] == report.errors.size());
}

// The text report: UTF-8 with no character a terminal acts on (C0, DEL, C1) but line ends.
void CheckText(const app::SurveyReport& report) {
  const std::string text = app::TextReport(report);
  for (size_t at = 0; at < text.size();) {
    char32_t c = 0;
    Check(app::DecodeUtf8(text, &at, &c));
    Check(c == '\n' || (c >= 0x20 && (c < 0x7F || c > 0x9F)));
  }
  Check(!text.empty() && text.back() == '\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const app::SurveyReport report = Report(in);
  CheckJson(report);
  CheckText(report);
  return 0;
}
