// The program's entry: the framework's start-up runs the application object.
#include "platform/mfc/afxwin.h"
#include "platform/win/codepage.h"

int main(int argc, char** argv) {
  win::InitAnsiCodePage();
  return AfxWinMain(argc, argv);
}
