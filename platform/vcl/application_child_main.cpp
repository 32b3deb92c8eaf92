// A second process for the application object's tests, run from a place of the test's
// choice: prints the program file's path and the title taken from it.
#include <cstdio>

#include "platform/vcl/Forms.h"

int main() {
  std::printf("%s\n%s\n", Application->ExeName().c_str(), Application->Title().c_str());
  return 0;
}
