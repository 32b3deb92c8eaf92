// The program's entry: the framework's start-up runs the application object. Its start-up
// (the window, the terms prompt, the extraction folder) is not written yet: the object keeps
// the framework's InitInstance, which makes no window, so the program ends at once.
#include "platform/mfc/afxwin.h"
#include "platform/win/codepage.h"

int main(int argc, char** argv) {
  win::InitAnsiCodePage();
  return AfxWinMain(argc, argv);
}
