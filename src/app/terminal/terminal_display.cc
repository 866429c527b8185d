// The terminal display through ncursesw, loaded when the display is opened.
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
#include <new>

#include "app/exit_status.h"
#include "app/render/cp437_unicode.h"
#include "app/render/monochrome.h"
#include "app/render/vga_colours.h"
#include "app/terminal/curses_library.h"
#include "app/terminal/terminal_charset.h"
#include "app/terminal/terminal_guard.h"
#include "app/terminal/terminal_mouse.h"
#include "app/terminal/terminal_probe.h"
#include "app/write_all.h"
#include "pc/machine.h"
#include "pc/printable_text.h"

namespace app {
namespace {

// How long the start of a sequence (a lone Esc) waits for the rest.
constexpr auto kEscapeDelay = std::chrono::milliseconds(100);
// A key read that finds nothing waits this long: a prompt wakes four times a second, though a
// key, a signal or a resize ends the wait at once.
constexpr int kPromptWaitMs = 250;
constexpr int kWheelRows = 3;
constexpr uint8_t kFullBlock = 0xDB;
constexpr int kSidewaysColumns = 8;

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

// What the display writes past ncurses; a terminal that takes nothing more has gone, which the
// next read finds.
void WriteToTerminal(std::string_view bytes) {
  WriteAll(STDOUT_FILENO, bytes);
}

}  // namespace

std::unique_ptr<TerminalDisplay> TerminalDisplay::Open(const std::vector<std::string>& keys,
                                                       SnapshotRecorder& recorder,
                                                       std::string* error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    *error = "no terminal to show the screen on; use --headless (with --keys and --snapshots)";
    return nullptr;
  }
  if (!LoadCursesLibrary(error)) return nullptr;
  // The terminal's description first: one that cannot move the cursor is no display.
  TerminalTraits traits;
  if (!ProbeTerminal(&traits, error)) return nullptr;
  // The character type decides how ncurses writes Unicode; numbers stay in the C locale.
  std::setlocale(LC_CTYPE, "");
  InstallTerminalGuards();
  GuardTerminal(traits.restore_bytes);
  errno = 0;
  SCREEN* terminal = Curses().newterm(nullptr, stdout, stdin);
  if (terminal == nullptr) {
    ReleaseTerminal();
    if (errno == ENOMEM) throw std::bad_alloc();  // ends the run as any allocation failure
    *error = "cannot use the terminal '" + pc::PrintableText(traits.name) +
             "'; use --window or --headless";
    return nullptr;
  }
  return std::unique_ptr<TerminalDisplay>(new TerminalDisplay(terminal, keys, recorder, traits));
}

TerminalDisplay::TerminalDisplay(SCREEN* terminal, const std::vector<std::string>& keys,
                                 SnapshotRecorder& recorder, const TerminalTraits& traits)
    : Display(keys, recorder),
      terminal_(terminal),
      input_(traits.keys),
      restore_bytes_(traits.restore_bytes),
      enter_bytes_(traits.enter_bytes),
      alternate_screen_(traits.alternate_screen),
      cursor_to_(traits.cursor_to),
      clear_line_(traits.clear_line) {
  auto has = [&traits](const char* name) { return traits.keys.count(name) != 0; };
  scroll_means_ = {traits.mouse, has("kri") && has("kind"), has("kPRV") && has("kNXT"),
                   has("kf11") && has("kf12")};
  utf8_ = Utf8Locale();
  no_colour_ = NoColourWanted();
  Curses().raw();  // Ctrl-C arrives as a key, so the run ends where we choose
  Curses().noecho();
  Curses().nonl();
  Curses().keypad(*Curses().stdscr, TRUE);  // the keys send what the description says
  Curses().typeahead(-1);  // the display reads the input itself; an update is never cut short
  Curses().curs_set(0);
  Curses().leaveok(*Curses().stdscr, TRUE);
  if (!no_colour_ && Curses().has_colors() && Curses().start_color() == OK) {
    colour_mode_ = *Curses().COLORS >= 256 && *Curses().COLOR_PAIRS > 128 ? ColourMode::k256
                   : *Curses().COLORS >= 16                               ? ColourMode::kSixteen
                   : *Curses().COLORS >= 8                                ? ColourMode::kEight
                                                                          : ColourMode::kNone;
  }
  Curses().erase();
  Curses().refresh();
  UpdateRestoreBytes();
}

