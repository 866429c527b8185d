// The terminal display through ncursesw.
#include "app/terminal/terminal_display.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include "app/exit_status.h"
#include "app/key_script.h"
#include "app/render/cp437_unicode.h"
#include "app/render/monochrome.h"
#include "app/render/vga_colours.h"
#include "app/terminal/terminal_charset.h"
#include "app/terminal/terminal_guard.h"
#include "app/terminal/terminal_mouse.h"
#include "app/terminal/terminal_probe.h"
#include "pc/printable_text.h"

namespace app {
namespace {

constexpr int kEscapeDelayMs = 100;  // how long a lone Esc waits for the rest of a sequence
// A key read that finds nothing waits this long: a prompt wakes four times a second, though a
// key, a signal or a resize ends the wait at once.
constexpr int kPromptWaitMs = 250;
// Input that says it is ready this many times in a row without giving an event has ended.
constexpr int kIdleReadsAtEnd = 3;
constexpr int kWheelRows = 3;
constexpr int kWheelColumns = 8;
constexpr wint_t kCtrlC = 3;

// The key read of a terminal function key, or "" for one the program has no use for.
std::string FunctionKeyRead(wint_t key) {
  switch (key) {
    case KEY_UP: return ExtendedKey(scan_code::kUp);
    case KEY_DOWN: return ExtendedKey(scan_code::kDown);
    case KEY_LEFT: return ExtendedKey(scan_code::kLeft);
    case KEY_RIGHT: return ExtendedKey(scan_code::kRight);
    case KEY_HOME: return ExtendedKey(scan_code::kHome);
    case KEY_END: return ExtendedKey(scan_code::kEnd);
    case KEY_PPAGE: return ExtendedKey(scan_code::kPageUp);
    case KEY_NPAGE: return ExtendedKey(scan_code::kPageDown);
    case KEY_IC: return ExtendedKey(scan_code::kInsert);
    case KEY_DC: return ExtendedKey(scan_code::kDelete);
    case KEY_BACKSPACE: return "\b";
    case KEY_ENTER: return "\r";
    default: break;
  }
  if (key >= static_cast<wint_t>(KEY_F(1)) && key <= static_cast<wint_t>(KEY_F(10))) {
    return ExtendedKey(static_cast<char>(scan_code::kF1 + (key - KEY_F(1))));
  }
  return "";
}

// The key read of a typed character, or "" for one code page 437 cannot hold.
std::string CharacterKeyRead(wint_t character) {
  if (character == 0) return ExtendedKey(scan_code::kCtrlAt);  // a lone NUL is no key read
  if (character == 0x7F) return "\b";  // the Backspace key of most terminals
  if (character == '\n') return "\r";
  std::optional<uint8_t> code = UnicodeToCp437(static_cast<char32_t>(character));
  if (!code) return "";
  return std::string(1, static_cast<char>(*code));
}

bool Utf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// NO_COLOR, set and not empty, asks for no colour.
bool NoColourWanted() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

std::string WindowSizeRequest(int rows, int columns) {
  return "\033[8;" + std::to_string(rows) + ";" + std::to_string(columns) + "t";
}

void WriteToTerminal(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

std::string TerminalKeyRead(bool function_key, uint32_t key) {
  return function_key ? FunctionKeyRead(static_cast<wint_t>(key))
                      : CharacterKeyRead(static_cast<wint_t>(key));
}

std::unique_ptr<TerminalDisplay> TerminalDisplay::Open(const std::vector<std::string>& keys,
                                                       SnapshotRecorder& recorder,
                                                       std::string* error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    *error = "no terminal to show the screen on; use --headless (with --keys and --snapshots)";
    return nullptr;
  }
  // The terminal's description first: one that cannot move the cursor is no display.
  TerminalTraits traits;
  if (!ProbeTerminal(&traits, error)) return nullptr;
  // The character type decides how ncurses writes Unicode; numbers stay in the C locale.
  std::setlocale(LC_CTYPE, "");
  InstallTerminalGuards();
  GuardTerminal(traits.restore_bytes);
  set_escdelay(kEscapeDelayMs);
  SCREEN* terminal = newterm(nullptr, stdout, stdin);
  if (terminal == nullptr) {
    ReleaseTerminal();
    *error = "cannot use the terminal '" + pc::PrintableText(traits.name) +
             "'; use --window or --headless";
    return nullptr;
  }
  return std::unique_ptr<TerminalDisplay>(
      new TerminalDisplay(terminal, keys, recorder, traits.restore_bytes));
}

TerminalDisplay::TerminalDisplay(SCREEN* terminal, const std::vector<std::string>& keys,
                                 SnapshotRecorder& recorder, const std::string& restore_bytes)
    : Display(keys, recorder), terminal_(terminal), restore_bytes_(restore_bytes) {
  set_escdelay(kEscapeDelayMs);
  utf8_ = Utf8Locale();
  no_colour_ = NoColourWanted();
  raw();  // Ctrl-C arrives as a key, so the run ends where we choose
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  curs_set(0);
  leaveok(stdscr, TRUE);
  if (!no_colour_ && has_colors() && start_color() == OK) {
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
  if (terminal_ == nullptr) return;
  SetMouse(false);
  endwin();
  if (size_before_) WriteToTerminal(WindowSizeRequest(size_before_->first, size_before_->second));
  delscreen(terminal_);
  terminal_ = nullptr;
  ReleaseTerminal();
}

void TerminalDisplay::Await(int wait_ms) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {SignalDescriptor(), POLLIN, 0}};
  int ready = poll(fds, fds[1].fd >= 0 ? 2 : 1, wait_ms);
  if (ready < 0 || (fds[1].revents & POLLIN)) {
    SignalNews news = TakeSignalNews();
    if (news.ending_signal != 0) throw pc::ProgramEnd{kSignalExitBase + news.ending_signal, true};
    if (news.resized) Resize();
  }
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) throw pc::ProgramEnd{kHangUp, true};
  int events = ReadInput();
  // A terminal gone without a hang-up reads as ready for ever with nothing to read.
  int waiting = 0;
  if ((fds[0].revents & POLLIN) && events == 0 &&
      (ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 || waiting == 0)) {
    if (++idle_reads_ >= kIdleReadsAtEnd) throw pc::ProgramEnd{kHangUp, true};
  } else {
    idle_reads_ = 0;
  }
}

