// Start-up of the main window: its settings from the publication's configuration, the
// start message, the Esc hot key and the mouse hook.
#include <string>

#include "platform/vcl/SysUtils.h"
#include "platform/win/codepage.h"
#include "platform/win/hook.h"
#include "platform/win/hotkey.h"
#include "platform/win/messagebox.h"
#include "viewer/IEProtocol.h"
#include "viewer/uComunes.h"
#include "viewer/uMain.h"
#include "viewer/uMain_config.h"
#include "viewer/uUnirArchivos.h"
#include "viewer/uWindows.h"

// Each field becomes a line ending in CR LF, so "a||b" gives "a", an empty line and "b". When
// FieldCount reports no fields, the value itself becomes the single line.
AnsiString MessageText(const AnsiString& Value) {
  AnsiString text;
  const int n = FieldCount(Value, '|');
  if (n == 0) return Value + "\r\n";
  for (int i = 1; i <= n; ++i) text += GetField(Value, '|', i) + "\r\n";
  return text;
}

bool DebugMode() { return ParamStr(1) == "DEBUGMODE"; }

// The order of the steps matters: a conversion error in TextToInt leaves the method at once, so
// whatever ran before it stays applied and the later steps, down to the navigation, do not run.
void TForm_Main::FormCreate(TObject*) {
  RegisterScheme();
  TempDir = GetSpecialFolder("TEMP");

  TPackageTrailer Trailer;
  ReadTrailer(Application->ExeName(), Trailer);
  PublicationId = GetField(TrailerString(Trailer.ProductInfo), '|', 2);
  RegistryKey = RegistryKeyFor(PublicationId);

  Browser->PrintOptions.Footer =
      "Publication made with Lumivex 3.0 " + win::WideToAnsi(u"\u00B7") + " " + MakerUrl;

  {
    // Loading starts at the stream's current position, hence the return to 0 after extraction. A
    // package without this entry leaves Config empty, and the first error then comes from
    // INTERFACESIZE below.
    TMemoryStream Stream;
    ExtractFile(Application->ExeName(), PublicationId, &Stream);
    Stream.SetPosition(0);
    Config->LoadFromStream(&Stream);
  }
  BuildPageList(*Config, *PageList);

  RegWriteString(RegistryKey, "Title", Setting("TITLE"), HKEY_LOCAL_MACHINE);
  ZoomLevel = Browser->Zoom();

  // Set before the first number is converted, so an error box raised further down already carries
  // this title.
  const AnsiString Title = Setting("TITLE") + " " + Setting("VERSION");
  Caption = Title;
  Application->Title = Title;

  const AnsiString Size = Setting("INTERFACESIZE");
  // The separator is a lower-case x: "800x600" gives 800 and 600, while "800X600" is a single
  // field and fails before either size changes.
  Width = TextToInt(GetField(Size, 'x', 1));
  Height = TextToInt(GetField(Size, 'x', 2));

  // Another integer keeps the border of the form resource; an absent key is no integer and throws.
  switch (TextToInt(Setting("INTERFACEBORDER"))) {
    case 0: TemaForm->BorderStyle = kbsNone; break;
    case 1: TemaForm->Dragging.Sizeable = false; break;
    case 2: TemaForm->Dragging.Sizeable = true; break;
    default: break;
  }

  const AnsiString Buttons = Setting("INTERFACEBUTTONS");
  TemaForm->BorderIcons = TTeBorderIcons() << kbiSystemMenu;
  if (IsTrue(GetField(Buttons, '|', 1))) TemaForm->BorderIcons = TemaForm->BorderIcons() << kbiClose;
  if (IsTrue(GetField(Buttons, '|', 2))) TemaForm->BorderIcons = TemaForm->BorderIcons() << kbiMaximize;
  if (IsTrue(GetField(Buttons, '|', 3))) TemaForm->BorderIcons = TemaForm->BorderIcons() << kbiMinimize;

  TemaForm->StayOnTop = IsTrue(Setting("ONSTARTONTOP"));

  const AnsiString Theme = Setting("INTERFACETHEME");
  // Without a TEMP folder the copy would land in the current folder, over a file of the
  // user's: the stored theme stays.
  if (IsTrue(Setting("INTERFACESKIN")) && !Theme.empty() && !TempDir.empty()) {
    // The folder part is dropped, so "C:\Skins\blue.theme" is looked up in the package, and copied
    // to TEMP, as "blue.theme".
    const AnsiString Name = ExtractFileName(Theme);
    TMemoryStream Stream;
    ExtractFile(Application->ExeName(), Name, &Stream);
    Stream.SetPosition(0);
    Stream.SaveToFile(TempDir + Name);
    TemaLink->ThemeIndex = -1;
    TemaLink->ThemeFile = TempDir + Name;
    Repaint();
    // The copy may go only after the theme has been loaded from it.
    DeleteFile(TempDir + Name);
  }

  ApplyToolbarSettings();

  // Esc without a modifier arrives as WM_HOTKEY, which WndProc passes on to close the window.
  if (IsTrue(Setting("ONCLOSEESC"))) RegisterHotKey(Handle(), 0, 0, VK_ESCAPE);
  if (IsTrue(Setting("SECURITYMOUSE")))
    MouseHook = SetWindowsHookExA(WH_MOUSE, MouseHookProc, nullptr, GetCurrentThreadId());
  if (IsTrue(Setting("SECURITYCUT")))
    Browser->UserInterfaceOptions = Browser->UserInterfaceOptions() << DIALOG;
  else
    Browser->UserInterfaceOptions = Browser->UserInterfaceOptions() >> DIALOG;

  PaginaWeb = Setting("STARTPAGE");
  PaginaActual = 0;
  if (IsTrue(Setting("ONSTARTLASTPAGE"))) {
    const AnsiString K = UrlToPageKey(RegReadString(RegistryKey, "LastPage", HKEY_LOCAL_MACHINE));
    if (!K.empty()) {
      // Set before the search, so a stored page that no entry names still opens, with PaginaActual
      // left at 0.
      PaginaWeb = K;
      for (int i = 0; i < PageList->Count(); ++i) {
        const AnsiString Entry = PageList->Strings(i);
        if (UrlToPageKey(GetField(Entry, '|', 1)) == K) {
          PaginaActual = TextToInt(GetField(Entry, '|', 2));
          break;
        }
      }
    }
  }

  Browser->Navigate("Lumivex:" + PaginaWeb);
  NavigationSeen = false;
}

