/*
 * Builds the main window and lays out its toolbar and banner from the settings. The constructor
 * creates the components, names them and ties their events to the form's methods; the settings
 * play no part yet. ApplyToolbarSettings then reads Config through Setting and overwrites the
 * starting positions, glyphs and captions, so Config must be filled before it runs. It finds the
 * buttons by the names the constructor gave them, and each button's Tag selects the action in
 * Boton1Click.
 */
#include "uMain.h"

#include <string>

#include "platform/win/codepage.h"
#include "platform/win/window.h"
#include "viewer/uComunes.h"
#include "viewer/uMain_config.h"
#include "viewer/uUnirArchivos.h"

// The exit dialog takes its skin from the window found here, so the destructor clears the pointer
// rather than leave it dangling.
TForm_Main* Form_Main = nullptr;

namespace {

// The file-name part of BANNERSSELECTED: its last "/"-separated field. On this machine "/"
// is the folder separator, so that field names a file right in the TEMP folder; "." and
// ".." name folders and make the file-creation error follow, as the empty name does.
AnsiString BannerFileName(const AnsiString& value) {
  // "img/a.png" has 2 fields and gives "a.png"; "img/" counts as 1 and gives "img". A count of 0
  // means no "/", so the value is the name already.
  int n = FieldCount(value, '/');
  AnsiString name = n ? GetField(value, '/', n) : value;
  if (name == "." || name == "..") name.clear();
  return name;
}

}  // namespace

// The form resource: components, their properties and handlers.
TForm_Main::TForm_Main(TComponent* Owner)
    : TForm(Owner),
      Config(std::make_unique<TStringList>()),
      PageList(std::make_unique<TStringList>()) {
  Name = "Form_Main";
  Caption = "Lumivex 3.0";
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };

  ListaIconos = new TImageList(this);
  ListaIconos->Name = "ListaIconos";
  ListaIconos->Width = 24;
  ListaIconos->Height = 24;
  ListaIconos->AddStrip(":/viewer/ListaIconos.png");

  TemaList = new TTeThemeList(this);
  TemaList->Name = "TemaList";
  TemaList->AddStoredTheme("Luna blue", ":/viewer/LunaBlue.qss");
  TemaLink = new TTeThemeLink(this);
  TemaLink->Name = "TemaLink";
  TemaLink->ThemeList = TemaList;
  TemaLink->ThemeIndex = 0;
  TemaForm = new TTeForm(this);
  TemaForm->Name = "TemaForm";
  TemaForm->BorderStyle = kbsDialog;
  TemaForm->BorderIcons = TTeBorderIcons() << kbiClose << kbiSystemMenu << kbiMinimize << kbiMaximize;
  TemaForm->Dragging.Sizeable = true;
  TemaForm->StayOnTop = false;
  TemaForm->WindowState = kwsNormal;
  TemaForm->ThemeLink = TemaLink;
  ClientWidth = 688;
  ClientHeight = 446;

  pBrowser = new TPanel(this);
  pBrowser->Name = "pBrowser";
  pBrowser->BevelOuter = bvNone;
  pBrowser->Parent = this;
  pBrowser->Align = alClient;

  PanelToolbar = new TPanel(this);
  PanelToolbar->Name = "PanelToolbar";
  PanelToolbar->BevelOuter = bvNone;
  PanelToolbar->SetBounds(0, 0, 688, 70);
  PanelToolbar->Parent = pBrowser;
  PanelToolbar->Align = alTop;
  TTeButton** buttons[] = {&Boton1, &Boton2, &Boton3, &Boton4, &Boton5,  &Boton6,
                           &Boton7, &Boton8, &Boton9, &Boton10, &Boton11, &Boton12};
  for (int i = 1; i <= 12; ++i) {
    TTeButton* b = *buttons[i - 1] = new TTeButton(this);
    b->Name = "Boton" + std::to_string(i);
    b->SetBounds(5 + 60 * (i - 1), 5, 60, 60);
    b->Images = ListaIconos;
    b->GlyphIndex = i - 1;
    b->ShowHint = true;
    b->OnClick = [this](TObject* s) { Boton1Click(s); };
    b->Parent = PanelToolbar;
  }

  pBanner = new TPanel(this);
  pBanner->Name = "pBanner";
  pBanner->BevelOuter = bvNone;
  pBanner->SetBounds(0, 70, 688, 70);
  pBanner->Visible = false;
  pBanner->Parent = pBrowser;
  pBanner->Align = alTop;
  iBanner = new TImage(this);
  iBanner->Name = "iBanner";
  iBanner->Parent = pBanner;
  iBanner->Align = alClient;
  iBanner->Center = true;
  iBanner->Cursor = crHandPoint;
  iBanner->ShowHint = true;
  iBanner->OnClick = [this](TObject* s) { iBannerClick(s); };

  Browser = new TEmbeddedWB(this);
  Browser->Name = "Browser";
  Browser->UserInterfaceOptions = TUserInterfaceOptions() << FLAT_SCROLLBAR;
  Browser->UserAgent = AnsiString("Lumivex 3.0 - ") + ProductUrl;
  Browser->Parent = pBrowser;
  Browser->Align = alClient;
  Browser->OnBeforeNavigate2 = [this](TObject* s, IDispatch* d, const AnsiString& u, bool& c) {
    BrowserBeforeNavigate2(s, d, u, c);
  };
  Browser->OnNavigateComplete2 = [this](TObject* s, IDispatch* d, const AnsiString& u) { BrowserNavigateComplete2(s, d, u); };
  Browser->OnDocumentComplete = [this](TObject* s, IDispatch* d, const AnsiString& u) { BrowserDocumentComplete(s, d, u); };
}

