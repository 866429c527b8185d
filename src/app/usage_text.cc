// The help text and the manual page. Both are made from the tables below and the options'
// own table (OptionHelpTable), so neither can describe an option the other leaves out.
#include "app/usage_text.h"

#include <vector>

#include "app/exit_status.h"
#include "app/options.h"
#include "app/source/image_store.h"
#include "pc/ascii_case.h"

namespace app {
namespace {

/// A thing the help describes (a key, an example, an exit status) and what it means.
struct Entry {
  // The left column of --help and the bold tag in the manual page. Up to 20 characters leave the
  // text on the same line in --help; see Item.
  std::string term;
  // Plain text with single spaces and no newline, since Wrap breaks at spaces only and Roff output
  // has to stay on one input line. It carries no closing stop: for an example ManualPage adds a
  // colon itself.
  std::string text;
};

// Used for the NAME line of the manual page only. That line has to stay a single "name \-
// description" line, the form that whatis and apropos index.
constexpr char kSummary[] = "directory analyser for drive C: of an emulated MS-DOS PC";

// Opens --help below the usage line and the DESCRIPTION of the manual page. Like every text here
// that is split over several literals, it needs the space at the end of each piece, because the
// compiler joins them with nothing between.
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

// Shared by both texts. Like the other tables, it is built on the first call and kept, so the
// reference stays valid for the rest of the run.
const std::vector<Entry>& Formats() {
  // The two sizes are read from a default StoreLimits, so a new default there reaches both texts
  // by itself. Figures typed into the prose of this file, such as 80x50 or 10,000, have to be
  // changed by hand.
  static const std::vector<Entry> kFormats = {
      {"FAT image", "a FAT12, FAT16 or FAT32 volume, bare or behind an MBR partition table"},
      {"CD-ROM image",
       "ISO 9660 (levels 1 to 3, Joliet, Rock Ridge; hybrid images too), shown "
       "as a network drive"},
      {"floppy archives",
       "ImageDisk (.IMD), TeleDisk (.TD0), CopyQM, ApriDisk, CPCEMU DSK and "
       "EDSK"},
      {"virtual disks",
       "VHD (fixed, dynamic, differencing) and VHDX, VMDK, qcow and qcow2; a "
       "parent or backing file is looked for beside its child, under the last name its "
       "header gives"},
      {"compressed",
       "gzip, xz, bzip2, zstd, lzip and compress streams of any of these, expanded into "
       "memory up to " +
           SizeText(StoreLimits{}.memory_bytes) +
           " of data, past that into an unlinked temporary file in $TMPDIR (else /tmp); at "
           "most " +
           SizeText(StoreLimits{}.largest_image)},
      {"archives",
       "zip, 7z, rar and tar (compressed too) holding one disk image, or "
       "ARCHIVE:NAME"},
  };
  return kFormats;
}

/// A section of the manual page that --help leaves out: its heading and its paragraphs.
struct Section {
  // Written after .SH without passing through Roff, so it must hold nothing that roff would
  // interpret.
  std::string heading;
  // Each element goes through Roff on its own and becomes one input line of the page.
  std::vector<std::string> paragraphs;
};

// What is surveyed and shown, and where it stops.
Section SurveySection() {
  // Three paragraphs: what is counted, the limits, and when the panels appear. A comma between
  // literals starts a new paragraph; dropping one would silently join two paragraphs into one.
  return {"THE SURVEY",
          {"Every directory of C: is walked from its root, and the plain files of each are "
           "counted with their bytes. Hidden and system directories are not walked and hidden "
           "and system files are not counted: in a directory given as SOURCE, names that begin "
           "with a dot are hidden, and symbolic links (never followed), devices, FIFOs, sockets "
           "and mount points are system entries.",
           "At most 270 directories below the root and 10,000 files a directory are taken into "
           "account, and a directory whose DOS path would be longer than 63 characters is "
           "passed over. The report says where the survey met each limit.",
           "The panels SPACE ANALYSIS, AVERAGES and FILE STATISTICS are drawn after every page "
           "of the listing that does not reach the end of the table, and stay on the screen "
           "while later pages are shown. A drive of fewer than 38 directories, the root "
           "included (a floppy disk, most small folders), fits on a page that reaches the end, "
           "so it shows its table without the panels: that is the program's own rule. --report "
           "gives the totals of any drive."}};
}

// The terminal display: its size, its viewport and how it draws.
Section TerminalSection() {
  // The first paragraph points to VIEWPORT "above", which holds because ManualPage writes that
  // section before this one.
  return {"THE TERMINAL",
          {"The screen's viewport in a smaller terminal is described under VIEWPORT above.",
           "Outside a UTF-8 locale, lines and boxes come from the terminal's line-drawing set, "
           "full blocks are blanks in the block's colour and other characters the nearest "
           "ASCII. With NO_COLOR set, and on the monochrome adapters, the screen looks as on a "
           "monochrome monitor. A terminal that cannot move its cursor (TERM=dumb), and a "
           "missing TERM, are refused in one line: use --window or --headless there. Ctrl-Z is "
           "a key like any other (the terminal is raw); a stop sent from outside (kill -TSTP) "
           "gives the shell its terminal while the program is stopped; going on after any stop "
           "(after a kill -STOP too) sets the terminal up again and redraws the whole screen."}};
}

Section WindowSection() {
  // The status numbers are typed out here, while ExitStatuses takes its numbers from the
  // constants; a change of kInterrupted (130), for instance, has to be repeated in this paragraph.
  return {"THE WINDOW",
          {"--window shows the screen in a desktop window, titled with what the drives hold: "
           "the frame that --png draws, at 4:3 as on a monitor, scaled sharp and centred. The "
           "window can be resized, up to 8192 pixels a side. Alt+Enter switches fullscreen; "
           "every other key is the program's, as in the terminal. Closing the window, or Ctrl-C "
           "in it, ends the run as Ctrl-C does (status 130); the X server going away ends it as "
           "a lost terminal does (status 129). SDL2 is loaded only for the window: without it, "
           "--window is refused in one line."}};
}

Section ReportSection() {
  // The first paragraph lists what a report holds, the second says when none is written and which
  // targets are refused.
  return {"THE REPORT",
          {"--report FILE writes the survey once the run ends by q or by a used-up key script "
           "(--headless without --keys types q at the first prompt, so a script needs no keys): "
           "JSON, or with --report-format text an aligned table for people. It holds the source "
           "and the volume's free, used and total bytes (and, for a directory, its file "
           "system's own figures); for each directory its DOS path, the real path behind it, "
           "its files and bytes and those of its subtree, whether it met the 10,000-file limit, "
           "the read errors met there and, for one the survey could not read whole, the DOS "
           "error that cut it short; the totals: directories, files, the files' true bytes and "
           "average beside the screen's figures, the nine category counts and the percentages; "
           "whether the walk met its limits; and every read that failed, with its host path, "
           "call and error.",
           "A run that ends any other way writes no report and says so in one line on standard "
           "error. A file appears whole or not at all; a character device, a FIFO or a "
           "descriptor is written into as it stands. A target that is a file the run reads "
           "(what C: or D: holds, the archive it is taken from, a virtual disk's parent), lies "
           "inside a source folder, or is a snapshot folder or a snapshot's name, is refused "
           "before the run."}};
}

// Manual page only: UsageText has no environment section. The terms therefore never meet Item's
// column limit, and the 22 characters of the locale variables are no trouble.
const std::vector<Entry>& Environment() {
  static const std::vector<Entry> kVariables = {
      {"TERM",
       "the terminal's type, which says what it can draw and which keys it sends; unset, or a "
       "terminal that cannot move its cursor (dumb), is refused: use --window or --headless"},
      {"LANG, LC_ALL, LC_CTYPE",
       "the locale: in a UTF-8 locale the screen's characters are shown as Unicode, in any "
       "other as the terminal's line-drawing set and ASCII"},
      {"NO_COLOR", "set and not empty: the terminal shows the screen as a monochrome monitor"},
      {"DISPLAY, WAYLAND_DISPLAY",
       "the desktop that --window opens its window on: the X server that DISPLAY names, or "
       "where it is not set, the Wayland compositor"},
  };
  return kVariables;
}

// The keys of the emulated program itself, as opposed to ViewKeys, which the display keeps for
// itself. kOtherKeys completes the list in both texts.
const std::vector<Entry>& Keys() {
  static const std::vector<Entry> kKeys = {
      {"m", "show the next page of the listing (after the last page, the first again)"},
      {"q", "leave the program"},
      {"Ctrl-C", "end the run at once"},
  };
  return kKeys;
}
// Lower case and without a stop because --help sets it in brackets within a heading; ManualPage
// turns it into a sentence.
constexpr char kOtherKeys[] = "every other key rings the bell";

// The terminal's viewport, and the keys that scroll it: the display's own, never the program's.
constexpr char kViewport[] =
    "In a terminal smaller than the screen (80x50), the part of it that fits is shown above a "
    "bar that says which rows (and columns) these are and which of the means below the terminal "
    "has; these keys are the display's, never the program's. When the program waits for a key, "
    "the part it wrote last, its prompt, comes into view. A larger terminal shows the screen "
    "centred.";

// Follows kViewport in both texts, which introduces these keys.
const std::vector<Entry>& ViewKeys() {
  static const std::vector<Entry> kViewKeys = {
      {"mouse wheel", "scroll 3 rows (with Shift, or the horizontal wheel: 8 columns sideways)"},
      {"Shift+Up, Shift+Down", "scroll a row"},
      {"Shift+Left, Shift+Right", "scroll 8 columns sideways"},
      {"Shift+PgUp, Shift+PgDn", "scroll the view's height"},
      {"F11, F12", "the same, for terminals that send no Shift with those keys"},
  };
  return kViewKeys;
}

// Here the term is a whole command line, too long for a left column, so both texts lay these
// entries out themselves and use neither Item nor RoffList.
const std::vector<Entry>& Examples() {
  static const std::vector<Entry> kExamples = {
      {"dirsurvey ~/projects", "survey a folder in this terminal"},
      {"dirsurvey --headless --keys mq --snapshots out floppy.img",
       "survey a FAT image without a terminal, typing m and q, with a text snapshot of each "
       "screen in the folder out"},
      {"dirsurvey --headless --report survey.json ~/projects",
       "survey a folder and write its report, with no terminal and no key script"},
  };
  return kExamples;
}

// Apart from 0, the numbers come from the constants, so the texts follow the statuses the
// constants define. The last term only appends "+N" to the base, so it reads as a sum.
const std::vector<Entry>& ExitStatuses() {
  static const std::vector<Entry> kStatuses = {
      {"0", "the program's own exit code, on every path of the analyser"},
      {std::to_string(kSurveyIncomplete),
       "the survey met read errors, so its figures are incomplete (a line on standard error "
       "says how many; the report lists them)"},
      {std::to_string(kUsageError),
       "a bad option, a SOURCE or folder that cannot be used, or a snapshot, picture or report "
       "that cannot be written (one line says why)"},
      {std::to_string(kKeysUsedUp), "a headless run's key script was used up"},
      {std::to_string(kOutOfMemory), "memory ran out (one line says so)"},
      {std::to_string(kHangUp), "the terminal, or the window's X server, went away"},
      {std::to_string(kInterrupted), "the run was ended by Ctrl-C or by closing the window"},
      {std::to_string(kSignalExitBase) + "+N", "the run was ended by signal N"},
  };
  return kStatuses;
}

// --help --------------------------------------------------------------------------------------

constexpr size_t kWidth = 80;
// Counted from 0, so 24 columns go to the term and 56 are left for the text.
constexpr size_t kTextColumn = 24;  // where descriptions start

// `text` broken into lines of at most kWidth columns after spaces; the first line continues
// `line` (already `line.size()` columns wide), the others are indented by `indent`.
std::string Wrap(std::string line, const std::string& text, size_t indent) {
  // Finished lines collect in `out`, while `line` is the one still being filled.
  std::string out;
  size_t start = 0;
  // The first word joins `line` with no space and no width check, because the caller's `line`
  // already ends in its own padding.
  bool first_word = true;
  while (start < text.size()) {
    size_t space = text.find(' ', start);
    // The last word has no space after it; the end of the text stands in, and `start` then passes
    // the end and stops the loop.
    if (space == std::string::npos) space = text.size();
    std::string word = text.substr(start, space - start);
    start = space + 1;
    // The 1 is the space before the word: a line of 74 columns still takes a word of 5 (80 in
    // all), while a word of 6 opens a new line. Words are never split, so each has to fit between
    // the indent and kWidth. Sizes are in bytes, which equal columns for ASCII text.
    if (!first_word && line.size() + 1 + word.size() > kWidth) {
      out += line + "\n";
      line = std::string(indent, ' ') + word;
    } else {
      line += (first_word ? "" : " ") + word;
    }
    first_word = false;
  }
  // The line being filled has not been added yet. With an empty `text` the result is just `line`
  // and a newline.
  return out + line + "\n";
}

// A term in the left column and its text beside it, or below it when the term is too wide.
std::string Item(const std::string& term, const std::string& text) {
  std::string line = "  " + term;
  // At least two blanks must separate term and text. "Shift+Up, Shift+Down" has 20 characters and
  // just fits (2 + 20 + 2 = 24); "Shift+PgUp, Shift+PgDn" has 22, so its text starts on the next
  // line.
  if (line.size() + 2 > kTextColumn)
    return line + "\n" + Wrap(std::string(kTextColumn, ' '), text, kTextColumn);
  // For the key m, `line` is 3 wide and gets 21 blanks, so the text starts in column 24.
  return Wrap(line + std::string(kTextColumn - line.size(), ' '), text, kTextColumn);
}

// manual page ---------------------------------------------------------------------------------

// `text` as man(7) input: backslashes escaped, a dash that starts an option as a minus sign,
// and nothing at the start of a line that roff takes for a request.
std::string Roff(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A bare backslash would start a roff escape; \e prints one instead.
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '-' ||
                            text[i - 1] == '(' || text[i - 1] == '/')) {
      // The test looks at the source text, not at `out`, so both dashes of "--report" qualify: the
      // first follows a space, the second a dash. The dash in "CD-ROM" stays a hyphen. A minus
      // sign keeps options copyable, where roff may set a plain dash as a typographic hyphen.
      out += "\\-";
    } else {
      out += c;
    }
  }
  // \& has no width but keeps the character from being first on the line. Only the start of the
  // text is checked, so the text must not contain line breaks.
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
    // The comma is set aside so that it lands after \fR, in the normal font.
    std::string comma;
    if (!word.empty() && word.back() == ',') {
      word.pop_back();
      comma = ",";
    }
    if (!out.empty()) out += " ";
    // The font escapes are added around Roff's result; passed through Roff, their own backslashes
    // would be printed. "-h, --help" becomes \fB\-h\fR, \fB\-\-help\fR.
    out += (word[0] == '-' ? "\\fB" : "\\fI") + Roff(word) + "\\fR" + comma;
  }
  return out;
}

