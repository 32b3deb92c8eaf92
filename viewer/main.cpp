// The program's entry. The protocol unit has already made its class factory while the
// program's static objects were constructed; it ends after the message loop.
#include "platform/vcl/Forms.h"
#include "viewer/IEProtocol.h"
#include "viewer/uMain.h"

int main() {
  try {
    Application->Initialize();
    Application->CreateForm(Form_Main);
    Application->Run();
  } catch (const Exception& E) {
    Application->ShowException(E);
  }
  FinalizeIEProtocol();
  return 0;
}