TForm_Main::~TForm_Main() {
  // Runs while Config and PageList still exist, since members are destroyed only after this body;
  // the components' handlers hold this form and may read them.
  DestroyComponents();
  if (Form_Main == this) Form_Main = nullptr;
}

AnsiString TForm_Main::Setting(const AnsiString& Key) const { return ConfigValue(*Config, Key); }

AnsiString TForm_Main::UrlToPageKey(const AnsiString& Text) const { return ::UrlToPageKey(*Config, Text); }

// Redrawing stays locked while everything moves, so the user sees only the finished layout. A
// number field that is no integer raises an error midway, and what was set up to then stays set.
void TForm_Main::ApplyToolbarSettings() {
  Screen->Cursor = crHourGlass;
  LockWindowUpdate(Handle());
  try {
    const AnsiString visible = Setting("TOOLBARVISIBLE");
    // The fields of TOOLBARVISIBLE switch the toolbar, its glyphs and its captions:
    // "true|false|true" shows captions without glyphs.
    PanelToolbar->Visible = IsTrue(GetField(visible, '|', 1));
    PanelToolbar->Color = TextToColor(Setting("TOOLBARCOLORBACK"));

    // Decided before the buttons are placed, because their loop reads Align to choose a row or a
    // column. Other numbers leave the placement as it was.
    switch (TextToInt(Setting("TOOLBARPLACEMENT"))) {
      case 0: PanelToolbar->Align = alTop; break;
      case 1: PanelToolbar->Align = alBottom; break;
      case 2: PanelToolbar->Align = alLeft; break;
      case 3: PanelToolbar->Align = alRight; break;
      default: break;
    }

    for (int i = 1; i <= 12; ++i) {
      auto* B = dynamic_cast<TTeButton*>(FindComponent("Boton" + std::to_string(i)));
      // Fields: visible, glyph, action, caption. "true|4|3|Reload" shows glyph 4 and runs action
      // 3.
      const AnsiString button = Setting("BUTTON" + std::to_string(i));
      B->Visible = IsTrue(GetField(button, '|', 1));
      if (IsTrue(GetField(visible, '|', 2))) B->GlyphIndex = TextToInt(GetField(button, '|', 2));
      else B->GlyphIndex = -1;
      if (IsTrue(GetField(visible, '|', 3))) {
        const AnsiString caption = GetField(button, '|', 4);
        B->Caption = win::AnsiToWide(caption);
        B->Hint = caption;
      } else {
        B->Caption = WideString();
        B->Hint = "";
      }
      B->Tag = TextToInt(GetField(button, '|', 3));
      // "60x48" gives W = 60 and H = 48. The x must be small: "60X48" is one field and no integer.
      const AnsiString size = Setting("TOOLBARSIZE");
      const int W = TextToInt(GetField(size, 'x', 1));
      const int H = TextToInt(GetField(size, 'x', 2));
      B->Width = W;
      B->Height = H;
      // With 60x48 the third button stands at Left 5 + 2 * 60 = 125 in a row, or at Top 5 + 2 * 48
      // = 101 in a column. A hidden button keeps its place, as i counts it too.
      if (PanelToolbar->Align() == alTop || PanelToolbar->Align() == alBottom) {
        B->Top = 5;
        B->Left = 5 + (i - 1) * B->Width();
      } else {
        B->Left = 5;
        B->Top = 5 + (i - 1) * B->Height();
      }
      // Leaves a margin of 5 on both sides of the buttons: H = 48 makes 58. The alignment
      // stretches the other dimension along the window's edge.
      PanelToolbar->Height = H + 10;
      PanelToolbar->Width = W + 10;
      B->FontOptions.FontColor = TextToColor(Setting("TOOLBARCOLORTEXT"));
      B->Repaint();
    }

    pBanner->Align = alTop;
    // Panels aligned to the top stack by their Top, so this value puts the banner below the
    // toolbar rather than above it.
    pBanner->Top = PanelToolbar->Align() == alTop ? PanelToolbar->Top() + PanelToolbar->Height() : 0;
    Browser->Align = alClient;

    const bool banner = IsTrue(Setting("BANNERSVISIBLE"));
    pBanner->Visible = banner;
    pBanner->Color = TextToColor(Setting("BANNERSCOLOR"));
    iBanner->Hint = Setting("BANNERSTEXT");

    // Without a TEMP folder the picture would land in the current folder: the banner
    // shows its colour alone.
    if (banner && !TempDir.empty()) {
      const AnsiString selected = Setting("BANNERSSELECTED");
      TMemoryStream stream;
      ExtractFile(Application->ExeName(), selected, &stream);
      stream.SetPosition(0);
      const AnsiString file = TempDir + BannerFileName(selected);
      stream.SaveToFile(file);
      iBanner->Picture()->LoadFromFile(file);
    }
  } catch (...) {
    // A failure must release the lock and the cursor too, or the window would stay frozen under an
    // hourglass; the error then goes on to the caller.
    LockWindowUpdate(nullptr);
    Screen->Cursor = crDefault;
    throw;
  }
  LockWindowUpdate(nullptr);
  Screen->Cursor = crDefault;
}
