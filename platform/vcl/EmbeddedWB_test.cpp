/*
 * Drives the browser component with a real engine and small pages written to the test directory.
 * The fixture logs and counts finished documents, and tests wait on that count because loading
 * goes on in the background. They cover the order of events, errors in handlers, history, the
 * state before any document, text size, printing and host options. Where a modal box is expected,
 * its answer is arranged before the call that opens it, since that call does not return until the
 * box closes.
 */
#include <gtest/gtest.h>

#include <QPrinter>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/browser/FindDialog.h"
#include "platform/testsupport/testsupport.h"
#include "platform/vcl/EmbeddedWB.h"

namespace {

// Gives each test a fresh, visible component without an owner, so the unique_ptr alone deletes it.
class EmbeddedWBTest : public testing::Test {
 protected:
  void SetUp() override {
    wb_ = std::make_unique<TEmbeddedWB>(nullptr);
    wb_->Widget()->resize(640, 480);
    wb_->Widget()->show();
    wb_->OnDocumentComplete = [this](TObject* sender, IDispatch* pDisp, const AnsiString& url) {
      EXPECT_EQ(sender, wb_.get());
      // Comparing pDisp with the control's own interface tells the top-level document from one in
      // a frame.
      log_ += "document " + std::string(pDisp == wb_->ControlInterface() ? "top " : "frame ") + Name(url) + "\n";
      ++documents_;
    };
  }
  std::string Page(const std::string& name, const std::string& body) {
    return testsupport::WriteFile(testsupport::TestDir() + "/" + name, "<html><body>" + body + "</body></html>");
  }
  // Keeps what follows the last slash. Without a slash, rfind gives npos, and npos + 1 wraps to 0,
  // so the whole text is returned.
  static std::string Name(const std::string& url) { return url.substr(url.rfind('/') + 1); }
  bool Load(const std::string& path) {
    // The count is taken before navigating, so a document from an earlier load cannot pass for
    // this one.
    int before = documents_;
    wb_->Navigate(path);
    return testsupport::WaitUntil([&] { return documents_ > before; });
  }
  std::string Js(const std::string& script) { return testsupport::PageScript(wb_->Control()->View()->page(), script); }

