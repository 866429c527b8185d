// The command line of the host program: what machine the analyser runs on and how it is
// shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/render/phosphor.h"
#include "pc/adapter.h"
#include "pc/kernel/dos_kernel.h"

namespace app {

/// How --report writes the survey.
enum class ReportFormat { kJson, kText };

/// Everything the command line says.
struct Options {
  pc::AdapterModel adapter = pc::AdapterModel::kVga;
  int start_drive = pc::kDriveC;             // 0 = A:
  std::string source = ".";                  // what C: holds
  std::optional<std::string> second_source;  // what D: holds
  uint8_t dos_major = pc::kDefaultDosMajor;
  uint8_t dos_minor = pc::kDefaultDosMinor;
  bool remote = false;
  bool writable = false;
  bool headless = false;
  bool window = false;
  Phosphor phosphor = Phosphor::kWhite;
  std::vector<std::string> keys;  // key reads from --keys; "q" for --headless without it
  bool keys_given = false;        // --keys was given (an empty script too)
  std::optional<std::string> snapshots_dir;
  std::optional<std::string> png_dir;
  std::optional<std::string> report_file;  // "-" is standard output
  ReportFormat report_format = ReportFormat::kJson;
  bool report_format_given = false;  // --report-format was given (it needs --report)
  bool help = false;
  bool version = false;
};

/// Parses the arguments after the program name. Returns false with a one-line `error` (no
/// program name, no newline) for an unknown option, a missing or bad value, or a second
/// SOURCE, or --window with --headless.
bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error);

/// Parses a DOS version "X.Y" or "X.YY" (3.1 and 3.10 are both 3.10); false when it is not one.
bool ParseDosVersion(std::string_view text, uint8_t* major, uint8_t* minor);

/// One option as --help and the manual page describe it.
struct OptionHelp {
  std::string names;  // as typed, a value by its name: "--keys SCRIPT", "-h, --help"
  std::string text;   // what it does, in lower case and without a final stop
};

/// Every option, in the order --help and the manual page list them. Made from the same table
/// that ParseOptions reads, so a new option is one entry in options.cc.
std::vector<OptionHelp> OptionHelpTable();

}  // namespace app
