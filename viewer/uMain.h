// The viewer's main window: its form (skin, toolbar, banner, browser), its state for the
// whole run, and the layout of the toolbar and the banner.
#pragma once

#include <memory>

#include "platform/vcl/Classes.h"
#include "platform/vcl/EmbeddedWB.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/TeEngine.h"
#include "platform/win/hook.h"

constexpr char ProductUrl[] = "https://lumivex.example.com/viewer/";
constexpr char MakerUrl[] = "https://lumivex.example.com/";

class TForm_Main : public TForm {
 public:
  explicit TForm_Main(TComponent* Owner);
  ~TForm_Main() override;

  // The form's components.
  TPanel* pBrowser;
  TPanel* PanelToolbar;
  TTeButton* Boton1;
  TTeButton* Boton2;
  TTeButton* Boton3;
  TTeButton* Boton4;
  TTeButton* Boton5;
  TTeButton* Boton6;
  TTeButton* Boton7;
  TTeButton* Boton8;
  TTeButton* Boton9;
  TTeButton* Boton10;
  TTeButton* Boton11;
  TTeButton* Boton12;
  TPanel* pBanner;
  TImage* iBanner;
  TEmbeddedWB* Browser;
  TImageList* ListaIconos;
  TTeForm* TemaForm;
  TTeThemeLink* TemaLink;
  TTeThemeList* TemaList;

  // Event handlers.
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void BrowserBeforeNavigate2(TObject* Sender, IDispatch* pDisp, const AnsiString& URL, bool& Cancel);
  void BrowserNavigateComplete2(TObject* Sender, IDispatch* pDisp, const AnsiString& URL);
  void BrowserDocumentComplete(TObject* Sender, IDispatch* pDisp, const AnsiString& URL);
  void Boton1Click(TObject* Sender);
  void iBannerClick(TObject* Sender);

  // Gives the toolbar, its twelve buttons and the banner the configured look and place.
  void ApplyToolbarSettings();
  AnsiString UrlToPageKey(const AnsiString& Text) const;
  // The value of a configuration key, looked up on every use.
  AnsiString Setting(const AnsiString& Key) const;

  // State of the main window for the whole run.
  std::unique_ptr<TStringList> Config;
  std::unique_ptr<TStringList> PageList;
  AnsiString PublicationId;
  AnsiString RegistryKey;
  AnsiString TempDir;  // ends with the path separator
  int PaginaActual = 0;
  AnsiString PaginaWeb;
  AnsiString PaginaTemporal;
  bool NavigationSeen = false;
  int ZoomLevel = 0;
  HHOOK MouseHook = nullptr;

  // Closes the window as its close button does (the close query first).
  void WMHotKey(TMessage& Message);

 protected:
  void WndProc(TMessage& Message) override;
};

extern TForm_Main* Form_Main;

// The thread mouse hook while SECURITYMOUSE is true: swallows the right button's press and
// release in every window of the GUI thread.
LRESULT MouseHookProc(int Code, WPARAM wParam, LPARAM lParam);

// The text of a start or close message: every "|"-separated field of Value followed by CR LF
// (a trailing "|" opens no empty line); Value itself as the one line when it holds no "|".
AnsiString MessageText(const AnsiString& Value);

// The page diagnostics of the caption are on when the first parameter is exactly "DEBUGMODE".
bool DebugMode();