TerminalDisplay::~TerminalDisplay() {
  Close();
}

void TerminalDisplay::Close() {
  if (terminal_ == nullptr) return;
  SetMouse(false);
  Curses().endwin();
  WriteToTerminal(LeaveBytes());
  if (size_before_) WriteToTerminal(WindowSizeRequest(size_before_->first, size_before_->second));
  Curses().delscreen(terminal_);
  terminal_ = nullptr;
  ReleaseTerminal();
}

void TerminalDisplay::Await(int wait_ms) {
  // The start of a sequence waits no longer than the escape delay for its end.
  auto flush_at = input_time_ + kEscapeDelay;
  if (input_.holding()) {
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(flush_at - std::chrono::steady_clock::now());
    wait_ms = std::clamp(static_cast<int>(left.count()), 0, wait_ms);
  }
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {SignalDescriptor(), POLLIN, 0}};
  int ready = poll(fds, fds[1].fd >= 0 ? 2 : 1, wait_ms);
  if (ready < 0 || (fds[1].revents & POLLIN)) {
    SignalNews news = TakeSignalNews();
    if (news.ending_signal != 0) throw pc::ProgramEnd{kSignalExitBase + news.ending_signal, true};
    if (news.continued) Resume();
    if (news.resized) Resize();
  }
  // Only the end of input, EIO or a hang-up mean that the terminal is gone: bytes that make no
  // key are no news at all.
  if (fds[0].revents & POLLIN) {
    ReadInput();
  } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
    throw pc::ProgramEnd{kHangUp, true};
  }
  if (input_.holding() && std::chrono::steady_clock::now() >= input_time_ + kEscapeDelay) {
    std::vector<InputEvent> events;
    input_.Flush(&events);
    Take(events);
  }
}

void TerminalDisplay::ReadInput() {
  char bytes[4096];
  ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
  if (n == 0 || (n < 0 && errno == EIO)) throw pc::ProgramEnd{kHangUp, true};
  if (n < 0) return;  // interrupted: the next wait reads it
  input_time_ = std::chrono::steady_clock::now();
  std::vector<InputEvent> events;
  input_.Take(std::string_view(bytes, static_cast<size_t>(n)), &events);
  Take(events);
}

void TerminalDisplay::Take(const std::vector<InputEvent>& events) {
  for (const InputEvent& event : events) {
    switch (event.kind) {
      case InputEvent::Kind::kKey:
        Type(event.key);
        typed_ = true;
        break;
      case InputEvent::Kind::kView: Move(event.move); break;
      case InputEvent::Kind::kInterrupt: throw pc::ProgramEnd{kInterrupted, true};
    }
  }
}

void TerminalDisplay::Move(ViewMove move) {
  int page = std::max(viewport_.shown_rows(), 1);
  switch (move) {
    case ViewMove::kWheelUp: viewport_.Scroll(-kWheelRows, 0); break;
    case ViewMove::kWheelDown: viewport_.Scroll(kWheelRows, 0); break;
    case ViewMove::kWheelLeft:
    case ViewMove::kColumnsLeft: viewport_.Scroll(0, -kSidewaysColumns); break;
    case ViewMove::kWheelRight:
    case ViewMove::kColumnsRight: viewport_.Scroll(0, kSidewaysColumns); break;
    case ViewMove::kRowUp: viewport_.Scroll(-1, 0); break;
    case ViewMove::kRowDown: viewport_.Scroll(1, 0); break;
    case ViewMove::kPageUp: viewport_.Scroll(-page, 0); break;
    case ViewMove::kPageDown: viewport_.Scroll(page, 0); break;
  }
}

