// A second process for the document/view tests: its start-up builds the single-document
// window with the HTML view, shows a page given as argument 1 and then, as a program does
// when its user refuses to go on, ends the process with exit(1) from inside InitInstance.
// With the argument "ask" it asks a question over the window instead, prints the answer and
// runs until the window closes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "platform/browser/WebBrowser.h"
#include "platform/mfc/afxext.h"

namespace {

class ChildDoc : public CDocument {
  DECLARE_DYNCREATE(ChildDoc)
};
IMPLEMENT_DYNCREATE(ChildDoc, CDocument)

class ChildView : public CHtmlView {
  DECLARE_DYNCREATE(ChildView)
 public:
  bool complete = false;
  void OnDocumentComplete(LPCTSTR) override { complete = true; }
};
IMPLEMENT_DYNCREATE(ChildView, CHtmlView)

class ChildApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    AddDocTemplate(new CSingleDocTemplate(128, RUNTIME_CLASS(ChildDoc), RUNTIME_CLASS(CFrameWnd),
                                          RUNTIME_CLASS(ChildView)));
    CCommandLineInfo info;
    if (!ProcessShellCommand(info)) return FALSE;
    m_pMainWnd->ShowWindow(SW_SHOWMAXIMIZED);
    if (page_ == "ask") {
      std::printf("asking\n");
      std::fflush(stdout);
      std::printf("answer %d\n", AfxMessageBox("Go on?", MB_YESNO | MB_DEFBUTTON2));
      return TRUE;
    }
    auto* view = static_cast<ChildView*>(static_cast<CFrameWnd*>(m_pMainWnd)->GetActiveView());
    view->Navigate2(page_.c_str());
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (view->complete) loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    std::printf("%s\n", view->complete ? "page shown" : "no page");
    std::exit(1);
  }
  int ExitInstance() override {
    std::printf("exit instance\n");
    return CWinApp::ExitInstance();
  }
  std::string page_;
};

}  // namespace

int main(int argc, char** argv) {
  ChildApp app;
  if (argc > 1) app.page_ = argv[1];
  return AfxWinMain(argc, argv);
}
