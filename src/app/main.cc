// dirsurvey: the host program; everything it does is in app::RunDirsurvey. Memory that runs out
// ends the run in one line, with the terminal given back on the way out.
#include <new>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/terminal/terminal_guard.h"

int main(int argc, char** argv) {
  app::InstallProcessGuards();
  try {
    return app::RunDirsurvey(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    return app::OutOfMemory();
  }
}
