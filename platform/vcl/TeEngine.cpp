/*
 * Connects the properties of the skinned form, button, edit and label to Qt widgets, and spreads
 * theme style sheets over windows. Reading a property runs a getter lambda; assigning to it runs a
 * setter that stores the value or passes it on to the widget, often through a shared helper such
 * as ApplyFrame, UpdateGlyph, Fit or Apply. A theme travels as text: TTeThemeList reads it from a
 * file and keeps it, TTeThemeLink copies the chosen sheet and sets it on each window linked to it.
 * A form's window is linked either by a link the form owns or through TTeForm's ThemeLink.
 */
#include "TeEngine.h"

#include <QFile>
#include <QMenu>
#include <QWindow>

#include "platform/win/codepage.h"
#include "widgets_p.h"

namespace {

// Starts at the control itself and climbs the Parent chain; null when no form is found on the way.
TForm* FormOf(TControl* c) {
  for (TControl* p = c; p; p = p->Parent())
    if (auto* f = dynamic_cast<TForm*>(p)) return f;
  return nullptr;
}

QString ToQ(const WideString& w) {
  return QString::fromUtf16(w.data(), qsizetype(w.size()));
}

WideString FromQ(const QString& q) { return WideString(reinterpret_cast<const char16_t*>(q.utf16()), q.size()); }

// Leaves text untouched when the file cannot be opened, so callers need only test the result.
bool ReadText(const AnsiString& path, AnsiString& text) {
  QFile f(win::AnsiToQString(path));
  if (!f.open(QIODevice::ReadOnly)) return false;
  text = f.readAll().toStdString();
  return true;
}

}  // namespace

// --- TTeForm ---

TTeForm::TTeDragging::TTeDragging(TTeForm* f)
    : Sizeable([f] { return f->sizeable_; },
               [f](bool s) {
                 f->sizeable_ = s;
                 f->ApplyFrame();
               }) {}

// The lambdas capture this and read the fields when called, not while the properties are being
// built, so it does not matter that the fields are initialised after them. With an owner that is
// not a TForm, form_ stays null and the setters merely remember their values.
TTeForm::TTeForm(TComponent* AOwner)
    : TComponent(AOwner),
      BorderStyle([this] { return style_; },
                  [this](TTeBorderStyle s) {
                    style_ = s;
                    ApplyFrame();
                  }),
      BorderIcons([this] { return icons_; },
                  [this](TTeBorderIcons i) {
                    icons_ = i;
                    ApplyFrame();
                  }),
      Dragging(this),
      StayOnTop([this] { return onTop_; },
                [this](bool on) {
                  onTop_ = on;
                  if (!form_) return;
                  TeWindow* w = form_->Window();
                  // Qt hides a visible window when its flags change, so visibility is noted first
                  // and the window shown again afterwards. A window not yet shown stays hidden.
                  bool shown = w->isVisible();
                  w->setWindowFlag(Qt::WindowStaysOnTopHint, on);
                  if (shown) w->show();
                }),
      WindowState([this] {
                    if (!form_) return kwsNormal;
                    TeWindow* w = form_->Window();
                    // Minimised is tested first because Qt can hold both states at once: a
                    // maximised window that is then minimised reports kwsMinimized.
                    return w->isMinimized() ? kwsMinimized : w->isMaximized() ? kwsMaximized : kwsNormal;
                  },
                  [this](TTeWindowState s) {
                    if (s == kwsMaximized) Maximize();
                    else if (s == kwsMinimized) Minimize();
                    else Restore();
                  }),
      ThemeLink([this] { return link_; },
                [this](TTeThemeLink* l) {
                  link_ = l;
                  if (l && form_) l->Link(form_->Window());
                }),
      form_(dynamic_cast<TForm*>(AOwner)) {
  if (!form_) return;
  TeTitleBar* bar = form_->Window()->titleBar;
  bar->onClose = [this] { form_->Close(); };
  bar->onMinimize = [this] { Minimize(); };
  bar->onToggleMaximize = [this] {
    if (form_->Window()->isMaximized()) Restore();
    else Maximize();
  };
  bar->onSystemMenu = [this] { SystemMenu(); };
  ApplyFrame();
}

