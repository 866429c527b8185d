// Parsing the command line.
#include "app/options.h"

#include "app/key_script.h"
#include "pc/printable_text.h"

namespace app {
namespace {

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

bool ParseDosVersion(std::string_view text, uint8_t* major, uint8_t* minor) {
  size_t dot = text.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view high = text.substr(0, dot);
  std::string_view low = text.substr(dot + 1);
  if (!IsDigits(high) || high.size() > 2 || !IsDigits(low) || low.size() > 2) return false;
  int major_value = std::stoi(std::string(high));
  int minor_value = std::stoi(std::string(low));
  if (low.size() == 1) minor_value *= 10;  // "3.1" is DOS 3.10
  if (major_value < 2) return false;       // function 30h came with DOS 2
  *major = static_cast<uint8_t>(major_value);
  *minor = static_cast<uint8_t>(minor_value);
  return true;
}

bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error) {
  bool source_given = false;
  bool options_ended = false;
  bool report_format_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (!options_ended && arg == "-h") arg = "--help";  // the usual short forms
    if (!options_ended && arg == "-V") arg = "--version";
    if (options_ended || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      if (arg.size() > 1 && arg[0] == '-' && !options_ended) {
        *error = "unknown option '" + pc::PrintableText(arg) + "' (try --help)";
        return false;
      }
      if (source_given) {
        *error = "more than one SOURCE: '" + pc::PrintableText(options->source) + "' and '" +
                 pc::PrintableText(arg) + "'";
        return false;
      }
      options->source = arg;
      source_given = true;
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> inline_value;
    if (size_t equals = arg.find('='); equals != std::string::npos) {
      name = arg.substr(0, equals);
      inline_value = arg.substr(equals + 1);
    }

    bool* flag = name == "--remote"     ? &options->remote
                 : name == "--writable" ? &options->writable
                 : name == "--headless" ? &options->headless
                 : name == "--window"   ? &options->window
                 : name == "--help"     ? &options->help
                 : name == "--version"  ? &options->version
                                        : nullptr;
    if (flag != nullptr) {
      if (inline_value) {
        *error = "option " + name + " takes no value";
        return false;
      }
      *flag = true;
      continue;
    }

    if (name != "--adapter" && name != "--start-drive" && name != "--d" &&
        name != "--dos-version" && name != "--keys" && name != "--snapshots" && name != "--png" &&
        name != "--report" && name != "--report-format" && name != "--phosphor") {
      *error = "unknown option '" + pc::PrintableText(name) + "' (try --help)";
      return false;
    }
    std::string value;
    if (inline_value) {
      value = *inline_value;
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      *error = "option " + name + " needs a value";
      return false;
    }

    if (name == "--adapter") {
      std::optional<pc::AdapterModel> model = pc::ParseAdapterModel(value);
      if (!model) {
        *error = "unknown adapter '" + pc::PrintableText(value) + "' (one of " +
                 pc::AdapterModelNames() + ")";
        return false;
      }
      options->adapter = *model;
    } else if (name == "--start-drive") {
      char letter = value.size() == 1 ? value[0] : '\0';
      if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
      if (letter < 'A' || letter > 'Z') {
        *error = "bad drive letter '" + pc::PrintableText(value) + "' for --start-drive (A to Z)";
        return false;
      }
      options->start_drive = letter - 'A';
    } else if (name == "--d") {
      if (value.empty()) {
        *error = "option --d needs a SOURCE";
        return false;
      }
      options->second_source = value;
    } else if (name == "--dos-version") {
      if (!ParseDosVersion(value, &options->dos_major, &options->dos_minor)) {
        *error = "bad DOS version '" + pc::PrintableText(value) + "' (X.Y, such as 3.30 or 6.22)";
        return false;
      }
    } else if (name == "--keys") {
      std::string key_error;
      if (!ParseKeyScript(value, &options->keys, &key_error)) {
        *error = pc::PrintableText(key_error);
        return false;
      }
    } else if (name == "--report") {
      if (value.empty()) {
        *error = "option --report needs a FILE (- for standard output)";
        return false;
      }
      options->report_file = value;
    } else if (name == "--report-format") {
      if (value != "json" && value != "text") {
        *error = "unknown report format '" + pc::PrintableText(value) + "' (json or text)";
        return false;
      }
      options->report_format = value == "json" ? ReportFormat::kJson : ReportFormat::kText;
      report_format_given = true;
    } else if (name == "--phosphor") {
      std::optional<Phosphor> phosphor = ParsePhosphor(value);
      if (!phosphor) {
        *error = "unknown phosphor '" + pc::PrintableText(value) + "' (one of white, green, amber)";
        return false;
      }
      options->phosphor = *phosphor;
    } else if (value.empty()) {
      *error = "option " + name + " needs a folder";
      return false;
    } else if (name == "--snapshots") {
      options->snapshots_dir = value;
    } else {
      options->png_dir = value;
    }
  }
  if (report_format_given && !options->report_file) {
    *error = "option --report-format needs --report";
    return false;
  }
  if (options->window && options->headless) {
    *error = "options --window and --headless exclude each other";
    return false;
  }
  if (source_given && options->source.empty()) {
    *error = "SOURCE is empty";
    return false;
  }
  return true;
}

std::vector<OptionHelp> OptionHelpTable() {
  return {
      {"--adapter MODEL", "display adapter (default vga): " + pc::AdapterModelNames()},
      {"--start-drive LETTER", "the drive current when the program starts (default C)"},
      {"--d SOURCE", "a second drive D:, directory or image"},
      {"--dos-version X.Y", "what DOS reports as its version (default 6.22)"},
      {"--remote", "report C: as a network drive"},
      {"--writable", "allow writes to host-folder drives"},
      {"--headless", "no terminal: keys come from --keys"},
      {"--window", "show the screen in a desktop window instead of the terminal"},
      {"--phosphor COLOUR",
       "a monochrome monitor's colour in the window and the pictures: white, green or amber "
       "(default white)"},
      {"--keys SCRIPT",
       "keys to type, in order; special keys are written <up> <down> <left> <right> <home> "
       "<end> <pgup> <pgdn> <ins> <del> <f1>..<f10> <esc> <enter> <tab> <bs> <lt>"},
      {"--snapshots DIR", "write a text snapshot of the screen at every key read and at the end"},
      {"--png DIR", "write a PNG picture at the same moments"},
      {"--report FILE", "after the run, the survey as JSON (- = standard output)"},
      {"--report-format F", "json (the default) or text, an aligned table"},
      {"-h, --help", "show the help text and exit"},
      {"-V, --version", "show the version and exit"},
  };
}

}  // namespace app
