// Writes the manual page dirsurvey.1 to standard output; the build runs it, so the page is
// made from the same tables as --help.
#include <cstdio>

#include "app/usage_text.h"

int main() {
  std::fputs(app::ManualPage().c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