  std::unique_ptr<TEmbeddedWB> wb_;
  std::string log_;
  int documents_ = 0;
};

TEST_F(EmbeddedWBTest, EventsReachTheHandlersInOrder) {
  const std::string a = Page("a.htm", "first"), b = Page("b.htm", "second");
  wb_->OnBeforeNavigate2 = [this](TObject*, IDispatch*, const AnsiString& url, bool& cancel) {
    log_ += "before " + Name(url) + "\n";
    // Only the second page is cancelled; its log must therefore stop at the "before" entry.
    cancel = Name(url) == "b.htm";
  };
  wb_->OnNavigateComplete2 = [this](TObject*, IDispatch*, const AnsiString& url) {
    log_ += "navigate " + Name(url) + "\n";
  };
  ASSERT_TRUE(Load(a));
  EXPECT_EQ(wb_->LocationURL(), "file://" + a);
  wb_->Navigate(b);  // turned away by the handler
  // The condition never holds, so this waits out the full time and gives unwanted events of the
  // cancelled page a chance to reach the log.
  testsupport::WaitUntil([] { return false; }, 800);
  EXPECT_EQ(log_, "before a.htm\nnavigate a.htm\ndocument top a.htm\nbefore b.htm\n");
  EXPECT_EQ(wb_->LocationURL(), "file://" + a);
}

TEST_F(EmbeddedWBTest, ErrorsOfAHandlerGoToTheErrorBox) {
  wb_->OnNavigateComplete2 = [](TObject*, IDispatch*, const AnsiString&) { throw EConvertError("'x' is not a valid integer value"); };
  std::string shown;
  testsupport::WhenModal([&](QWidget* w) {
    shown = testsupport::VisibleText(w);
    testsupport::ClickButton(w, "OK");
  });
  // Loading must still finish: the error is shown in the box and does not break off the
  // navigation.
  ASSERT_TRUE(Load(Page("a.htm", "first")));
  // The expected text ends in a full stop that the thrown message lacks; the error box adds it.
  EXPECT_NE(shown.find("'x' is not a valid integer value."), std::string::npos) << shown;
}

TEST_F(EmbeddedWBTest, HistoryFailuresRaise) {
  // A new browser has no history, so both directions must fail, whereas Stop below succeeds even
  // with nothing loading.
  for (auto op : {&TEmbeddedWB::GoBack, &TEmbeddedWB::GoForward}) {
    try {
      (wb_.get()->*op)();
      ADD_FAILURE() << "no error raised";
    } catch (const EOleError& e) {
      EXPECT_EQ(e.Message(), "Unspecified error");
    }
  }
  EXPECT_NO_THROW(wb_->Stop());
  ASSERT_TRUE(Load(Page("a.htm", "first")));
  ASSERT_TRUE(Load(Page("b.htm", "second")));
  EXPECT_NO_THROW(wb_->GoBack());
  // GoBack returns before the page has changed, so the address is polled.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Name(wb_->LocationURL()) == "a.htm"; }));
}

TEST_F(EmbeddedWBTest, CommandsDoNothingWithoutADocument) {
  EXPECT_EQ(wb_->Zoom, 0);
  EXPECT_EQ(wb_->ZoomRangeHigh(), 0);
  // The write is lost, not kept for later: the text size still reads 0 afterwards.
  wb_->Zoom = 3;
  EXPECT_EQ(wb_->Zoom, 0);
  EXPECT_EQ(wb_->ExecWB(OLECMDID_PRINT, OLECMDEXECOPT_DONTPROMPTUSER), OLECMDERR_E_DISABLED);
  wb_->ShowFindDialog();
  // No dialog widget may even be created while there is nothing to search.
  EXPECT_EQ(wb_->Control()->FindDialogWidget(), nullptr);
  EXPECT_FALSE(wb_->Document());
}

TEST_F(EmbeddedWBTest, ZoomIsClampedToTheRange) {
  ASSERT_TRUE(Load(Page("a.htm", "first")));
  int range = 0;
  EXPECT_EQ(wb_->ExecWB(OLECMDID_GETZOOMRANGE, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, &range), S_OK);
  // Low 0 in the low word and high 4 in the high word.
  EXPECT_EQ(range, 4 << 16);
  EXPECT_EQ(wb_->ZoomRangeLow(), 0);
  EXPECT_EQ(wb_->ZoomRangeHigh(), 4);
  // The middle step is the size a page starts with.
  EXPECT_EQ(wb_->Zoom, 2);
  for (int step : {1, 2, 3, 4}) {
    wb_->Zoom = step;
    EXPECT_EQ(wb_->Zoom, step);
  }
  wb_->Zoom = 5;
  EXPECT_EQ(wb_->Zoom, 4);
  wb_->Zoom = -1;
  EXPECT_EQ(wb_->Zoom, 0);
}

TEST_F(EmbeddedWBTest, PrintsWithThePrintOptions) {
  ASSERT_TRUE(Load(Page("a.htm", "Page body")));
  wb_->PrintOptions.Footer = "Publication made with Lumivex 3.0 \xC2\xB7 https://lumivex.example.com/";
  EXPECT_EQ(wb_->PrintOptions.HTMLHeader, "<HTML></HTML>");
  EXPECT_EQ(wb_->PrintOptions.Margins.Left, 19.05);
  EXPECT_EQ(wb_->PrintOptions.Orientation, poPortrait);
  const std::string pdf = testsupport::TestDir() + "/print.pdf";
  // An output file name makes the printer write a PDF, whose text can then be extracted and
  // searched for both the body and the footer.
  wb_->Control()->Printer().setOutputFileName(QString::fromStdString(pdf));
  ASSERT_EQ(wb_->ExecWB(OLECMDID_PRINT, OLECMDEXECOPT_DONTPROMPTUSER), S_OK);
  std::string text = testsupport::Run("pdftotext '" + pdf + "' -");
  EXPECT_NE(text.find("Page body"), std::string::npos) << text;
  EXPECT_NE(text.find("Publication made with Lumivex 3.0 \xC2\xB7 https://lumivex.example.com/"), std::string::npos)
      << text;

  testsupport::WhenModal([](QWidget* w) { testsupport::ClickButton(w, "Cancel"); });
  // Cancelling the print dialog must come back as the cancelled code, not as a general failure.
  EXPECT_EQ(wb_->ExecWB(OLECMDID_PRINT, OLECMDEXECOPT_PROMPTUSER), OLECMDERR_E_CANCELED);
}

TEST_F(EmbeddedWBTest, OptionsReachTheControl) {
  wb_->UserInterfaceOptions = TUserInterfaceOptions() << FLAT_SCROLLBAR;
  EXPECT_EQ(wb_->Control()->HostUIFlags(), DOCHOSTUIFLAG_FLAT_SCROLLBAR);
  // The property is not itself a set, so its value is first copied into one. Adding DIALOG to that
  // copy and assigning it back keeps FLAT_SCROLLBAR.
  wb_->UserInterfaceOptions = TUserInterfaceOptions(wb_->UserInterfaceOptions) << DIALOG;
  EXPECT_TRUE(TUserInterfaceOptions(wb_->UserInterfaceOptions).Contains(DIALOG));
  EXPECT_EQ(wb_->Control()->HostUIFlags(), DOCHOSTUIFLAG_FLAT_SCROLLBAR | DOCHOSTUIFLAG_DIALOG);
  wb_->UserAgent = "Lumivex 3.0 - https://lumivex.example.com/viewer/";
  ASSERT_TRUE(Load(Page("a.htm", "first")));
  EXPECT_EQ(Js("navigator.userAgent"), "Lumivex 3.0 - https://lumivex.example.com/viewer/");
  // With DIALOG set, the page's text cannot be selected, so even selectAll yields nothing.
  EXPECT_EQ(Js("document.execCommand('selectAll'); window.getSelection().toString()"), "");
  wb_->UserInterfaceOptions = TUserInterfaceOptions(wb_->UserInterfaceOptions) >> DIALOG;
  EXPECT_EQ(wb_->Control()->HostUIFlags(), DOCHOSTUIFLAG_FLAT_SCROLLBAR);
  // The same page, not loaded again, allows selection once DIALOG is removed. Old ranges are
  // cleared first, so the text can only come from this selectAll.
  EXPECT_NE(Js("window.getSelection().removeAllRanges(); document.execCommand('selectAll');"
               "window.getSelection().toString()"),
            "");

  wb_->ShowFindDialog();
  ASSERT_NE(wb_->Control()->FindDialogWidget(), nullptr);
  EXPECT_TRUE(wb_->Control()->FindDialogWidget()->isVisible());
}

}  // namespace
