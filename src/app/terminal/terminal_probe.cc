// The terminfo probe. term.h defines a macro for every capability name, so it is included
// here only.
#include "app/terminal/terminal_probe.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/terminal/curses_library.h"
#include "app/terminal/terminal_input.h"
#include "pc/printable_text.h"

namespace app {
namespace {

// A string capability of the current terminal without its padding ("$<5>"), or "".
std::string Capability(const char* name) {
  // tigetstr gives null for a capability the description lacks and -1 for a name that is no string
  // capability, and both come back as "".
  const char* value = Curses().tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return "";
  std::string text;
  for (const char* at = value; *at != '\0'; ++at) {
    // Padding is cut only when its closing '>' is found, so "\033[K$<5>" becomes "\033[K"; a "$<"
    // without one is copied as it stands.
    const char* end = at[0] == '$' && at[1] == '<' ? std::strchr(at, '>') : nullptr;
    if (end != nullptr) {
      // The loop's own step then moves past the '>'.
      at = end;
    } else {
      text += *at;
    }
  }
  return text;
}

}  // namespace

bool ProbeTerminal(TerminalTraits* traits, std::string* error) {
  const char* term = std::getenv("TERM");
  traits->name = term != nullptr ? term : "";
  if (traits->name.empty()) {
    *error = "TERM is not set; use --window or --headless";
    return false;
  }
  int status = 0;
  // Cleared first, so that ENOMEM below can only come from this set-up and not from an earlier
  // call.
  errno = 0;
  // With a status pointer setupterm returns its failure; without one it would print a message and
  // exit the program.
  if (Curses().setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
    if (errno == ENOMEM) throw std::bad_alloc();  // ends the run as any allocation failure
    *error = "cannot use the terminal '" + pc::PrintableText(traits->name) +
             "'; use --window or --headless";
    return false;
  }
  // The result is only kept here and judged after del_curterm, so both outcomes free the
  // description. tigetflag gives 1 for a hardcopy terminal, and 0 or -1 count as not one.
  bool addressable = !Capability("cup").empty() && Curses().tigetflag("hc") <= 0;
  traits->restore_bytes =
      Capability("sgr0") + Capability("cnorm") + Capability("rmkx") + Capability("rmcup");
  traits->enter_bytes = Capability("smcup") + Capability("smkx") + Capability("civis");
  for (const std::string& name : KeyCapabilityNames()) {
    std::string sequence = Capability(name.c_str());
    if (!sequence.empty()) traits->keys[name] = sequence;
  }
  traits->mouse = !Capability("kmous").empty();
  traits->alternate_screen = !Capability("rmcup").empty();
  traits->cursor_to = Capability("cup");
  traits->clear_line = Capability("el");
  // The strings in `traits` are copies, so they outlive the description freed here.
  Curses().del_curterm(*Curses().cur_term);
  if (!addressable) {
    *error = "terminal '" + pc::PrintableText(traits->name) +
             "' cannot move its cursor; use --window or --headless";
    return false;
  }
  return true;
}

}  // namespace app
