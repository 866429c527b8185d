// dirsurvey: the host program; everything it does is in app::RunDirsurvey.
#include <string>
#include <vector>

#include "app/program.h"

int main(int argc, char** argv) {
  return app::RunDirsurvey(std::vector<std::string>(argv + 1, argv + argc));
}