void TerminalDisplay::Resize() {
  winsize size;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    Curses().resizeterm(size.ws_row, size.ws_col);
  }
  Curses().clearok(*Curses().curscr, TRUE);
  drawn_.reset();
  follow_again_ = true;
  UpdateRestoreBytes();  // the last line has moved
}

void TerminalDisplay::Resume() {
  Curses().reset_prog_mode();  // raw, no echo
  WriteToTerminal(enter_bytes_);
  if (mouse_on_) WriteToTerminal(kMouseReportingOn);
  size_requested_ = {0, 0};  // the size was put back too: asked for again at the next draw
  Curses().clearok(*Curses().curscr, TRUE);
  drawn_.reset();
}

short TerminalDisplay::Pair(short foreground, short background) {
  // Pair 0 is the terminal's white on black; every other combination gets a pair of its own.
  if (colour_mode_ != ColourMode::k256 && foreground == COLOR_WHITE && background == COLOR_BLACK) {
    return 0;
  }
  auto found = pairs_.find({foreground, background});
  if (found != pairs_.end()) return found->second;
  if (next_pair_ >= *Curses().COLOR_PAIRS) return 0;
  short pair = next_pair_++;
  Curses().init_pair(pair, foreground, background);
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

TerminalDisplay::CellStyle TerminalDisplay::BlockStyle(uint8_t attribute, bool monochrome) {
  CellStyle style = Style(attribute, monochrome);
  int foreground = attribute & 0x0F;
  if (monochrome || no_colour_) {
    style.attrs ^= A_REVERSE;  // the glyph's dots lit all over, or all dark in reverse video
    return style;
  }
  if (colour_mode_ == ColourMode::kNone) {
    style.attrs &= ~static_cast<unsigned long>(A_REVERSE);
    if (foreground != 0) style.attrs |= A_REVERSE;  // black on black stays a blank
    return style;
  }
  // The block's colour as a background: bright ones too where the terminal has sixteen.
  int colour = colour_mode_ == ColourMode::k256 ? NearestXtermColour(foreground)
               : colour_mode_ == ColourMode::kSixteen
                   ? AnsiColour(foreground) + (foreground >= 8 ? 8 : 0)
                   : AnsiColour(foreground);
  style.pair = Pair(static_cast<short>(colour), static_cast<short>(colour));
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
    } else if (code == kFullBlock) {
      style = BlockStyle(cell.attribute, image.monochrome);
      attrs = static_cast<attr_t>(style.attrs);
    } else {
      // No raw byte reaches a terminal outside UTF-8: line drawing, or the nearest ASCII.
      NarrowGlyph glyph = NarrowGlyphOf(code);
      text[0] = static_cast<wchar_t>(glyph.ascii);
      if (glyph.acs != 0) {
        attr_t acs_attrs = 0;
        short acs_pair = 0;
        Curses().getcchar(&(*Curses()._nc_wacs)[static_cast<unsigned char>(glyph.acs)], text,
                          &acs_attrs, &acs_pair, nullptr);
        attrs |= acs_attrs;
      }
    }
    Curses().setcchar(&cells[i], text, attrs, style.pair, nullptr);
  }
  WINDOW* screen = *Curses().stdscr;
  if (Curses().wmove(screen, viewport_.window_top() + row - viewport_.first_row(),
                     viewport_.window_left()) != ERR) {
    Curses().wadd_wchnstr(screen, cells.data(), count);
  }
}

void TerminalDisplay::Fill(int row, int column, int count, short pair) {
  if (count <= 0) return;
  cchar_t blank;
  wchar_t text[2] = {L' ', L'\0'};
  Curses().setcchar(&blank, text, A_NORMAL, pair, nullptr);
  WINDOW* screen = *Curses().stdscr;
  if (Curses().wmove(screen, row, column) != ERR) Curses().whline_set(screen, &blank, count);
}

