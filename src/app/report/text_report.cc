// Writing the text report.
#include "app/report/text_report.h"

#include <algorithm>
#include <array>
#include <vector>

namespace app {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
// Marks the file count of a directory that held more files than the survey counts.
constexpr char kLimitMark = '+';
// Marks a directory that the survey could not read whole, before the error's name.
constexpr char kErrorMark = '!';

// 1,234,567: digits in groups of three.
std::string Grouped(int64_t value) {
  // The magnitude in unsigned arithmetic, which holds that of the most negative value too.
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : value;
  const std::string digits = std::to_string(magnitude);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return value < 0 ? "-" + text : text;
}

void AppendHex(unsigned char byte, std::string& out) {
  out += "\\x";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 15];
}

// The text with its control characters as \xNN, each byte of them: the C0 controls, DEL and
// the C1 controls (U+0080 to U+009F, two bytes in UTF-8), which a terminal would act on.
std::string Printable(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (byte < 0x20 || byte == 0x7F) {
      AppendHex(byte, out);
    } else if (c1) {
      AppendHex(byte, out);
      AppendHex(static_cast<unsigned char>(text[++i]), out);
    } else {
      out += text[i];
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

// One line of the table: the texts of its columns, the first two aligned left, the others
// right; then what is wrong with it, if anything.
struct Row {
  std::array<std::string, 6> columns;
  std::string note;
};
constexpr size_t kLeftColumns = 2;

std::string Table(const SurveyReport& report) {
  std::vector<Row> rows = {
      {{"DOS PATH", "REAL PATH", "FILES ", "BYTES", "SUBTREE FILES", "SUBTREE BYTES"}, ""}};
  for (const ReportDirectory& d : report.directories) {
    rows.push_back({{Printable(d.dos_path), d.real_path ? Printable(*d.real_path) : "?",
                     Grouped(d.files) + (d.file_limit_reached ? kLimitMark : ' '), Grouped(d.bytes),
                     Grouped(d.subtree_files), Grouped(d.subtree_bytes)},
                    d.error ? std::string(1, kErrorMark) + " " + *d.error : ""});
  }
  std::array<size_t, 6> widths{};
  for (const Row& row : rows) {
    for (size_t c = 0; c < widths.size(); ++c) {
      widths[c] = std::max(widths[c], Width(row.columns[c]));
    }
  }
  std::string text;
  for (const Row& row : rows) {
    std::string line;
    for (size_t c = 0; c < widths.size(); ++c) {
      if (c > 0) line += "  ";
      line += c < kLeftColumns ? PadRight(row.columns[c], widths[c])
                               : PadLeft(row.columns[c], widths[c]);
    }
    if (!row.note.empty()) line += "  " + row.note;
    text += line + "\n";
  }
  return text;
}

// Each error the survey met, one a line.
std::string Errors(const SurveyReport& report) {
  std::string text = IncompleteSurvey(report.errors.size()) + "\n";
  text[0] = 'T';
  for (const ReportError& error : report.errors) {
    text += "  " + std::string(1, error.drive) + ": " +
            (error.path ? Printable(*error.path) : "?") + ": " +
            (error.call.empty() ? "" : error.call + ": ") + error.message + "\n";
  }
  return text;
}

std::string Totals(const SurveyReport& report) {
  std::vector<std::pair<std::string, std::string>> lines = {
      {"Source", Printable(report.source_path) + " (" + KindName(report) + ", DOS " +
                     report.dos_version + ", drive " + report.drive + ":)"},
      {"Directories", Grouped(report.total_directories)},
      {"Files", Grouped(report.total_files)},
      {"Bytes in files", Grouped(report.file_bytes)},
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
  lines.push_back({"Used bytes per file",
                   Grouped(report.used_bytes_per_file) + " (the screen's AVERAGE FILE SIZE)"});
  for (const auto& [name, count] : report.categories) lines.push_back({name, Grouped(count)});

  size_t width = 0;
  for (const auto& line : lines) width = std::max(width, Width(line.first) + 1);
  std::string text;
  for (const auto& [label, value] : lines)
    text += PadRight(label + ":", width) + "  " + value + "\n";
  return text;
}

}  // namespace

std::string IncompleteSurvey(size_t errors) {
  return "the survey is incomplete: " + Grouped(static_cast<int64_t>(errors)) +
         (errors == 1 ? " read error" : " read errors");
}

std::string TextReport(const SurveyReport& report) {
  std::string text = Table(report);
  if (std::any_of(report.directories.begin(), report.directories.end(),
                  [](const ReportDirectory& d) { return d.file_limit_reached; })) {
    text +=
        std::string(1, kLimitMark) + " more than 10,000 files: only the first 10,000 are counted\n";
  }
  if (std::any_of(report.directories.begin(), report.directories.end(),
                  [](const ReportDirectory& d) { return d.error.has_value(); })) {
    text += std::string(1, kErrorMark) +
            " the survey could not read the directory whole: its figures fall short\n";
  }
  if (report.walk_limit_reached) {
    text += "The tree holds more directories than the table: the walk stopped at " +
            std::to_string(report.directories.size()) + ".\n";
  }
  if (report.path_limit_passed_over > 0) {
    text += Grouped(report.path_limit_passed_over) +
            (report.path_limit_passed_over == 1 ? " directory was" : " directories were") +
            " passed over, and what lies below: a DOS path holds at most 63 characters.\n";
  }
  text += "\n" + Totals(report);
  if (!report.errors.empty()) text += "\n" + Errors(report);
  return text;
}

}  // namespace app
