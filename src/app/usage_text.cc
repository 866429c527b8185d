// The help text and the manual page. Both are made from the tables below and the options'
// own table (OptionHelpTable), so neither can describe an option the other leaves out.
#include "app/usage_text.h"

#include <vector>

#include "app/exit_status.h"
#include "app/options.h"
#include "pc/ascii_case.h"

namespace app {
namespace {

/// A thing the help describes (a key, an example, an exit status) and what it means.
struct Entry {
  std::string term;
  std::string text;
};

constexpr char kSummary[] = "directory analyser for drive C: of an emulated MS-DOS PC";

constexpr char kSource[] =
    "Runs the directory analyser on an emulated PC whose drive C: holds SOURCE: a directory, or a "
    "file or block device holding a disk in one of the formats below, told by its content "
    "(default: the current directory). ARCHIVE:NAME names one image of an archive.";

// Said in the manual page only.
constexpr char kDescription[] =
    "The analyser walks drive C:, counts the files and bytes of every directory, sorts the files "
    "into nine categories by their extensions, and shows it all on an 80x50 colour text screen: "
    "a paged table of directories beside panels of the whole run's figures. A directory is shown "
    "as a DOS volume, its names as 8.3 names or aliases; it is read-only unless --writable. A FAT "
    "image, a block device and every container are opened read-only and never written.";

const std::vector<Entry>& Formats() {
  static const std::vector<Entry> formats = {
      {"FAT image", "a FAT12, FAT16 or FAT32 volume, bare or behind an MBR partition table"},
      {"CD-ROM image",
       "ISO 9660 (levels 1 to 3, Joliet, Rock Ridge; hybrid images too), shown "
       "as a network drive"},
      {"floppy archives",
       "ImageDisk (.IMD), TeleDisk (.TD0), CopyQM, ApriDisk, CPCEMU DSK and "
       "EDSK"},
      {"virtual disks",
       "VHD (fixed, dynamic, differencing) and VHDX, VMDK, qcow and qcow2; a "
       "parent or backing file is looked for beside its child"},
      {"compressed", "gzip, xz, bzip2, zstd, lzip and compress streams of any of these"},
      {"archives",
       "zip, 7z, rar and tar (compressed too) holding one disk image, or "
       "ARCHIVE:NAME"},
  };
  return formats;
}

const std::vector<Entry>& Keys() {
  static const std::vector<Entry> keys = {
      {"m", "show the next page of the listing (after the last page, the first again)"},
      {"q", "leave the program"},
      {"Ctrl-C", "end the run at once"},
  };
  return keys;
}
constexpr char kOtherKeys[] = "every other key rings the bell";

const std::vector<Entry>& Examples() {
  static const std::vector<Entry> examples = {
      {"dirsurvey ~/projects", "survey a folder in this terminal"},
      {"dirsurvey --headless --keys mq --snapshots out floppy.img",
       "survey a FAT image without a terminal, typing m and q, with a text snapshot of each "
       "screen in the folder out"},
      {"dirsurvey --headless --report survey.json ~/projects",
       "survey a folder and write its report, with no terminal and no key script"},
  };
  return examples;
}

const std::vector<Entry>& ExitStatuses() {
  static const std::vector<Entry> statuses = {
      {"0", "the program's own exit code, on every path of the analyser"},
      {std::to_string(kSurveyIncomplete),
       "the survey met read errors, so its figures are incomplete (a line on standard error "
       "says how many; the report lists them)"},
      {std::to_string(kUsageError),
       "a bad option, a SOURCE or folder that cannot be used, or a snapshot, picture or report "
       "that cannot be written (one line says why)"},
      {std::to_string(kKeysUsedUp), "a headless run's key script was used up"},
      {std::to_string(kHangUp), "the terminal went away"},
      {std::to_string(kInterrupted), "the run was ended by Ctrl-C or by closing the window"},
      {std::to_string(kSignalExitBase) + "+N", "the run was ended by signal N"},
  };
  return statuses;
}

// --help --------------------------------------------------------------------------------------

constexpr size_t kWidth = 80;
constexpr size_t kTextColumn = 24;  // where descriptions start

// `text` broken into lines of at most kWidth columns after spaces; the first line continues
// `line` (already `line.size()` columns wide), the others are indented by `indent`.
std::string Wrap(std::string line, const std::string& text, size_t indent) {
  std::string out;
  size_t start = 0;
  bool first_word = true;
  while (start < text.size()) {
    size_t space = text.find(' ', start);
    if (space == std::string::npos) space = text.size();
    std::string word = text.substr(start, space - start);
    start = space + 1;
    if (!first_word && line.size() + 1 + word.size() > kWidth) {
      out += line + "\n";
      line = std::string(indent, ' ') + word;
    } else {
      line += (first_word ? "" : " ") + word;
    }
    first_word = false;
  }
  return out + line + "\n";
}

// A term in the left column and its text beside it, or below it when the term is too wide.
std::string Item(const std::string& term, const std::string& text) {
  std::string line = "  " + term;
  if (line.size() + 2 > kTextColumn)
    return line + "\n" + Wrap(std::string(kTextColumn, ' '), text, kTextColumn);
  return Wrap(line + std::string(kTextColumn - line.size(), ' '), text, kTextColumn);
}

// manual page ---------------------------------------------------------------------------------

// `text` as man(7) input: backslashes escaped, a dash that starts an option as a minus sign,
// and nothing at the start of a line that roff takes for a request.
std::string Roff(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '-' ||
                            text[i - 1] == '(' || text[i - 1] == '/')) {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// Option names in bold, their values' names in italics: "-h, --help", "--keys SCRIPT".
std::string RoffOptionNames(const std::string& names) {
  std::string out;
  size_t start = 0;
  while (start < names.size()) {
    size_t space = names.find(' ', start);
    if (space == std::string::npos) space = names.size();
    std::string word = names.substr(start, space - start);
    start = space + 1;
    std::string comma;
    if (!word.empty() && word.back() == ',') {
      word.pop_back();
      comma = ",";
    }
    if (!out.empty()) out += " ";
    out += (word[0] == '-' ? "\\fB" : "\\fI") + Roff(word) + "\\fR" + comma;
  }
  return out;
}

// Terms in bold with their texts beside them, indented by `indent` ens.
std::string RoffList(const std::vector<Entry>& entries, int indent) {
  std::string out;
  for (const Entry& e : entries) {
    out += ".TP " + std::to_string(indent) + "\n.B " + Roff(e.term) + "\n" + Roff(e.text) + "\n";
  }
  return out;
}

}  // namespace

std::string UsageText() {
  std::string text =
      "usage: dirsurvey [OPTIONS] [SOURCE]\n\n" + Wrap("", kSource, 0) + "\noptions:\n";
  for (const OptionHelp& option : OptionHelpTable()) text += Item(option.names, option.text);
  text += "\nsource formats:\n";
  for (const Entry& format : Formats()) text += Item(format.term, format.text);
  text += "\nkeys (" + std::string(kOtherKeys) + "):\n";
  for (const Entry& key : Keys()) text += Item(key.term, key.text);
  text += "\nexamples:\n";
  for (const Entry& example : Examples()) {
    text += "  " + example.term + "\n" + Wrap("      ", example.text, 6);
  }
  text += "\nexit status:\n";
  for (const Entry& status : ExitStatuses()) text += Item(status.term, status.text);
  return text;
}

std::string ManualPage() {
  std::string page =
      ".TH DIRSURVEY 1 \"\" \"dirsurvey " DIRSURVEY_VERSION "\" \"User Commands\"\n.nh\n";
  page += ".SH NAME\ndirsurvey \\- " + Roff(kSummary) + "\n";
  page += ".SH SYNOPSIS\n.B dirsurvey\n[\\fIOPTIONS\\fR] [\\fISOURCE\\fR]\n";
  page += ".SH DESCRIPTION\n" + Roff(kSource) + "\n.PP\n" + Roff(kDescription) + "\n";
  page += ".SH OPTIONS\n";
  for (const OptionHelp& option : OptionHelpTable()) {
    page += ".TP\n" + RoffOptionNames(option.names) + "\n" + Roff(option.text) + "\n";
  }
  std::string other_keys = Roff(kOtherKeys);
  other_keys[0] = pc::AsciiUpper(other_keys[0]);
  page += ".SH SOURCE FORMATS\n" + RoffList(Formats(), 18);
  page += ".SH KEYS\n" + RoffList(Keys(), 10) + ".PP\n" + other_keys + ".\n";
  page += ".SH EXIT STATUS\n" + RoffList(ExitStatuses(), 7);
  page += ".SH EXAMPLES\n";
  for (const Entry& example : Examples()) {
    page += ".PP\n" + Roff(example.text) + ":\n.PP\n.RS\n.B " + Roff(example.term) + "\n.RE\n";
  }
  return page;
}

}  // namespace app
