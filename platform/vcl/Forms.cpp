/*
 * Implements top-level forms, the application object with its message loop, and the program-wide
 * cursor on top of Qt. Initialize comes first, then CreateForm, whose first form becomes the main
 * form, then Run, which shows that form and stays in its loop. A window's close request ends up in
 * Close; when that hides the main form it calls Terminate, which quits Run's loop. ShowModal runs
 * a nested loop of its own, ended by ModalResult or by Close. closing_ keeps the close sequence
 * from entering itself.
 */
#include "Forms.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScreen>
#include <QSessionManager>

#include <vector>

#include "platform/browser/engine.h"
#include "platform/com/ComServ.h"
#include "platform/win/module.h"
#include "platform/win/codepage.h"
#include "platform/win/messagebox.h"
#include "platform/win/session.h"
#include "widgets_p.h"

// Both objects are made during static initialisation, before Initialize can create a QApplication,
// so their constructors must not touch widgets.
TApplication* Application = new TApplication;
TScreen* Screen = new TScreen;

TForm::TForm(TComponent* AOwner)
    : TWinControl(AOwner, new TeWindow),
      Caption([this] { return win::QStringToAnsi(window_->windowTitle()); },
              [this](const AnsiString& c) {
                window_->setWindowTitle(win::AnsiToQString(c));
                window_->titleBar->caption->setText(window_->windowTitle());
              }),
      ClientWidth([this] { return window_->client->width(); },
                  [this](int w) { Width = w + window_->nonClientSize().width(); }),
      ClientHeight([this] { return window_->client->height(); },
                   [this](int h) { Height = h + window_->nonClientSize().height(); }),
      ModalResult([this] { return modalResult_; },
                  [this](TModalResult r) {
                    // Stored before the loop is told to quit, because ShowModal returns this field
                    // after exec. Setting mrNone leaves the dialog open.
                    modalResult_ = r;
                    if (r != mrNone && modalLoop_) modalLoop_->quit();
                  }),
      window_(static_cast<TeWindow*>(Widget())) {
  // Show returns at once for a visible window, so a form has to start hidden for OnShow and Place
  // to run.
  Visible = false;
  window_->client->onResize = [this] { Realign(); };
  window_->onCloseRequest = [this] { Close(); };
  window_->onKey = [this](QKeyEvent* e) { return KeyPressed(e); };
  window_->onMessage = [this](UINT msg, WPARAM w, LPARAM l) {
    TMessage m{msg, w, l, 0};
    DispatchEvent([&] { WndProc(m); });
  };
  window_->resize(320, 240);
}

TForm::~TForm() {
  // Owned components go while the form's own members still exist; in a base class destructor those
  // members would already be gone.
  DestroyComponents();
  // Leaves no dangling main form, and lets the next CreateForm choose a new one.
  if (Application->mainForm_ == this) Application->mainForm_ = nullptr;
}

// Negative sizes are raised to 0. With the window at (100, 80), SetBounds(100, 80, 400, 300) only
// resizes, while a left of 120 sets the whole geometry.
void TForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // A size alone leaves the place to the window system (its default placement).
  if (ALeft == window_->x() && ATop == window_->y()) window_->resize(std::max(AWidth, 0), std::max(AHeight, 0));
  else window_->setGeometry(ALeft, ATop, std::max(AWidth, 0), std::max(AHeight, 0));
  window_->layoutFrame();
}

QWidget* TForm::ClientWidget() const { return window_->client; }

void TForm::WndProc(TMessage&) {}

void TForm::DoCreate() {
  if (OnCreate) DispatchEvent([&] { OnCreate(this); });
}

// Uses the screen's available area, which leaves out desktop panels. With its centre at (960,
// 540), a 320 by 240 window goes to (800, 420).
void TForm::Place() {
  if (Position != poScreenCenter) return;
  QScreen* s = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  QRect area = s->availableGeometry();
  window_->move(area.center() - QPoint(window_->width() / 2, window_->height() / 2));
}

void TForm::Show() {
  if (window_->isVisible()) return;
  // Runs before Place, so a size or Position set by the handler still counts.
  if (OnShow) DispatchEvent([&] { OnShow(this); });
  Place();
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void TForm::Hide() { window_->hide(); }

// Without a handler the answer is yes; a handler has to clear canClose to refuse.
bool TForm::RunCloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) DispatchEvent([&] { OnCloseQuery(this, canClose); });
  return canClose;
}

bool TForm::CloseQuery() {
  if (closing_) return false;  // a request while the close sequence runs
  closing_ = true;
  bool canClose = RunCloseQuery();
  closing_ = false;
  return canClose;
}

void TForm::Close() {
  if (closing_) return;  // a request while the close sequence runs
  closing_ = true;
  if (RunCloseQuery()) {
    // The handler may replace this default: caNone leaves the window open and caMinimize minimises
    // it without ending a modal loop or the application.
    TCloseAction action = caHide;
    if (OnClose) DispatchEvent([&] { OnClose(this, action); });
    if (action != caNone) {
      if (action == caMinimize) {
        window_->showMinimized();
      } else {
        window_->hide();
        // A dialog closed with no result answers mrCancel, while one already set, such as mrOk, is
        // kept.
        if (modalLoop_ && modalResult_ == mrNone) modalResult_ = mrCancel;
        if (modalLoop_) modalLoop_->quit();
        if (Application->MainForm() == this) Application->Terminate();
      }
    }
  }
  closing_ = false;
}