// A section of paragraphs.
std::string RoffSection(const Section& section) {
  std::string out = ".SH " + section.heading + "\n";
  for (size_t i = 0; i < section.paragraphs.size(); ++i) {
    // .SH already starts a paragraph, so .PP is needed only between paragraphs.
    out += (i == 0 ? "" : ".PP\n") + Roff(section.paragraphs[i]) + "\n";
  }
  return out;
}

// Terms in bold with their texts beside them, indented by `indent` ens.
std::string RoffList(const std::vector<Entry>& entries, int indent) {
  std::string out;
  for (const Entry& e : entries) {
    // .TP takes the next input line as the tag and what follows as the body, so term and text each
    // need exactly one line. A tag wider than the indent pushes its body to the next line.
    out += ".TP " + std::to_string(indent) + "\n.B " + Roff(e.term) + "\n" + Roff(e.text) + "\n";
  }
  return out;
}

}  // namespace

// Every prose text goes through Wrap, directly or by way of Item, which is what keeps the lines
// within kWidth.
std::string UsageText() {
  std::string text =
      "usage: dirsurvey [OPTIONS] [SOURCE]\n\n" + Wrap("", kSource, 0) + "\noptions:\n";
  for (const OptionHelp& option : OptionHelpTable()) text += Item(option.names, option.text);
  text += "\nsource formats:\n";
  for (const Entry& format : Formats()) text += Item(format.term, format.text);
  text += "\nkeys (" + std::string(kOtherKeys) + "):\n";
  for (const Entry& key : Keys()) text += Item(key.term, key.text);
  // The two blanks passed as `line` count towards the width and match the indent of the later
  // lines.
  text += "\nviewport:\n" + Wrap("  ", kViewport, 2);
  for (const Entry& key : ViewKeys()) text += Item(key.term, key.text);
  text += "\nexamples:\n";
  for (const Entry& example : Examples()) {
    // The command is not wrapped, so that it can be copied whole; it must fit in 78 columns.
    text += "  " + example.term + "\n" + Wrap("      ", example.text, 6);
  }
  text += "\nexit status:\n";
  for (const Entry& status : ExitStatuses()) text += Item(status.term, status.text);
  return text;
}

