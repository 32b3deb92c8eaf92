// The page state follows the browser: the same-page check, the Flash step of every
// navigation, and the page recorded when the top-level document is complete.
#include <string>

#include "platform/vcl/SysUtils.h"
#include "viewer/IEProtocol.h"
#include "viewer/uComunes.h"
#include "viewer/uMain.h"
#include "viewer/uMain_config.h"

namespace {

// The text after the scheme's ":"; all of it without one.
AnsiString AfterFirstColon(const AnsiString& URL) {
  size_t colon = URL.find(':');
  return colon == AnsiString::npos ? URL : URL.substr(colon + 1);
}

}  // namespace

void TForm_Main::BrowserBeforeNavigate2(TObject*, IDispatch*, const AnsiString& URL, bool& Cancel) {
  const AnsiString Target = UrlToPageKey(URL);
  if (Target == ExtractFileName(UrlToPageKey(Browser->LocationURL()))) Cancel = true;
}

void TForm_Main::BrowserNavigateComplete2(TObject*, IDispatch*, const AnsiString& URL) {
  // Only the first event after a cleared flag: the navigation that the rewrite starts
  // itself finds the flag set and is not rewritten again.
  if (!NavigationSeen) PaginaTemporal = RewriteFlashPage(Browser) ? UrlToPageKey(URL) : AnsiString();
  NavigationSeen = true;
}

void TForm_Main::BrowserDocumentComplete(TObject*, IDispatch* pDisp, const AnsiString& URL) {
  if (pDisp != Browser->ControlInterface()) return;  // a frame
  PaginaWeb = AfterFirstColon(URL);
  for (int i = 0; i < PageList->Count(); ++i) {
    const AnsiString& Entry = (*PageList)[i];
    if (UrlToPageKey(GetField(Entry, '|', 1)) == PaginaWeb) {
      PaginaActual = TextToInt(GetField(Entry, '|', 2));
      break;
    }
  }
  NavigationSeen = false;
  if (DebugMode())
    Caption = Caption() + " - PaginaActual: " + std::to_string(PaginaActual) + " - PaginaWeb: " + PaginaWeb +
              " - PaginaTemporal: " + PaginaTemporal;
}

void TForm_Main::iBannerClick(TObject*) { Browser->Navigate(Setting("BANNERSLINK")); }