void TForm_Main::FormShow(TObject*) {
  if (IsTrue(Setting("INTERFACEMAXIMIZED"))) TemaForm->Maximize();
  if (IsTrue(Setting("ONSTARTMESSAGESHOW")))
    MessageBoxA(Handle(), MessageText(Setting("ONSTARTMESSAGE")).c_str(), Setting("TITLE").c_str(),
                MB_OK | MB_ICONINFORMATION);
}

void TForm_Main::WndProc(TMessage& Message) {
  if (Message.Msg == WM_HOTKEY) WMHotKey(Message);
  else TForm::WndProc(Message);
}

void TForm_Main::WMHotKey(TMessage&) { Close(); }

// A non-zero result swallows the message. The setting is read at each call, so a change in Config
// takes effect without installing the hook again; negative codes are passed on before it is looked
// at.
LRESULT MouseHookProc(int Code, WPARAM wParam, LPARAM lParam) {
  HHOOK Hook = Form_Main ? Form_Main->MouseHook : nullptr;
  if (Code < 0) return CallNextHookEx(Hook, Code, wParam, lParam);
  if (Form_Main && IsTrue(Form_Main->Setting("SECURITYMOUSE")) &&
      (wParam == WM_RBUTTONDOWN || wParam == WM_RBUTTONUP))
    return 2;
  return CallNextHookEx(Hook, Code, wParam, lParam);
}
