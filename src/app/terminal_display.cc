// The terminal display through ncursesw.
#include "app/terminal_display.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>

// Must come before curses.h, which declares the wide-character calls used below (get_wch,
// setcchar, mvadd_wchnstr) only when this is set.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include "app/cp437_unicode.h"
#include "app/key_script.h"
#include "app/terminal_guard.h"
#include "app/vga_colours.h"

namespace app {
namespace {

constexpr int kEscapeDelayMs = 100;  // how long a lone Esc waits for the rest of a sequence
constexpr int kKeyWaitMs = 20;       // a key read that finds nothing waits this long
constexpr wint_t kCtrlC = 3;

// The key read of a terminal function key, or "" for one the program has no use for.
std::string FunctionKeyRead(wint_t key) {
  switch (key) {
    case KEY_UP:
      return ExtendedKey(scan_code::kUp);
    case KEY_DOWN:
      return ExtendedKey(scan_code::kDown);
    case KEY_LEFT:
      return ExtendedKey(scan_code::kLeft);
    case KEY_RIGHT:
      return ExtendedKey(scan_code::kRight);
    case KEY_HOME:
      return ExtendedKey(scan_code::kHome);
    case KEY_END:
      return ExtendedKey(scan_code::kEnd);
    case KEY_PPAGE:
      return ExtendedKey(scan_code::kPageUp);
    case KEY_NPAGE:
      return ExtendedKey(scan_code::kPageDown);
    case KEY_IC:
      return ExtendedKey(scan_code::kInsert);
    case KEY_DC:
      return ExtendedKey(scan_code::kDelete);
    case KEY_BACKSPACE:
      return "\b";
    case KEY_ENTER:
      return "\r";
    default:
      break;
  }
  // KEY_F codes run consecutively, so KEY_F(3) becomes kF1 + 2. F11 and F12 lie outside the range
  // and give "".
  if (key >= static_cast<wint_t>(KEY_F(1)) && key <= static_cast<wint_t>(KEY_F(10))) {
    return ExtendedKey(static_cast<char>(scan_code::kF1 + (key - KEY_F(1))));
  }
  return "";
}

// The key read of a typed character, or "" for one code page 437 cannot hold.
std::string CharacterKeyRead(wint_t character) {
  if (character == 0) return ExtendedKey(scan_code::kCtrlAt);  // a lone NUL is no key read
  if (character == 0x7F) return "\b";  // the Backspace key of most terminals
  // With nonl() the Enter key arrives as a carriage return already; a newline typed as such
  // (Ctrl-J) is made the same key.
  if (character == '\n') return "\r";
  std::optional<uint8_t> code = UnicodeToCp437(static_cast<char32_t>(character));
  if (!code) return "";
  return std::string(1, static_cast<char>(*code));
}

bool Utf8Locale() {
  // nl_langinfo answers for the locale in force, so this is right only after Open has called
  // setlocale.
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

std::string TerminalKeyRead(bool function_key, uint32_t key) {
  return function_key ? FunctionKeyRead(static_cast<wint_t>(key))
                      : CharacterKeyRead(static_cast<wint_t>(key));
}

std::unique_ptr<TerminalDisplay> TerminalDisplay::Open(const std::vector<std::string>& keys,
                                                       SnapshotRecorder& recorder,
                                                       std::string* error) {
  // Both ends must be terminals: keys are read from one and the screen is written to the other.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    *error = "no terminal to show the screen on; use --headless (with --keys and --snapshots)";
    return nullptr;
  }
  // The character type decides how ncurses writes Unicode; numbers stay in the C locale.
  std::setlocale(LC_CTYPE, "");
  InstallTerminalGuards();
  set_escdelay(kEscapeDelayMs);
  // Unlike initscr, which exits the program on failure, newterm returns null and leaves the
  // message to us.
  SCREEN* terminal = newterm(nullptr, stdout, stdin);
  if (terminal == nullptr) {
    const char* name = std::getenv("TERM");
    *error = std::string("cannot use the terminal '") + (name != nullptr ? name : "") +
             "'; use --headless";
    return nullptr;
  }
  // Set only once newterm has succeeded; Close clears it again.
  SetTerminalActive(true);
  return std::unique_ptr<TerminalDisplay>(new TerminalDisplay(terminal, keys, recorder));
}

TerminalDisplay::TerminalDisplay(SCREEN* terminal, const std::vector<std::string>& keys,
                                 SnapshotRecorder& recorder)
    : terminal_(terminal), recorder_(recorder), pending_(keys.begin(), keys.end()) {
  // The remaining calls act on the screen that newterm has just made current, so the object must
  // be built straight after it.
  set_escdelay(kEscapeDelayMs);
  utf8_ = Utf8Locale();
  raw();  // Ctrl-C arrives as a key, so the run ends where we choose
  noecho();
  nonl();
  // Lets ncurses put escape sequences together, so that get_wch reports arrows and function keys
  // as KEY_ codes.
  keypad(stdscr, TRUE);
  curs_set(0);
  // The cursor is hidden, so ncurses need not move it back after each refresh.
  leaveok(stdscr, TRUE);
  if (has_colors() && start_color() == OK) {
    // Sixteen foregrounds on eight backgrounds make 128 combinations, and pair 0 is not used for
    // them in 256-colour mode, hence more than 128 pairs. A terminal with 256 colours but only 64
    // pairs falls to kSixteen.
    colour_mode_ = COLORS >= 256 && COLOR_PAIRS > 128 ? ColourMode::k256
                   : COLORS >= 16                     ? ColourMode::kSixteen
                   : COLORS >= 8                      ? ColourMode::kEight
                                                      : ColourMode::kNone;
  }
  erase();
  refresh();
}

TerminalDisplay::~TerminalDisplay() {
  Close();
}

void TerminalDisplay::Close() {
  // A null `terminal_` marks the display as closed, so the destructor may call this again after an
  // explicit Close.
  if (terminal_ == nullptr) return;
  // The terminal's modes are restored first, while the screen still exists; delscreen then frees
  // it.
  endwin();
  SetTerminalActive(false);
  delscreen(terminal_);
  terminal_ = nullptr;
}

// Waits up to `wait_ms` for the first input only, then takes whatever else is there without
// waiting. The keys are queued in `pending_`, behind any given at the start.
void TerminalDisplay::ReadInput(int wait_ms) {
  timeout(wait_ms);
  for (;;) {
    wint_t key = 0;
    int kind = get_wch(&key);
    if (kind == ERR) return;
    timeout(0);
    if (kind == KEY_CODE_YES && key == KEY_RESIZE) {
      // Forgetting the drawn image makes the next Draw paint every row at the new size.
      drawn_.reset();
      continue;
    }
    // Thrown out through PollKey or Refresh, whichever was reading.
    if (kind != KEY_CODE_YES && key == kCtrlC) throw pc::ProgramEnd{kInterrupted, true};
    std::string read = TerminalKeyRead(kind == KEY_CODE_YES, key);
    if (!read.empty()) pending_.push_back(read);
  }
}

short TerminalDisplay::Pair(short foreground, short background) {
  // Pair 0 is the terminal's white on black; every other combination gets a pair of its own.
  if (colour_mode_ != ColourMode::k256 && foreground == COLOR_WHITE && background == COLOR_BLACK) {
    return 0;
  }
  auto found = pairs_.find({foreground, background});
  if (found != pairs_.end()) return found->second;
  // When the pairs run out the cell is drawn in pair 0 and nothing is stored; combinations that
  // already have a pair keep it.
  if (next_pair_ >= COLOR_PAIRS) return 0;
  short pair = next_pair_++;
  init_pair(pair, foreground, background);
  pairs_[{foreground, background}] = pair;
  return pair;
}

void TerminalDisplay::Style(uint8_t attribute, unsigned long* attrs, short* pair) {
  // Bits 0-3 are the foreground, 4-6 the background and 7 blinking: 9Eh is foreground 14 on
  // background 1, blinking. A background is therefore at most 7 and needs no bright form.
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  *attrs = (attribute & 0x80) ? A_BLINK : A_NORMAL;
  *pair = 0;
  switch (colour_mode_) {
    case ColourMode::k256:
      *pair = Pair(static_cast<short>(NearestXtermColour(foreground)),
                   static_cast<short>(NearestXtermColour(background)));
      break;
    case ColourMode::kSixteen:
      *pair = Pair(static_cast<short>(AnsiColour(foreground) + (foreground >= 8 ? 8 : 0)),
                   static_cast<short>(AnsiColour(background)));
      break;
    case ColourMode::kEight:
      *pair = Pair(static_cast<short>(AnsiColour(foreground)),
                   static_cast<short>(AnsiColour(background)));
      // Eight colours have no bright half, so bold stands in for it.
      if (foreground >= 8) *attrs |= A_BOLD;
      break;
    case ColourMode::kNone:
      // Without colours any background but black becomes reverse video: 70h is drawn reversed, 1Fh
      // reversed and bold.
      if (background != 0) *attrs |= A_REVERSE;
      if (foreground >= 8) *attrs |= A_BOLD;
      break;
  }
}

void TerminalDisplay::DrawRow(const pc::ScreenImage& image, int row) {
  // The extra cell stays zeroed and ends the array.
  std::vector<cchar_t> cells(static_cast<size_t>(image.columns) + 1);
  for (int column = 0; column < image.columns; ++column) {
    const pc::Cell& cell = image.at(row, column);
    // Code 0 is drawn as a space, because a zero character would be an empty string to setcchar.
    char32_t character = cell.character == 0 ? U' ' : Cp437ToUnicode32(cell.character);
    if (!utf8_ && character >= 0x80) character = U'?';  // the terminal cannot show it
    wchar_t text[2] = {static_cast<wchar_t>(character), L'\0'};
    unsigned long attrs = 0;
    short pair = 0;
    Style(cell.attribute, &attrs, &pair);
    setcchar(&cells[column], text, static_cast<attr_t>(attrs), pair, nullptr);
  }
  // This call neither moves the cursor nor wraps, so a row that reaches the bottom right corner
  // cannot scroll the screen.
  mvadd_wchnstr(row, 0, cells.data(), image.columns);
}

// Compares a fresh capture with `drawn_`, the image last put on the terminal, and redraws only the
// rows that differ.
void TerminalDisplay::Draw(const pc::Machine& machine) {
  pc::ScreenImage image = pc::CaptureScreen(machine);
  if (LINES < image.rows || COLS < image.columns) {
    // Ask the terminal to grow (xterm's window operation), once for each size we need.
    if (size_requested_ != std::pair<int, int>{image.rows, image.columns}) {
      // Remembered so that a terminal that ignores the request is not asked again at every Draw; a
      // change of the image's size asks anew.
      size_requested_ = {image.rows, image.columns};
      std::printf("\033[8;%d;%dt", image.rows, image.columns);
      // The request bypasses ncurses, so it is flushed here to go out ahead of what refresh
      // writes.
      std::fflush(stdout);
    }
    std::string message = "dirsurvey needs a window of " + std::to_string(image.columns) + "x" +
                          std::to_string(image.rows) + " (this one is " + std::to_string(COLS) +
                          "x" + std::to_string(LINES) + ")";
    erase();
    attrset(A_NORMAL);
    mvaddnstr(0, 0, message.c_str(), COLS);
    refresh();
    // The message has replaced the image, so the next one that fits must be drawn in full.
    drawn_.reset();
    return;
  }
  // Without an earlier image of the same size there is nothing to compare with; `full` also keeps
  // the loop below from reading an empty `drawn_`.
  bool full = !drawn_ || drawn_->rows != image.rows || drawn_->columns != image.columns;
  if (full) erase();
  for (int row = 0; row < image.rows; ++row) {
    bool changed = full;
    for (int column = 0; !changed && column < image.columns; ++column) {
      changed = !(image.at(row, column) == drawn_->at(row, column));
    }
    if (changed) DrawRow(image, row);
  }
  refresh();
  // Moved only after the last use of `image`; it is what the next Draw compares with.
  drawn_ = std::move(image);
}

void TerminalDisplay::Snapshot(const pc::Machine& machine) {
  // Once there is an error nothing more is recorded, so the first message is kept.
  if (!error_.empty()) return;
  recorder_.Record(machine, &error_);
}

std::string TerminalDisplay::PollKey(const pc::Machine& machine) {
  // While keys are queued, they are handed out one a call with no drawing or reading. Only an
  // empty queue draws the screen and waits briefly, which also keeps a program that polls in a
  // loop from spinning.
  if (pending_.empty()) {
    Draw(machine);
    ReadInput(kKeyWaitMs);
  }
  if (pending_.empty()) return "";
  std::string key = pending_.front();
  pending_.pop_front();
  // Taken only when a key is handed out, so it shows the screen as it was when the program got
  // that key.
  Snapshot(machine);
  return key;
}

void TerminalDisplay::Bell(const pc::Machine&) {
  recorder_.CountBell();
  beep();
}

void TerminalDisplay::Refresh(const pc::Machine& machine) {
  // Input is read before drawing, so a resize noticed here is repainted in the same call. Keys
  // found are kept for PollKey.
  ReadInput(0);
  Draw(machine);
}

void TerminalDisplay::Finished(const pc::Machine& machine, int) {
  // Puts the final screen on the terminal before it is recorded; no key is waited for.
  Draw(machine);
  Snapshot(machine);
}

}  // namespace app