// Pushes the whole stored look to the window at once, so each setter can change one field and call
// this. It does nothing without a form.
void TTeForm::ApplyFrame() {
  if (!form_) return;
  TeWindow* w = form_->Window();
  bool dialog = style_ == kbsDialog;
  w->sizeable = sizeable_;
  TeTitleBar* bar = w->titleBar;
  bar->systemMenu->setVisible(icons_.Contains(kbiSystemMenu));
  bar->minimize->setVisible(icons_.Contains(kbiMinimize));
  bar->maximize->setVisible(icons_.Contains(kbiMaximize));
  bar->close->setVisible(icons_.Contains(kbiClose));
  // Only kbsDialog has a title bar and a border, 4 pixels wide; for kbsNone the border is 0 and
  // the client area fills the window.
  w->setFrame(true, dialog, dialog ? 4 : 0);
  // Comes last, once the visible buttons and the frame are settled.
  bar->placeChildren();
}

void TTeForm::Maximize() {
  if (!form_) return;
  TeWindow* w = form_->Window();
  // showMaximized would bring a hidden window up at once. Setting the state instead keeps it
  // hidden until it is shown, and it then opens maximised; the minimised bit is cleared so that it
  // does not open as an icon.
  if (w->isVisible()) w->showMaximized();
  else w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void TTeForm::Minimize() {
  if (form_) form_->Window()->showMinimized();
}

void TTeForm::Restore() {
  if (!form_) return;
  TeWindow* w = form_->Window();
  // On a hidden window this cancels an earlier Maximize without showing anything.
  if (w->isVisible()) w->showNormal();
  else w->setWindowState(Qt::WindowNoState);
}

// Builds the menu afresh on each call, so its entries follow the current icons and window state.
// exec blocks until the user chooses or dismisses, which is why the menu can live on the stack. It
// is reached only from the title-bar callback, which is set only when form_ is not null.
void TTeForm::SystemMenu() {
  TeWindow* w = form_->Window();
  QMenu menu(w);
  bool maximized = w->isMaximized();
  menu.addAction("&Restore", [this] { Restore(); })->setEnabled(maximized);
  if (icons_.Contains(kbiMinimize)) menu.addAction("Mi&nimize", [this] { Minimize(); });
  if (icons_.Contains(kbiMaximize))
    menu.addAction("Ma&ximize", [this] { Maximize(); })->setEnabled(!maximized);
  menu.addSeparator();
  menu.addAction("&Close", [this] { form_->Close(); });
  TeTitleButton* b = w->titleBar->systemMenu;
  // The bottom left corner of the system-menu button, so the menu drops down from it.
  menu.exec(b->mapToGlobal(QPoint(0, b->height())));
}

// --- TTeButton ---

TTeButton::TTeFontOptions::TTeFontOptions(TTeButton* b)
    : FontColor([b] { return b->fontColor_; },
                [b](TColor c) {
                  b->fontColor_ = c;
                  b->button_->captionColor = ColorToQColor(c);
                  b->button_->update();
                }) {}

TTeButton::TTeButton(TComponent* AOwner)
    : TControl(AOwner, new TeButton),
      Caption([this] { return FromQ(button_->text()); },
              [this](const WideString& c) { button_->setText(ToQ(c)); }),
      Images([this] { return images_; },
             [this](TImageList* i) {
               images_ = i;
               UpdateGlyph();
             }),
      GlyphIndex([this] { return glyph_; },
                 [this](int g) {
                   glyph_ = g;
                   UpdateGlyph();
                 }),
      FontOptions(this),
      Default([this] { return button_->property("vclDefault").toBool(); },
              [this](bool d) { button_->setProperty("vclDefault", d); }),
      Cancel([this] { return button_->property("vclCancel").toBool(); },
             [this](bool c) { button_->setProperty("vclCancel", c); }),
      button_(static_cast<TeButton*>(Widget())) {
  button_->resize(75, 25);
  // Goes through the virtual Click, so a mouse click and a call from code take the same path. With
  // button_ as context, the connection ends when the widget does.
  QObject::connect(button_, &QAbstractButton::clicked, button_, [this] { Click(); });
}

void TTeButton::UpdateGlyph() {
  // An index outside the list, such as the initial -1, gives a null picture, the same as having no
  // list. The glyph is copied here, so glyphs added to the list later do not appear until Images
  // or GlyphIndex is assigned again.
  button_->glyph = images_ ? images_->Glyph(glyph_) : QPixmap();
  button_->update();
}

void TTeButton::Click() {
  // The form's result is set before TControl::Click, so a click handler already finds it there and
  // may change it. mrNone leaves the form's result alone.
  if (ModalResult != mrNone)
    if (TForm* f = FormOf(this)) f->ModalResult = ModalResult;
  TControl::Click();
}

// --- TTeEdit ---

TTeEdit::TTeEdit(TComponent* AOwner)
    : TControl(AOwner, new TeEdit),
      Text([this] { return FromQ(edit_->text()); }, [this](const WideString& t) { edit_->setText(ToQ(t)); }),
      PasswordChar([this] { return passwordChar_; },
                   [this](char c) {
                     passwordChar_ = c;
                     // Qt's own mask character is replaced through the style sheet, which takes a
                     // character number: '*' becomes 42. The cast keeps characters above 127 from
                     // turning negative, and '\0' clears both the mask and the sheet.
                     edit_->setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
                     edit_->setStyleSheet(
                         c ? QString("lineedit-password-character: %1;").arg(int(static_cast<unsigned char>(c)))
                           : QString());
                   }),
      edit_(static_cast<TeEdit*>(Widget())) {
  edit_->resize(121, 21);
}

void TTeEdit::SetFocus() { edit_->setFocus(); }

// --- TTeLabel ---

TTeLabel::TTeLabel(TComponent* AOwner)
    : TControl(AOwner, new TeLabel),
      Caption([this] { return FromQ(label_->text()); },
              [this](const WideString& c) {
                label_->setText(ToQ(c));
                Fit();
              }),
      Alignment([this] { return alignment_; },
                [this](TAlignment a) {
                  alignment_ = a;
                  // setAlignment replaces both directions at once, so the top alignment is added
                  // again each time.
                  Qt::Alignment h = a == taCenter ? Qt::AlignHCenter : a == taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
                  label_->setAlignment(h | Qt::AlignTop);
                }),
      WordWrap([this] { return label_->wordWrap(); },
               [this](bool w) {
                 label_->setWordWrap(w);
                 Fit();
               }),
      AutoSize([this] { return autoSize_; },
               [this](bool a) {
                 autoSize_ = a;
                 Fit();
               }),
      label_(static_cast<TeLabel*>(Widget())) {
  label_->setTextFormat(Qt::PlainText);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TTeLabel::Fit() {
  // A wrapped label keeps the size it was given, since its height depends on its width.
  if (autoSize_ && !label_->wordWrap()) label_->resize(label_->sizeHint());
}

// --- themes ---

TTeThemeList::TTeThemeList(TComponent* AOwner) : TComponent(AOwner) {}

// Themes are only ever appended, so an index once given stays valid. Names are not compared: the
// same name twice makes two entries.
int TTeThemeList::AddStoredTheme(const AnsiString& name, const AnsiString& path) {
  AnsiString sheet;
  if (!ReadText(path, sheet)) return -1;
  themes_.emplace_back(name, sheet);
  return Count() - 1;
}

AnsiString TTeThemeList::ThemeName(int index) const {
  return index >= 0 && index < Count() ? themes_[index].first : AnsiString();
}

AnsiString TTeThemeList::StyleSheet(int index) const {
  return index >= 0 && index < Count() ? themes_[index].second : AnsiString();
}

TTeThemeLink::TTeThemeLink(TComponent* AOwner)
    : TComponent(AOwner),
      ThemeList([this] { return list_; },
                [this](TTeThemeList* l) {
                  list_ = l;
                  // While the index is -1 a new list is merely remembered, so a sheet loaded
                  // through ThemeFile stays in force.
                  if (index_ >= 0) {
                    sheet_ = list_ ? list_->StyleSheet(index_) : AnsiString();
                    Apply();
                  }
                }),
      ThemeIndex([this] { return index_; },
                 [this](int i) {
                   index_ = i;
                   // An index outside the list gives an empty sheet, so -1 removes the theme from
                   // the linked windows.
                   sheet_ = list_ ? list_->StyleSheet(i) : AnsiString();
                   Apply();
                 }),
      ThemeFile([this] { return file_; },
                [this](const AnsiString& f) {
                  AnsiString sheet;
                  // Returns before any field changes, so ThemeFile keeps naming the last file that
                  // was read.
                  if (!ReadText(f, sheet)) return;
                  file_ = f;
                  sheet_ = sheet;
                  Apply();
                }) {
  if (auto* form = dynamic_cast<TForm*>(AOwner)) Link(form->Window());
}

TTeThemeLink::~TTeThemeLink() = default;

// Adds a window once and gives it the current sheet straight away, even an empty one; later
// changes reach it through Apply.
void TTeThemeLink::Link(QWidget* window) {
  for (const QPointer<QWidget>& w : windows_)
    if (w == window) return;
  windows_.emplace_back(window);
  window->setStyleSheet(QString::fromUtf8(sheet_.data(), qsizetype(sheet_.size())));
}

void TTeThemeLink::Apply() {
  QString sheet = QString::fromUtf8(sheet_.data(), qsizetype(sheet_.size()));
  for (const QPointer<QWidget>& w : windows_)
    if (w) {
      w->setStyleSheet(sheet);
      w->update();
    }
}