int TerminalDisplay::ReadInput() {
  std::vector<InputEvent> events;
  for (;;) {
    wint_t key = 0;
    int kind = get_wch(&key);
    if (kind == ERR) break;
    events.push_back({kind == KEY_CODE_YES, static_cast<uint32_t>(key)});
  }
  int count = static_cast<int>(events.size());
  for (WheelTurn turn : TakeMouseReports(events)) Wheel(turn);
  for (const InputEvent& event : events) {
    if (event.function_key && event.key == KEY_RESIZE) {
      drawn_.reset();
      continue;
    }
    if (!event.function_key && event.key == kCtrlC) throw pc::ProgramEnd{kInterrupted, true};
    std::string read = TerminalKeyRead(event.function_key, event.key);
    if (!read.empty()) Type(read);
  }
  return count;
}

void TerminalDisplay::Wheel(WheelTurn turn) {
  switch (turn) {
    case WheelTurn::kUp: viewport_.Scroll(-kWheelRows, 0); break;
    case WheelTurn::kDown: viewport_.Scroll(kWheelRows, 0); break;
    case WheelTurn::kLeft: viewport_.Scroll(0, -kWheelColumns); break;
    case WheelTurn::kRight: viewport_.Scroll(0, kWheelColumns); break;
  }
}

void TerminalDisplay::Resize() {
  winsize size;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  clearok(curscr, TRUE);
  drawn_.reset();
}

