// Closing the main window: the exit password, the close message, the remembered page and
// the release of what start-up set up.
#include <memory>

#include "platform/vcl/SysUtils.h"
#include "platform/win/codepage.h"
#include "platform/win/hook.h"
#include "platform/win/hotkey.h"
#include "platform/win/messagebox.h"
#include "viewer/IEProtocol.h"
#include "viewer/uComunes.h"
#include "viewer/uExitPassword.h"
#include "viewer/uMain.h"
#include "viewer/uWindows.h"

void TForm_Main::FormCloseQuery(TObject*, bool& CanClose) {
  if (!IsTrue(Setting("ONCLOSEPASSWORDSHOW"))) {
    CanClose = true;
    return;
  }
  auto Dialog = std::make_unique<TExitPasswordDialog>(Application);
  Dialog->ShowModal();
  // However the dialog ended, the text typed decides.
  const AnsiString Entry = LowerCase(win::WideToAnsi(Dialog->EditPassword->Text()));
  const AnsiString Expected = LowerCase(Setting("ONCLOSEPASSWORD"));
  CanClose = Entry == Expected;
}

void TForm_Main::FormClose(TObject*, TCloseAction&) {
  UnregisterHotKey(Handle(), 0);  // fails harmlessly where start-up registered none
  if (IsTrue(Setting("ONCLOSEMESSAGESHOW")))
    MessageBoxA(Handle(), MessageText(Setting("ONCLOSEMESSAGE")).c_str(), Setting("TITLE").c_str(),
                MB_OK | MB_ICONINFORMATION);
  RegWriteString(RegistryKey, "LastPage", PaginaTemporal.empty() ? PaginaWeb : PaginaTemporal,
                 HKEY_LOCAL_MACHINE);
  if (MouseHook) {
    UnhookWindowsHookEx(MouseHook);
    MouseHook = nullptr;
  }
  // Emptied rather than destroyed: a late browser event still finds the lists.
  Config->Clear();
  PageList->Clear();
  UnregisterScheme();
}
