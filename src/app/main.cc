// dirsurvey: the host program. (Being filled in.)
#include <cstdio>

int main() {
  std::puts("dirsurvey " DIRSURVEY_VERSION);
  return 0;
}