short TerminalDisplay::Pair(short foreground, short background) {
  // Pair 0 is the terminal's white on black; every other combination gets a pair of its own.
  if (colour_mode_ != ColourMode::k256 && foreground == COLOR_WHITE && background == COLOR_BLACK) {
    return 0;
  }
  auto found = pairs_.find({foreground, background});
  if (found != pairs_.end()) return found->second;
  if (next_pair_ >= COLOR_PAIRS) return 0;
  short pair = next_pair_++;
  init_pair(pair, foreground, background);
  pairs_[{foreground, background}] = pair;
  return pair;
}

TerminalDisplay::CellStyle TerminalDisplay::Style(uint8_t attribute, bool monochrome) {
  CellStyle style;
  if (monochrome || no_colour_) {
    // As a monochrome monitor shows it, in the terminal's own colours.
    MonochromeLook look = MonochromeLookOf(attribute);
    style.visible = look.visible;
    if (!look.visible) return style;
    if (look.bright) style.attrs |= A_BOLD;
    if (look.underline) style.attrs |= A_UNDERLINE;
    if (look.reverse) style.attrs |= A_REVERSE;
    if (look.blink) style.attrs |= A_BLINK;
    return style;
  }
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  style.attrs = (attribute & 0x80) ? A_BLINK : A_NORMAL;
  switch (colour_mode_) {
    case ColourMode::k256:
      style.pair = Pair(static_cast<short>(NearestXtermColour(foreground)),
                        static_cast<short>(NearestXtermColour(background)));
      break;
    case ColourMode::kSixteen:
      style.pair = Pair(static_cast<short>(AnsiColour(foreground) + (foreground >= 8 ? 8 : 0)),
                        static_cast<short>(AnsiColour(background)));
      break;
    case ColourMode::kEight:
      style.pair = Pair(static_cast<short>(AnsiColour(foreground)),
                        static_cast<short>(AnsiColour(background)));
      if (foreground >= 8) style.attrs |= A_BOLD;
      break;
    case ColourMode::kNone:
      if (background != 0) style.attrs |= A_REVERSE;
      if (foreground >= 8) style.attrs |= A_BOLD;
      break;
  }
  return style;
}

void TerminalDisplay::DrawRow(const pc::ScreenImage& image, int row) {
  int first = viewport_.first_column();
  int count = viewport_.shown_columns();
  std::vector<cchar_t> cells(static_cast<size_t>(count) + 1);
  for (int i = 0; i < count; ++i) {
    const pc::Cell& cell = image.at(row, first + i);
    CellStyle style = Style(cell.attribute, image.monochrome);
    uint8_t code = style.visible ? cell.character : 0x20;
    wchar_t text[CCHARW_MAX + 1] = {L' ', L'\0'};
    attr_t attrs = static_cast<attr_t>(style.attrs);
    if (utf8_) {
      if (code != 0) text[0] = static_cast<wchar_t>(Cp437ToUnicode32(code));
    } else {
      // No raw byte reaches a terminal outside UTF-8: line drawing, or the nearest ASCII.
      NarrowGlyph glyph = NarrowGlyphOf(code);
      text[0] = static_cast<wchar_t>(glyph.ascii);
      if (glyph.acs != 0) {
        attr_t acs_attrs = 0;
        short acs_pair = 0;
        getcchar(NCURSES_WACS(glyph.acs), text, &acs_attrs, &acs_pair, nullptr);
        attrs |= acs_attrs;
      }
    }
    setcchar(&cells[i], text, attrs, style.pair, nullptr);
  }
  mvadd_wchnstr(viewport_.window_top() + row - viewport_.first_row(), viewport_.window_left(),
                cells.data(), count);
}

void TerminalDisplay::Fill(int row, int column, int count, short pair) {
  if (count <= 0) return;
  cchar_t blank;
  wchar_t text[2] = {L' ', L'\0'};
  setcchar(&blank, text, A_NORMAL, pair, nullptr);
  mvhline_set(row, column, &blank, count);
}