std::string ManualPage() {
  // DIRSURVEY_VERSION has to be a string literal, as it is joined to its neighbours at compile
  // time. .nh turns hyphenation off, so no option or path is broken with an added hyphen.
  std::string page =
      ".TH DIRSURVEY 1 \"\" \"dirsurvey " DIRSURVEY_VERSION "\" \"User Commands\"\n.nh\n";
  page += ".SH NAME\ndirsurvey \\- " + Roff(kSummary) + "\n";
  // Already roff input, so it bypasses Roff, which would escape the font changes.
  page += ".SH SYNOPSIS\n.B dirsurvey\n[\\fIOPTIONS\\fR] [\\fISOURCE\\fR]\n";
  page += ".SH DESCRIPTION\n" + Roff(kSource) + "\n.PP\n" + Roff(kDescription) + "\n";
  page += ".SH OPTIONS\n";
  for (const OptionHelp& option : OptionHelpTable()) {
    page += ".TP\n" + RoffOptionNames(option.names) + "\n" + Roff(option.text) + "\n";
  }
  std::string other_keys = Roff(kOtherKeys);
  // "every" becomes "Every". This relies on the phrase starting with a letter, so that Roff puts
  // no escape in front of it.
  other_keys[0] = pc::AsciiUpper(other_keys[0]);
  page += ".SH SOURCE FORMATS\n" + RoffList(Formats(), 18);
  page += ".SH KEYS\n" + RoffList(Keys(), 10) + ".PP\n" + other_keys + ".\n";
  page += ".SH VIEWPORT\n" + Roff(kViewport) + "\n" + RoffList(ViewKeys(), 10);
  // The order here is the order on the page. The braced list lives until the loop ends, so the
  // references into it stay valid.
  for (const Section& section :
       {SurveySection(), TerminalSection(), WindowSection(), ReportSection()}) {
    page += RoffSection(section);
  }
  page += ".SH EXIT STATUS\n" + RoffList(ExitStatuses(), 7);
  page += ".SH ENVIRONMENT\n" + RoffList(Environment(), 7);
  page += ".SH EXAMPLES\n";
  for (const Entry& example : Examples()) {
    // .RS and .RE indent the command alone; each .RS needs its .RE, or the following examples
    // would move further right.
    page += ".PP\n" + Roff(example.text) + ":\n.PP\n.RS\n.B " + Roff(example.term) + "\n.RE\n";
  }
  return page;
}

}  // namespace app
