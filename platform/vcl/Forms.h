// The class library's forms, application object and screen.
#pragma once

#include <functional>

#include "Controls.h"
#include "SysUtils.h"
#include "platform/win/wintypes.h"

class TeWindow;
class QEventLoop;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TPosition { poDesigned, poDefault, poScreenCenter };

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;

// A window message as the form's message handlers receive it.
struct TMessage {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result;
};

using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

// A top-level window. Width and Height are its outer size; the client area holds the
// controls. Its window handle is its top-level widget.
class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  TProperty<AnsiString> Caption;
  TProperty<int> ClientWidth;
  TProperty<int> ClientHeight;
  TPosition Position = poDefault;
  TProperty<TModalResult> ModalResult;
  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TCloseQueryEvent OnCloseQuery;
  TCloseEvent OnClose;

  // Runs OnShow, then puts the window on the screen.
  void Show();
  void Hide();
  // The close sequence: OnCloseQuery, then OnClose, then (main form) the end of the
  // application. A close request while the sequence runs is turned away.
  void Close();
  // The close query alone (as when the session ends); false while the close sequence runs.
  bool CloseQuery();
  // Shows the form modally until ModalResult is set or the form closes; answers ModalResult.
  TModalResult ShowModal();
  // Runs OnCreate; the application object does so once the form object exists.
  void DoCreate();

  QWidget* ClientWidget() const override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  TeWindow* Window() const { return window_; }

 protected:
  // Receives the window messages posted to the form's window (WM_HOTKEY...); a form with
  // message handlers overrides it and passes the others on. An error that leaves a handler
  // is shown in the application's error box.
  virtual void WndProc(TMessage& Message);

 private:
  void Place();
  bool RunCloseQuery();
  bool KeyPressed(class QKeyEvent* e);
  TeWindow* window_;
  bool closing_ = false;
  TModalResult modalResult_ = mrNone;
  QEventLoop* modalLoop_ = nullptr;
};

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Creates the application object of the platform where none exists yet; that object then
  // takes the end of the user's session (SIGTERM, SIGHUP, SIGINT) as a close of the main
  // form: its close query runs, and a refusal (an exit password) keeps the program running,
  // as a program that refuses to close keeps the session on Windows. An end that comes
  // before the message loop runs closes the main form once it shows.
  void Initialize();
  // Creates a form of class T owned by the application; Reference is set before OnCreate
  // runs. The first form created is the main form.
  template <class T>
  void CreateForm(T*& Reference) {
    T* form = new T(this);
    Reference = form;
    if (!mainForm_) {
      mainForm_ = form;
      terminated_ = false;
    }
    form->DoCreate();
  }
  // Shows the main form and runs the message loop until the main form has closed.
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }
  void Minimize();
  TForm* MainForm() const { return mainForm_; }

  TProperty<AnsiString> Title;
  // The running program file's path.
  AnsiString ExeName() const;
  // Makes ExeName answer FileName, "" for the running program's again: tests run a window
  // over a packaged copy of the program.
  void SetExeName(const AnsiString& FileName);

  // The default error box: the message (with a full stop where it ends in a character
  // after "."), the title as caption, the stop icon and OK.
  void ShowException(const Exception& E);

 private:
  friend class TForm;
  AnsiString DefaultTitle() const;
  void EndSession();
  TForm* mainForm_ = nullptr;
  AnsiString title_;
  AnsiString exeName_;
  bool terminated_ = false;
  bool sessionEnded_ = false;  // the session ended before the message loop ran
  QEventLoop* loop_ = nullptr;
};

extern TApplication* Application;

class TScreen : public TComponent {
 public:
  TScreen();
  // The cursor over all the program's windows; crDefault gives every control its own back.
  TProperty<TCursor> Cursor;

 private:
  TCursor cursor_ = crDefault;
};

extern TScreen* Screen;