void TerminalDisplay::DrawBar() {
  std::string text = viewport_.BarText();
  text.resize(static_cast<size_t>(COLS), ' ');
  attrset(A_REVERSE);
  mvaddnstr(viewport_.bar_row(), 0, text.c_str(), COLS);
  attrset(A_NORMAL);
}

void TerminalDisplay::Draw(const pc::ScreenImage& image) {
  viewport_.Fit(LINES, COLS, image.rows, image.columns);
  if (!viewport_.whole()) RequestSize(image.rows, image.columns);
  SetMouse(!viewport_.whole());
  bool full = !drawn_ || drawn_->rows != image.rows || drawn_->columns != image.columns ||
              drawn_->monochrome != image.monochrome || !(drawn_viewport_ == viewport_);
  bool changed = full;
  if (full) {
    // Around the screen the window is black (in the terminal's own colours when monochrome).
    short surround = Style(0x00, image.monochrome).pair;
    int rows = viewport_.whole() ? LINES : viewport_.bar_row();
    for (int row = 0; row < rows; ++row) Fill(row, 0, COLS, surround);
    if (!viewport_.whole()) DrawBar();
  }
  int last = viewport_.first_row() + viewport_.shown_rows();
  for (int row = viewport_.first_row(); row < last; ++row) {
    bool differs = full;
    for (int column = 0; !differs && column < image.columns; ++column) {
      differs = !(image.at(row, column) == drawn_->at(row, column));
    }
    if (differs) {
      DrawRow(image, row);
      changed = true;
    }
  }
  if (changed) refresh();
  drawn_ = image;
  drawn_viewport_ = viewport_;
}

void TerminalDisplay::FollowWrites(const pc::ScreenImage& image) {
  viewport_.Fit(LINES, COLS, image.rows, image.columns);
  viewport_.Follow(LastWrites(followed_ ? &*followed_ : nullptr, image, viewport_.shown_rows()));
  followed_ = image;
}

void TerminalDisplay::RequestSize(int rows, int columns) {
  // Only ever larger: at least the screen in each dimension, never below the window's size or
  // what was asked before.
  int want_rows = std::max({LINES, rows, size_requested_.first});
  int want_columns = std::max({COLS, columns, size_requested_.second});
  if (want_rows == size_requested_.first && want_columns == size_requested_.second) return;
  if (!size_before_) size_before_ = {LINES, COLS};
  size_requested_ = {want_rows, want_columns};
  UpdateRestoreBytes();
  WriteToTerminal(WindowSizeRequest(want_rows, want_columns));
}

void TerminalDisplay::SetMouse(bool on) {
  if (on == mouse_on_) return;
  mouse_on_ = on;
  // Only while there is something to scroll: elsewhere the terminal keeps its own use of the
  // mouse (selecting text).
  if (on && !mouse_used_) {
    mouse_used_ = true;
    UpdateRestoreBytes();
  }
  WriteToTerminal(on ? kMouseReportingOn : kMouseReportingOff);
}

void TerminalDisplay::UpdateRestoreBytes() {
  std::string bytes = restore_bytes_;
  if (mouse_used_) bytes += kMouseReportingOff;
  if (size_before_) bytes += WindowSizeRequest(size_before_->first, size_before_->second);
  SetRestoreBytes(bytes);
}

void TerminalDisplay::ShowAndWait(const pc::Machine& machine) {
  pc::ScreenImage image = pc::CaptureScreen(machine);
  FollowWrites(image);
  Draw(image);
  Await(kPromptWaitMs);
}

void TerminalDisplay::Ring() {
  beep();
}

void TerminalDisplay::Refresh(const pc::Machine& machine) {
  Await(0);
  Draw(pc::CaptureScreen(machine));
}

void TerminalDisplay::ShowLast(const pc::Machine& machine) {
  Draw(pc::CaptureScreen(machine));
}

}  // namespace app