TModalResult TForm::ShowModal() {
  // A result left from an earlier showing would make the test below skip the loop.
  modalResult_ = mrNone;
  // Qt applies a change of modality only to a hidden window, so it is set before Show and reset
  // after hide.
  window_->setWindowModality(Qt::ApplicationModal);
  Show();
  QEventLoop loop;
  modalLoop_ = &loop;
  // OnShow may have set ModalResult while modalLoop_ was still null, with no loop to quit; exec
  // would then wait for a result that has already come.
  if (modalResult_ == mrNone && window_->isVisible()) loop.exec();
  modalLoop_ = nullptr;
  // Setting ModalResult quits the loop without running Close, so the window can still be visible
  // here.
  window_->hide();
  window_->setWindowModality(Qt::NonModal);
  return modalResult_;
}

bool TForm::KeyPressed(QKeyEvent* e) {
  // Enter presses the default button, Esc the cancel button, as in a dialog.
  const char* property = nullptr;
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) property = "vclDefault";
  if (e->key() == Qt::Key_Escape) property = "vclCancel";
  if (!property) return false;
  // Takes the first match that can be used: a hidden or disabled button is passed over, and a
  // later one with the same property may take the key.
  for (QAbstractButton* b : window_->findChildren<QAbstractButton*>())
    if (b->property(property).toBool() && b->isVisible() && b->isEnabled()) {
      b->click();
      return true;
    }
  return false;
}

TApplication::TApplication()
    : TComponent(nullptr),
      Title([this] { return title_.empty() ? DefaultTitle() : title_; },
            [this](const AnsiString& t) { title_ = t; }) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
  if (!qApp) {
    // The platform's application object takes the program's own command line.
    static std::vector<std::string> args;
    // QApplication keeps referring to argc and argv, so they are static. The strings are all in
    // place before their addresses are taken, since a later push_back could move them.
    static std::vector<char*> argv;
    // Arguments are separated by zero bytes here; empty pieces, such as the one after the last
    // separator, are dropped.
    QFile cmdline("/proc/self/cmdline");
    if (cmdline.open(QIODevice::ReadOnly))
      for (const QByteArray& a : cmdline.readAll().split('\0'))
        if (!a.isEmpty()) args.push_back(a.toStdString());
    // Qt needs at least one argument, the program name.
    if (args.empty()) args.push_back("program");
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    static int argc = int(args.size());
    win::InitAnsiCodePage();
    browser::PrepareEngine();
    new QApplication(argc, argv.data());
    win::InitAnsiCodePage();
    win::OnSessionEnd([this] { EndSession(); });
  }
  ComServer().Initialize();  // the class objects of the process
}

void TApplication::Run() {
  // An OnCreate handler may already have called Terminate; nothing is shown then.
  if (!mainForm_ || terminated_) return;
  // Logging off or shutting down asks the main form's close query; a refusal stops it.
  static bool connected = false;
  // The connection outlives this call, so a second Run must not add another and ask the query
  // twice.
  if (!connected) {
    connected = true;
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [this](QSessionManager& manager) {
      if (mainForm_ && !mainForm_->CloseQuery()) manager.cancel();
    });
  }
  mainForm_->Show();
  // The session ended before there was a loop. The form is closed only now that it shows, and its
  // query can still refuse.
  if (sessionEnded_) {
    sessionEnded_ = false;
    mainForm_->Close();
  }
  // Terminate may have run during Show or Close, when loop_ was null and could not be quit; a loop
  // entered now would miss it.
  if (terminated_) return;
  QEventLoop loop;
  loop_ = &loop;
  loop.exec();
  loop_ = nullptr;
}

void TApplication::EndSession() {
  if (mainForm_ && loop_) mainForm_->Close();
  else sessionEnded_ = true;
}

void TApplication::Terminate() {
  // Stays set until CreateForm makes a new main form, so Run returns at once until then.
  terminated_ = true;
  if (loop_) loop_->quit();
}

void TApplication::Minimize() {
  if (mainForm_) mainForm_->Window()->showMinimized();
}

AnsiString TApplication::ExeName() const { return exeName_.empty() ? win::ModuleFileName() : exeName_; }

void TApplication::SetExeName(const AnsiString& FileName) { exeName_ = FileName; }

// Cuts the folder and all from the first dot, then lowers all but the first character:
// "/opt/MYBOOK.v2.exe" gives "Mybook".
AnsiString TApplication::DefaultTitle() const {
  AnsiString name = ExeName();
  size_t slash = name.find_last_of('/');
  if (slash != AnsiString::npos) name = name.substr(slash + 1);
  name = name.substr(0, name.find('.'));
  return name.empty() ? name : name[0] + LowerCase(name.substr(1));
}

void TApplication::ShowException(const Exception& E) {
  AnsiString message = E.Message();
  // The cast makes bytes from 0x80 up compare as larger than "."; as signed characters they would
  // be negative and get no full stop. "2" (0x32) gets one, ")" (0x29) does not.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  AnsiString caption = Title();
  MessageBoxA(nullptr, message.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
}

TScreen::TScreen()
    : TComponent(nullptr),
      Cursor([this] { return cursor_; },
             [this](TCursor c) {
               cursor_ = c;
               // Before the application object exists the value is only remembered. After that,
               // Qt's stack of override cursors is emptied first, or crDefault would uncover an
               // older cursor.
               if (!qApp) return;
               while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
               if (c == crHourGlass) QApplication::setOverrideCursor(Qt::WaitCursor);
               else if (c == crHandPoint) QApplication::setOverrideCursor(Qt::PointingHandCursor);
               else if (c != crDefault) QApplication::setOverrideCursor(Qt::ArrowCursor);
             }) {}
