// The toolbar's actions: every button runs the action of its Tag.
#include <cstdint>
#include <string>

#include "platform/win/messagebox.h"
#include "viewer/uComunes.h"
#include "viewer/uMain.h"
#include "viewer/uMain_config.h"

namespace {

enum TToolbarAction {
  taPrevPage = 0,
  taNextPage = 1,
  taHome = 2,
  taReload = 3,
  taPrint = 4,
  taZoom = 5,
  taStop = 6,
  taFind = 7,
  taReserved = 8,
  taInfo = 9,
  taMinimize = 10,
  taClose = 11,
  taPrintDialog = 12,
  taBack = 13,
  taForward = 14,
};

// Goes to the page of the first entry numbered Number; false when there is none. A number
// field that is no integer raises the conversion error before anything changed.
bool MoveToPage(TForm_Main& F, std::int64_t Number) {
  for (int i = 0; i < F.PageList->Count(); ++i) {
    const AnsiString& Entry = (*F.PageList)[i];
    if (TextToInt(GetField(Entry, '|', 2)) != Number) continue;
    F.PaginaActual = int(Number);
    const AnsiString Key = F.UrlToPageKey(GetField(Entry, '|', 1));
    F.NavigationSeen = false;
    F.Browser->Navigate("Lumivex:" + Key);
    F.PaginaWeb = Key;
    return true;
  }
  return false;
}

// Printing without a document does nothing, and a cancelled print dialog is the user's
// choice; other failures of the control are errors.
void Print(TEmbeddedWB* Browser, OLECMDEXECOPT Option) {
  HRESULT hr = Browser->ExecWB(OLECMDID_PRINT, Option);
  if (FAILED(hr) && hr != OLECMDERR_E_DISABLED && hr != OLECMDERR_E_CANCELED) throw EOleError("Unspecified error");
}

}  // namespace

void TForm_Main::Boton1Click(TObject* Sender) {
  auto* Button = dynamic_cast<TComponent*>(Sender);
  if (!Button) return;
  switch (Button->Tag) {
    case taPrevPage:
      if (PaginaActual != 0) MoveToPage(*this, std::int64_t(PaginaActual) - 1);
      break;
    case taNextPage:
      if (PaginaActual != PageList->Count() - 1) MoveToPage(*this, std::int64_t(PaginaActual) + 1);
      break;
    case taHome:
      PaginaActual = 0;
      NavigationSeen = false;
      Browser->Navigate("Lumivex:" + UrlToPageKey(Setting("STARTPAGE")));
      PaginaWeb = Setting("STARTPAGE");
      break;
    case taReload:
      NavigationSeen = false;
      Browser->Navigate("Lumivex:" + PaginaWeb);
      break;
    case taPrint: Print(Browser, OLECMDEXECOPT_DONTPROMPTUSER); break;
    case taPrintDialog: Print(Browser, OLECMDEXECOPT_PROMPTUSER); break;
    case taZoom: {
      Browser->Zoom = ZoomLevel + 1;
      const int High = Browser->ZoomRangeHigh();
      ZoomLevel = ZoomLevel + 1 > High - 1 ? 0 : ZoomLevel + 1;
      break;
    }
    case taStop: Browser->Stop(); break;
    case taFind: Browser->ShowFindDialog(); break;
    case taInfo: {
      const AnsiString CRLF = "\r\n";
      AnsiString Text = Setting("TITLE") + " " + Setting("VERSION") + CRLF + Setting("DESCRIPTION") + CRLF +
                        Setting("WEB") + CRLF + CRLF + Setting("AUTHOR") + CRLF + Setting("EMAIL") + CRLF;
      if (IsTrue(Setting("CUSTOMINFORMATIONSHOW"))) {
        Text += CRLF;
        const AnsiString Custom = Setting("CUSTOMINFORMATION");
        const int Count = FieldCount(Custom, '|');
        if (Count == 0) Text += Custom + CRLF;
        for (int i = 1; i <= Count; ++i) Text += GetField(Custom, '|', i) + CRLF;
      }
      MessageBoxA(Handle(), Text.c_str(), Setting("TITLE").c_str(), MB_OK | MB_ICONINFORMATION);
      break;
    }
    case taMinimize: Application->Minimize(); break;
    case taClose: Close(); break;
    case taBack: Browser->GoBack(); break;
    case taForward: Browser->GoForward(); break;
    default: break;  // taReserved and unknown tags
  }
}