void TerminalDisplay::DrawBar() {
  std::string text = viewport_.BarText(scroll_means_);
  text.resize(static_cast<size_t>(*Curses().COLS), ' ');
  WINDOW* screen = *Curses().stdscr;
  Curses().wattrset(screen, A_REVERSE);
  if (Curses().wmove(screen, viewport_.bar_row(), 0) != ERR) {
    Curses().waddnstr(screen, text.c_str(), *Curses().COLS);
  }
  Curses().wattrset(screen, A_NORMAL);
}

void TerminalDisplay::Draw(const pc::ScreenImage& image) {
  viewport_.Fit(*Curses().LINES, *Curses().COLS, image.rows, image.columns);
  if (!viewport_.whole()) RequestSize(image.rows, image.columns);
  SetMouse(!viewport_.whole() && scroll_means_.wheel);
  bool full = !drawn_ || drawn_->rows != image.rows || drawn_->columns != image.columns ||
              drawn_->monochrome != image.monochrome || !(drawn_viewport_ == viewport_);
  bool changed = full;
  if (full) {
    // Around the screen the window is black (in the terminal's own colours when monochrome).
    short surround = Style(0x00, image.monochrome).pair;
    int rows = viewport_.whole() ? *Curses().LINES : viewport_.bar_row();
    for (int row = 0; row < rows; ++row) Fill(row, 0, *Curses().COLS, surround);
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
  if (changed) Curses().refresh();
  drawn_ = image;
  drawn_viewport_ = viewport_;
}

void TerminalDisplay::FollowWrites(const pc::Machine& machine, const pc::ScreenImage& image) {
  viewport_.Fit(*Curses().LINES, *Curses().COLS, image.rows, image.columns);
  uint64_t writes = machine.memory().text_writes();
  if (writes == writes_followed_ && !follow_again_) return;
  writes_followed_ = writes;
  follow_again_ = false;
  viewport_.Follow(
      LastWrites(image, pc::CaptureWriteCounts(machine), writes_at_key_, viewport_.shown_rows()));
}

void TerminalDisplay::RequestSize(int rows, int columns) {
  // Only ever larger: at least the screen in each dimension, never below the window's size or
  // what was asked before.
  int want_rows = std::max({*Curses().LINES, rows, size_requested_.first});
  int want_columns = std::max({*Curses().COLS, columns, size_requested_.second});
  if (want_rows == size_requested_.first && want_columns == size_requested_.second) return;
  if (!size_before_) size_before_ = {*Curses().LINES, *Curses().COLS};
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

std::string TerminalDisplay::LeaveBytes() const {
  if (alternate_screen_ || cursor_to_.empty() || *Curses().LINES <= 0) return "";
  const char* move = Curses().tiparm(cursor_to_.c_str(), *Curses().LINES - 1, 0);
  return move != nullptr ? move + clear_line_ : "";
}

void TerminalDisplay::UpdateRestoreBytes() {
  std::string bytes = restore_bytes_ + LeaveBytes();
  if (mouse_used_) bytes += kMouseReportingOff;
  if (size_before_) bytes += WindowSizeRequest(size_before_->first, size_before_->second);
  SetRestoreBytes(bytes);
}

void TerminalDisplay::ShowAndWait(const pc::Machine& machine) {
  pc::ScreenImage image = pc::CaptureScreen(machine);
  FollowWrites(machine, image);
  Draw(image);
  typed_ = false;
  Await(kPromptWaitMs);
  // The first key typed is handed over now: what the program writes from here on is its answer.
  if (typed_) writes_at_key_ = machine.memory().text_writes();
}

void TerminalDisplay::Ring() {
  Curses().beep();
}

void TerminalDisplay::Refresh(const pc::Machine& machine) {
  Await(0);
  Draw(pc::CaptureScreen(machine));
}

void TerminalDisplay::ShowLast(const pc::Machine& machine) {
  Draw(pc::CaptureScreen(machine));
}

}  // namespace app
