// Writing the text report.
#include "app/report/text_report.h"

#include <algorithm>

namespace app {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
// Marks the file count of a directory that held more files than the survey counts.
constexpr char kLimitMark = '+';

// 1,234,567: digits in groups of three.
std::string Grouped(int64_t value) {
  const std::string digits = std::to_string(value < 0 ? -value : value);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return value < 0 ? "-" + text : text;
}

// The text with its control characters as \xNN.
std::string Printable(const std::string& text) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// The characters of a UTF-8 text, which is how wide it shows.
size_t Width(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::string PadRight(const std::string& text, size_t width) {
  return text + std::string(width - std::min(width, Width(text)), ' ');
}

std::string PadLeft(const std::string& text, size_t width) {
  return std::string(width - std::min(width, Width(text)), ' ') + text;
}

struct Row {
  std::string dos_path, real_path, files, bytes;
};

std::string Table(const SurveyReport& report) {
  std::vector<Row> rows = {{"DOS PATH", "REAL PATH", "FILES ", "BYTES"}};
  for (const ReportDirectory& directory : report.directories) {
    rows.push_back({Printable(directory.dos_path),
                    directory.real_path ? Printable(*directory.real_path) : "?",
                    Grouped(directory.files) + (directory.file_limit_reached ? kLimitMark : ' '),
                    Grouped(directory.bytes)});
  }
  size_t dos_width = 0, real_width = 0, files_width = 0, bytes_width = 0;
  for (const Row& row : rows) {
    dos_width = std::max(dos_width, Width(row.dos_path));
    real_width = std::max(real_width, Width(row.real_path));
    files_width = std::max(files_width, Width(row.files));
    bytes_width = std::max(bytes_width, Width(row.bytes));
  }
  std::string text;
  for (const Row& row : rows) {
    text += PadRight(row.dos_path, dos_width) + "  " + PadRight(row.real_path, real_width) + "  " +
            PadLeft(row.files, files_width) + "  " + PadLeft(row.bytes, bytes_width) + "\n";
  }
  return text;
}

std::string Totals(const SurveyReport& report) {
  std::vector<std::pair<std::string, std::string>> lines = {
      {"Source", Printable(report.source_path) + " (" + KindName(report) + ", DOS " +
                     report.dos_version + ", drive " + report.drive + ":)"},
      {"Directories", Grouped(report.total_directories)},
      {"Files", Grouped(report.total_files)},
      {"Free space",
       Grouped(report.free_bytes) + " bytes (" + std::to_string(report.free_percent) + "%)"},
      {"Used space",
       Grouped(report.used_bytes) + " bytes (" + std::to_string(report.used_percent) + "%)"},
      {"Total space", Grouped(report.total_bytes) + " bytes"},
  };
  if (report.host_space) {
    lines.push_back(
        {"Host file system", Grouped(static_cast<int64_t>(report.host_space->free_bytes)) + " of " +
                                 Grouped(static_cast<int64_t>(report.host_space->total_bytes)) +
                                 " bytes free"});
  }
  lines.push_back({"Files per directory", Grouped(report.files_per_directory)});
  lines.push_back({"Average file size", Grouped(report.average_file_size) + " bytes"});
  for (const auto& [name, count] : report.categories) lines.push_back({name, Grouped(count)});

  size_t width = 0;
  for (const auto& line : lines) width = std::max(width, Width(line.first) + 1);
  std::string text;
  for (const auto& [label, value] : lines)
    text += PadRight(label + ":", width) + "  " + value + "\n";
  return text;
}

}  // namespace

std::string TextReport(const SurveyReport& report) {
  std::string text = Table(report);
  if (std::any_of(report.directories.begin(), report.directories.end(),
                  [](const ReportDirectory& d) { return d.file_limit_reached; })) {
    text +=
        std::string(1, kLimitMark) + " more than 10,000 files: only the first 10,000 are counted\n";
  }
  if (report.walk_limit_reached) {
    text += "The tree holds more directories than the table: the walk stopped at " +
            std::to_string(report.directories.size()) + ".\n";
  }
  return text + "\n" + Totals(report);
}

}  // namespace app
