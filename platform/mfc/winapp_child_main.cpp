// A second process for the application object's tests, run under a name of the test's choice:
// prints the executable name, the help path, "found" when the folder of the help path
// followed by the executable name is this very program file, and the application name that
// start-up gives a program without a string table. With the argument "startup" it runs the
// framework's start-up instead, and its InitInstance prints what the web engine was told
// before the application object existed: the namespace "Childbook" and the sandbox. With
// "nowindow" it runs the start-up with the framework's own InitInstance, which makes no
// window.
#include <sys/stat.h>

#include <QByteArray>
#include <QList>
#include <QWebEngineUrlScheme>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/browser/engine.h"
#include "platform/mfc/afxwin.h"

namespace {

class StartupApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    const bool declared = QWebEngineUrlScheme::schemeByName("childbook").name() == "childbook";
    const bool sandboxOff = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ').contains("--no-sandbox");
    std::printf("%s\n%s\n", declared ? "namespace declared" : "namespace missing",
                sandboxOff ? "sandbox off" : "sandbox on");
    return FALSE;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "startup") == 0) {
    browser::DeclareNamespace("Childbook");
    StartupApp app;
    return AfxWinMain(argc, argv);
  }
  if (argc > 1 && std::strcmp(argv[1], "nowindow") == 0) {
    CWinApp app;
    return AfxWinMain(argc, argv);
  }
  CWinApp app;
  app.SetCurrentHandles();
  std::string help = app.m_pszHelpFilePath;
  std::string own = help.substr(0, help.rfind('/') + 1) + app.m_pszExeName;
  struct stat found, self;
  bool same = stat(own.c_str(), &found) == 0 && stat("/proc/self/exe", &self) == 0 &&
              found.st_dev == self.st_dev && found.st_ino == self.st_ino;
  std::printf("%s\n%s\n%s\n%s\n", app.m_pszExeName, help.c_str(), same ? "found" : "not found", app.m_pszAppName);
  return 0;
}
