// A second process for the application object's tests, run under a name of the test's choice:
// prints the executable name, the help path, and "found" when the folder of the help path
// followed by the executable name is this very program file.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/mfc/afxwin.h"

int main() {
  CWinApp app;
  std::string help = app.m_pszHelpFilePath;
  std::string own = help.substr(0, help.rfind('/') + 1) + app.m_pszExeName;
  struct stat found, self;
  bool same = stat(own.c_str(), &found) == 0 && stat("/proc/self/exe", &self) == 0 &&
              found.st_dev == self.st_dev && found.st_ino == self.st_ino;
  std::printf("%s\n%s\n%s\n", app.m_pszExeName, help.c_str(), same ? "found" : "not found");
  return 0;
}
