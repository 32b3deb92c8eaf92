// The Theme Engine: the skinned form that draws a window's frame and title bar, skinned
// button, edit and label, and the theme list and theme link. A theme is a style sheet.
#pragma once

#include <vector>

#include "Controls.h"
#include "Forms.h"
#include "ImgList.h"

class TeButton;
class TeEdit;
class TeLabel;
class TTeThemeLink;

enum TTeBorderStyle { kbsNone, kbsDialog };
enum TTeBorderIcon { kbiClose, kbiSystemMenu, kbiMinimize, kbiMaximize };
enum TTeWindowState { kwsNormal, kwsMinimized, kwsMaximized };

// A set of title-bar buttons: TTeBorderIcons() << kbiSystemMenu << kbiClose.
class TTeBorderIcons {
 public:
  TTeBorderIcons operator<<(TTeBorderIcon i) const { return TTeBorderIcons(bits_ | (1u << i)); }
  TTeBorderIcons operator>>(TTeBorderIcon i) const { return TTeBorderIcons(bits_ & ~(1u << i)); }
  bool Contains(TTeBorderIcon i) const { return bits_ & (1u << i); }
  bool operator==(const TTeBorderIcons&) const = default;
  TTeBorderIcons() = default;

 private:
  explicit TTeBorderIcons(unsigned bits) : bits_(bits) {}
  unsigned bits_ = 0;
};

// The skinned form of its owner, a TForm: a frameless window with the theme's border and
// title bar (system menu, minimise, maximise, close as BorderIcons says); the title bar
// moves the window, the border resizes it while Dragging.Sizeable.
class TTeForm : public TComponent {
 public:
  explicit TTeForm(TComponent* AOwner);
  TProperty<TTeBorderStyle> BorderStyle;
  TProperty<TTeBorderIcons> BorderIcons;
  struct TTeDragging {
    explicit TTeDragging(TTeForm* f);
    TProperty<bool> Sizeable;
  } Dragging;
  TProperty<bool> StayOnTop;
  TProperty<TTeWindowState> WindowState;
  // The link whose theme the window wears besides its owner's.
  TProperty<TTeThemeLink*> ThemeLink;

  // What the title bar's maximise button does; before the window is shown, it opens maximised.
  void Maximize();
  void Minimize();
  void Restore();

 private:
  void ApplyFrame();
  void SystemMenu();
  TForm* form_;
  TTeBorderStyle style_ = kbsDialog;
  TTeBorderIcons icons_ = TTeBorderIcons() << kbiSystemMenu << kbiMinimize << kbiMaximize << kbiClose;
  bool sizeable_ = true;
  bool onTop_ = false;
  TTeThemeLink* link_ = nullptr;
};

// The skinned button: glyph GlyphIndex of Images (-1 none) above its caption.
class TTeButton : public TControl {
 public:
  explicit TTeButton(TComponent* AOwner);
  TProperty<WideString> Caption;
  TProperty<TImageList*> Images;
  TProperty<int> GlyphIndex;
  struct TTeFontOptions {
    explicit TTeFontOptions(TTeButton* b);
    TProperty<TColor> FontColor;  // clDefault: the theme's
  } FontOptions;
  TModalResult ModalResult = mrNone;
  TProperty<bool> Default;  // Enter in the form presses it
  TProperty<bool> Cancel;   // Esc in the form presses it
  void Click() override;

 private:
  void UpdateGlyph();
  TeButton* button_;
  TImageList* images_ = nullptr;
  int glyph_ = -1;
  TColor fontColor_ = clDefault;
};

// The skinned edit; PasswordChar other than '\0' masks every character typed.
class TTeEdit : public TControl {
 public:
  explicit TTeEdit(TComponent* AOwner);
  TProperty<WideString> Text;
  TProperty<char> PasswordChar;
  void SetFocus();

 private:
  TeEdit* edit_;
  char passwordChar_ = '\0';
};

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// The skinned label; AutoSize fits it to its caption unless WordWrap is on.
class TTeLabel : public TControl {
 public:
  explicit TTeLabel(TComponent* AOwner);
  TProperty<WideString> Caption;
  TProperty<TAlignment> Alignment;
  TProperty<bool> WordWrap;
  TProperty<bool> AutoSize;

 private:
  void Fit();
  TeLabel* label_;
  TAlignment alignment_ = taLeftJustify;
  bool autoSize_ = true;
};

// The stored themes of a program: each a name and a style sheet.
class TTeThemeList : public TComponent {
 public:
  explicit TTeThemeList(TComponent* AOwner);
  // Stores the theme whose style sheet is the text of path (a file, or a resource path
  // such as ":/viewer/theme.qss"); answers its index, or -1 when it cannot be read.
  int AddStoredTheme(const AnsiString& name, const AnsiString& path);
  int Count() const { return int(themes_.size()); }
  AnsiString ThemeName(int index) const;
  AnsiString StyleSheet(int index) const;  // empty outside the list

 private:
  std::vector<std::pair<AnsiString, AnsiString>> themes_;
};

// The theme of its owner form's window and controls (and of the skinned forms that name
// it): the stored theme ThemeIndex of ThemeList (-1 none), or the theme file last loaded.
class TTeThemeLink : public TComponent {
 public:
  explicit TTeThemeLink(TComponent* AOwner);
  ~TTeThemeLink() override;
  TProperty<TTeThemeList*> ThemeList;
  TProperty<int> ThemeIndex;
  // Loads the style sheet of a theme file and applies it; the file is not needed afterwards.
  // A file that cannot be read leaves the theme as it was.
  TProperty<AnsiString> ThemeFile;

 private:
  friend class TTeForm;
  void Apply();
  void Link(QWidget* window);
  std::vector<QPointer<QWidget>> windows_;
  TTeThemeList* list_ = nullptr;
  int index_ = -1;
  AnsiString file_;
  AnsiString sheet_;  // the style sheet in force
};
