// ncurses loaded when the terminal display is opened: the display and its terminfo probe call
// it through one table of pointers, filled from libncursesw the first time, so that every other
// run (headless, pictures, a window, --version) starts without it and its terminfo library.
// The headers give the types, constants and the functions' signatures only.
#pragma once

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include <string>

namespace app {

// The functions the program calls, and the library's variables it reads (a pointer to each);
// the terminfo calls that only term.h declares are in CursesLibrary itself.
#define DIRSURVEY_CURSES_FUNCTIONS(X) \
  X(beep)                             \
  X(clearok)                          \
  X(curs_set)                         \
  X(delscreen)                        \
  X(endwin)                           \
  X(erase)                            \
  X(getcchar)                         \
  X(has_colors)                       \
  X(init_pair)                        \
  X(keypad)                           \
  X(leaveok)                          \
  X(newterm)                          \
  X(noecho)                           \
  X(nonl)                             \
  X(raw)                              \
  X(refresh)                          \
  X(reset_prog_mode)                  \
  X(resizeterm)                       \
  X(setcchar)                         \
  X(start_color)                      \
  X(tigetflag)                        \
  X(tigetstr)                         \
  X(typeahead)                        \
  X(wadd_wchnstr)                     \
  X(waddnstr)                         \
  X(wattrset)                         \
  X(whline_set)                       \
  X(wmove)                            \
  X(COLORS)                           \
  X(COLOR_PAIRS)                      \
  X(COLS)                             \
  X(LINES)                            \
  X(_nc_wacs)                         \
  X(curscr)                           \
  X(stdscr)

/// libncursesw's functions and variables: `Curses().raw()` calls raw, `*Curses().COLS` reads
/// COLS.
struct CursesLibrary {
#define DIRSURVEY_CURSES_POINTER(name) decltype(&::name) name = nullptr;
  DIRSURVEY_CURSES_FUNCTIONS(DIRSURVEY_CURSES_POINTER)
#undef DIRSURVEY_CURSES_POINTER
  // term.h's, which is not included here: it defines a macro for every capability name.
  int (*setupterm)(const char*, int, int*) = nullptr;
  int (*del_curterm)(struct term*) = nullptr;
  char* (*tiparm)(const char*, ...) = nullptr;
  struct term** cur_term = nullptr;
};

/// Loads libncursesw (and the terminfo library it needs) and looks up every name of the table,
/// the first time it is called; later calls give the first call's answer. False, with a
/// one-line `error` naming the library or the name missing and the Debian package that holds
/// it, when that fails.
bool LoadCursesLibrary(std::string* error);

/// The table that LoadCursesLibrary filled: only for use after it returned true.
const CursesLibrary& Curses();

}  // namespace app
