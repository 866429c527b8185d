// Parsing the command line.
#include "app/options.h"

#include "app/key_script.h"
#include "pc/ascii_case.h"
#include "pc/printable_text.h"

namespace app {
namespace {

// Turns the command line into an Options value, driven by one table that also supplies the help
// text. ParseOptions walks the arguments, keeps the one SOURCE itself and passes the rest to
// TakeOption, which finds the table row and either sets its flag or runs its apply function on the
// value. Rules that span several options are checked after the walk, so the order of the arguments
// does not matter to them. The first error ends the parse with one line of text, and what was
// stored before it stays in the Options.
bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

// Writes the two results only on success, so a refused version leaves the caller's values as they
// were.
bool ParseDosVersion(std::string_view text, uint8_t* major, uint8_t* minor) {
  size_t dot = text.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view high = text.substr(0, dot);
  std::string_view low = text.substr(dot + 1);
  // Two digits at most keep std::stoi from throwing and let both numbers fit in a uint8_t.
  if (!IsDigits(high) || high.size() > 2 || !IsDigits(low) || low.size() > 2) return false;
  int major_value = std::stoi(std::string(high));
  int minor_value = std::stoi(std::string(low));
  // The minor version counts in hundredths: "3.1" and "3.10" both give 10, while "3.01" gives 1.
  if (low.size() == 1) minor_value *= 10;  // "3.1" is DOS 3.10
  if (major_value < 2) return false;       // function 30h came with DOS 2
  *major = static_cast<uint8_t>(major_value);
  *minor = static_cast<uint8_t>(minor_value);
  return true;
}

namespace {

// One option: its names, what --help says of it, and either the flag it sets or the name of
// its value and what it does with it (false with a one-line `error` for a bad value).
struct OptionSpec {
  std::string_view name;        // "--adapter"
  std::string_view short_name;  // "-h", or ""
  std::string help;
  bool Options::*flag = nullptr;
  std::string_view value_name = "";  // "MODEL"
  // Called without a null check when flag is null, so a row must have one or the other.
  bool (*apply)(const std::string& value, Options* options, std::string* error) = nullptr;
};

// A value that must not be empty.
bool NonEmpty(const std::string& value, std::string_view what, std::string* error) {
  if (!value.empty()) return true;
  *error = std::string(what);
  return false;
}

// Returns false in every case, so an apply function can set the error and fail in a single return
// statement.
bool Refuse(std::string_view what, const std::string& value, std::string_view hint,
            std::string* error) {
  *error = std::string(what) + " '" + pc::PrintableText(value) + "' (" + std::string(hint) + ")";
  return false;
}

// The rows are built once and live until the program ends, which keeps the pointers FindOption
// returns valid. Their order is the order of OptionHelpTable's list.
const std::vector<OptionSpec>& OptionTable() {
  static const std::vector<OptionSpec> table = {
      {"--adapter", "", "display adapter (default vga): " + pc::AdapterModelNames(), nullptr,
       "MODEL",
       [](const std::string& value, Options* options, std::string* error) {
         std::optional<pc::AdapterModel> model = pc::ParseAdapterModel(value);
         if (!model) {
           return Refuse("unknown adapter", value, "one of " + pc::AdapterModelNames(), error);
         }
         options->adapter = *model;
         return true;
       }},
      {"--start-drive", "",
       "the drive current when the program starts (default " +
           std::string(1, static_cast<char>('A' + pc::kDriveC)) + ")",
       nullptr, "LETTER",
       [](const std::string& value, Options* options, std::string* error) {
         // A value that is not exactly one character becomes NUL, which the range check below
         // refuses along with other non-letters.
         char letter = value.size() == 1 ? value[0] : '\0';
         letter = pc::AsciiUpper(letter);
         if (letter < 'A' || letter > 'Z') {
           *error =
               "bad drive letter '" + pc::PrintableText(value) + "' for --start-drive (A to Z)";
           return false;
         }
         // Drives count from A = 0, so "c" is stored as 2.
         options->start_drive = letter - 'A';
         return true;
       }},
      {"--d", "", "a second drive D:, directory or image", nullptr, "SOURCE",
       [](const std::string& value, Options* options, std::string* error) {
         // An empty value can arrive as "--d=" or as an empty argument.
         if (!NonEmpty(value, "option --d needs a SOURCE", error)) return false;
         options->second_source = value;
         return true;
       }},
      {"--dos-version", "",
       "what DOS reports as its version (default " + std::to_string(pc::kDefaultDosMajor) + "." +
           std::to_string(pc::kDefaultDosMinor) + ")",
       nullptr, "X.Y",
       [](const std::string& value, Options* options, std::string* error) {
         return ParseDosVersion(value, &options->dos_major, &options->dos_minor) ||
                Refuse("bad DOS version", value, "X.Y, such as 3.30 or 6.22", error);
       }},
      {"--remote", "", "report C: as a network drive", &Options::remote},
      {"--writable", "", "allow writes to host-folder drives", &Options::writable},
      {"--headless", "",
       "no terminal: keys come from --keys; without --keys the run types q at the first "
       "prompt, so that it surveys, reports and ends",
       &Options::headless},
      {"--window", "", "show the screen in a desktop window instead of the terminal",
       &Options::window},
      {"--phosphor", "",
       "a monochrome monitor's colour in the window and the pictures: white, green or amber "
       "(default white)",
       nullptr, "COLOUR",
       [](const std::string& value, Options* options, std::string* error) {
         std::optional<Phosphor> phosphor = ParsePhosphor(value);
         if (!phosphor) {
           return Refuse("unknown phosphor", value, "one of white, green, amber", error);
         }
         options->phosphor = *phosphor;
         return true;
       }},
      {"--keys", "",
       "keys to type, in order; special keys are written <up> <down> <left> <right> <home> "
       "<end> <pgup> <pgdn> <ins> <del> <f1>..<f10> <esc> <enter> <tab> <bs> <lt>",
       nullptr, "SCRIPT",
       [](const std::string& value, Options* options, std::string* error) {
         std::string key_error;
         // Set even for an empty script: "--keys=" means no keys at all, and ParseOptions then
         // does not put in its default q.
         options->keys_given = true;
         // ParseKeyScript clears the list first, so a second --keys replaces the first instead of
         // adding to it.
         if (ParseKeyScript(value, &options->keys, &key_error)) return true;
         *error = pc::PrintableText(key_error);
         return false;
       }},
      {"--snapshots", "", "write a text snapshot of the screen at every key read and at the end",
       nullptr, "DIR",
       [](const std::string& value, Options* options, std::string* error) {
         if (!NonEmpty(value, "option --snapshots needs a folder", error)) return false;
         options->snapshots_dir = value;
         return true;
       }},
      {"--png", "", "write a PNG picture at the same moments", nullptr, "DIR",
       [](const std::string& value, Options* options, std::string* error) {
         if (!NonEmpty(value, "option --png needs a folder", error)) return false;
         options->png_dir = value;
         return true;
       }},
      {"--report", "",
       "after the run, the survey as JSON (- = standard output; a device, a FIFO or /dev/fd/N is "
       "written into, never replaced)",
       nullptr, "FILE",
       [](const std::string& value, Options* options, std::string* error) {
         if (!NonEmpty(value, "option --report needs a FILE (- for standard output)", error)) {
           return false;
         }
         options->report_file = value;
         return true;
       }},
      {"--report-format", "", "json (the default) or text, an aligned table", nullptr, "F",
       [](const std::string& value, Options* options, std::string* error) {
         // The match is exact, so "JSON" is refused.
         if (value != "json" && value != "text") {
           return Refuse("unknown report format", value, "json or text", error);
         }
         options->report_format = value == "json" ? ReportFormat::kJson : ReportFormat::kText;
         // Recorded apart from the format because json is also the default: CheckCombination could
         // not tell otherwise whether the option was given.
         options->report_format_given = true;
         return true;
       }},
      {"--help", "-h", "show the help text and exit", &Options::help},
      {"--version", "-V", "show the version and exit", &Options::version},
  };
  return table;
}

const OptionSpec* FindOption(std::string_view name) {
  for (const OptionSpec& option : OptionTable()) {
    // An empty short name means the option has none, so it must not count as a match for an empty
    // name.
    if (name == option.name || (!option.short_name.empty() && name == option.short_name)) {
      return &option;
    }
  }
  return nullptr;
}

// Takes the option at args[i] ("--name=value", "--name value", a flag or a short form) and
// moves `i` past its value.
bool TakeOption(const std::vector<std::string>& args, size_t& i, Options* options,
                std::string* error) {
  const std::string& arg = args[i];
  // Only the long form is split, at its first '=': "--d=a=b" gives the name "--d" and the value
  // "a=b". "-h=x" stays whole and is unknown. Without an '=' equals is npos, and substr then takes
  // the whole argument as the name.
  size_t equals = arg.compare(0, 2, "--") == 0 ? arg.find('=') : std::string::npos;
  std::string name = arg.substr(0, equals);
  const OptionSpec* option = FindOption(name);
  if (option == nullptr) {
    *error = "unknown option '" + pc::PrintableText(name) + "' (try --help)";
    return false;
  }
  if (option->flag != nullptr) {
    // "--remote=1" is refused here; a flag can be switched on but not off.
    if (equals != std::string::npos) {
      *error = "option " + name + " takes no value";
      return false;
    }
    options->*option->flag = true;
    return true;
  }
  std::string value;
  if (equals != std::string::npos) {
    // May be empty; whether that is allowed is left to the option's apply function.
    value = arg.substr(equals + 1);
  } else if (i + 1 < args.size()) {
    // The next argument is taken whatever it looks like, so "--report -" works and "--keys --png"
    // types the text "--png". Moving i here keeps ParseOptions from reading the value again as an
    // argument.
    value = args[++i];
  } else {
    *error = "option " + name + " needs a value";
    return false;
  }
  return option->apply(value, options, error);
}

// What no single option can check: options that need or exclude each other.
bool CheckCombination(const Options& options, std::string* error) {
  // Tests whether a report file was given, not which format was chosen, so even an explicit json
  // needs --report.
  if (options.report_format_given && !options.report_file) {
    *error = "option --report-format needs --report";
    return false;
  }
  if (options.window && options.headless) {
    *error = "options --window and --headless exclude each other";
    return false;
  }
  return true;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error) {
  bool source_given = false;
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The first "--" is dropped and everything after it is a SOURCE, even a second "--" or a name
    // that starts with '-'. Before it, a lone "-" and an empty argument also count as a SOURCE,
    // being shorter than two characters.
    if (!options_ended && arg == "--") {
      options_ended = true;
    } else if (options_ended || arg.size() < 2 || arg[0] != '-') {
      // A separate flag rather than a test for an empty source, so an empty first SOURCE still
      // counts and a second one is refused.
      if (source_given) {
        *error = "more than one SOURCE: '" + pc::PrintableText(options->source) + "' and '" +
                 pc::PrintableText(arg) + "'";
        return false;
      }
      options->source = arg;
      source_given = true;
    } else if (!TakeOption(args, i, options, error)) {
      return false;
    }
  }
  if (!CheckCombination(*options, error)) return false;
  // An empty SOURCE is refused only when one was given; with none at all the parse succeeds and
  // source keeps the value it came with.
  if (source_given && options->source.empty()) {
    *error = "SOURCE is empty";
    return false;
  }
  // A headless run without a script: a survey and its report, as a script wants them.
  if (options->headless && !options->keys_given) options->keys = {"q"};
  return true;
}

std::vector<OptionHelp> OptionHelpTable() {
  std::vector<OptionHelp> help;
  for (const OptionSpec& option : OptionTable()) {
    // Builds the left column of the help, such as "-h, --help" or "--adapter MODEL".
    std::string names = option.short_name.empty() ? "" : std::string(option.short_name) + ", ";
    names += option.name;
    if (!option.value_name.empty()) names += " " + std::string(option.value_name);
    help.push_back({names, option.help});
  }
  return help;
}

}  // namespace app
