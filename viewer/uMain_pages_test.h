// The main window over a packaged copy with pages, with the browser's events recorded.
#pragma once

#include <gtest/gtest.h>

#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/browser/WebBrowser.h"
#include "platform/browser/engine.h"
#include "platform/com/ComServ.h"
#include "platform/testsupport/testsupport.h"
#include "tools/lumivexpack.h"
#include "viewer/IEProtocol.h"
#include "viewer/uMain.h"
#include "viewer/uMain_config.h"

namespace pagestest {

inline const char kMovie[] = "FWS movie";

inline std::string Page(const std::string& text) { return "<html><body><p>" + text + "</p></body></html>"; }

class MainWindowPages : public testing::Test {
 protected:
  void SetUp() override {
    ComServer().Initialize();
    // Start-up finds no package in the test program and says so; the window stays.
    testsupport::WhenModal([](QWidget* w) { testsupport::ClickButton(w, "OK"); });
    Application->CreateForm(Form_Main);
    form = Form_Main;
    std::string dir = testsupport::TestDir();
    std::string program = testsupport::WriteFile(dir + "/program", "program file bytes");
    lumivexpack::Options options;
    options.publicationId = "demo";
    lumivexpack::WritePackage(program,
                              {
                                  {"index.htm", Page("Start")},
                                  {"page.htm", Page("Page at the top")},
                                  {"sub/page.htm", Page("Page in a folder")},
                                  {"p1.htm", Page("One")},
                                  {"p2.htm", Page("Two")},
                                  {"p3.htm", Page("Three")},
                                  {"frames.htm", "<html><frameset rows=\"*\"><frame src=\"p1.htm\"></frameset></html>"},
                                  {"flash.htm", "<html><body>\n<embed src=\"media/intro.swf\">\n</body></html>"},
                                  {"media/intro.swf", kMovie},
                              },
                              options, dir + "/packaged");
    // From here on the window's program file is the packaged copy.
    Application->SetExeName(dir + "/packaged");
    RegisterScheme();
    form->TempDir = GetSpecialFolder("TEMP");
    form->Browser->Widget()->resize(640, 400);
    form->Show();

    // The form's handlers stay in place; the test only watches them.
    auto before = form->Browser->OnBeforeNavigate2;
    form->Browser->OnBeforeNavigate2 = [this, before](TObject* s, IDispatch* d, const AnsiString& url, bool& cancel) {
      before(s, d, url, cancel);
      asked.push_back(url + (cancel ? " cancelled" : ""));
    };
    auto navigated = form->Browser->OnNavigateComplete2;
    form->Browser->OnNavigateComplete2 = [this, navigated](TObject* s, IDispatch* d, const AnsiString& url) {
      ++navigations;
      navigated(s, d, url);
    };
    QObject::connect(form->Browser->Control()->View()->page(), &QWebEnginePage::loadingChanged,
                     form->Browser->Control(), [this](const QWebEngineLoadingInfo& info) {
                       if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus)
                         stopped.push_back(browser::ReportedUrl(info.url()).toStdString());
                     });
    auto completed = form->Browser->OnDocumentComplete;
    form->Browser->OnDocumentComplete = [this, completed](TObject* s, IDispatch* d, const AnsiString& url) {
      completed(s, d, url);
      lastDocument = url;
      ++documents;
    };
  }
  void TearDown() override {
    delete form;
    UnregisterScheme();
    FinalizeIEProtocol();
    Application->SetExeName("");
  }

  void Configure(const std::string& text) {
    form->Config->SetText(text);
    form->PageList->Clear();
    BuildPageList(*form->Config, *form->PageList);
  }
  // The URL as the browser reports it: the scheme in lower case.
  static std::string Reported(const std::string& url) {
    return url.starts_with("Lumivex:") ? "lumivex:" + url.substr(8) : url;
  }
  // A navigation as a page move asks for it, until its document is complete.
  bool Load(const std::string& url) {
    form->NavigationSeen = false;
    Watch();
    form->Browser->Navigate(url);
    return Completed(url);
  }
  // Forgets the events so far; call it before the action whose events a test awaits.
  void Watch() {
    asked.clear();
    stopped.clear();
    lastDocument.clear();
  }
  // Waits for the document of url to complete, since the last Watch.
  bool Completed(const std::string& url) {
    return testsupport::WaitUntil([&] { return lastDocument == Reported(url); });
  }
  // Waits until the browser has decided on url; answers the decision ("" when none came).
  std::string Decision(const std::string& url) {
    std::string found;
    testsupport::WaitUntil([&] {
      for (const std::string& a : asked)
        if (a == url || a == url + " cancelled") found = a;
      return !found.empty();
    });
    return found;
  }
  // Lets the event loop run a while, for checks that nothing happens.
  // Waits until the browser has turned url away and the engine has let its load go: a
  // navigation asked for before that may be stopped with it.
  bool TurnedAway(const std::string& url) {
    return Decision(url) == url + " cancelled" &&
           testsupport::WaitUntil([&] { return std::find(stopped.begin(), stopped.end(), url) != stopped.end(); });
  }
  static void Settle(int ms = 300) { testsupport::WaitUntil([] { return false; }, ms); }

  TForm_Main* form = nullptr;
  std::vector<std::string> asked;
  std::vector<std::string> stopped;  // the loads that the engine let go since the last Watch
  int navigations = 0;
  int documents = 0;
  std::string lastDocument;
};

}  // namespace pagestest
