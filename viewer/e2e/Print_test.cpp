// The toolbar's print button prints the shown page without a dialog, with the viewer's footer
// on every printed page; the control's printer is pointed at a PDF file of the test.
#include <gtest/gtest.h>

#include <QPrinter>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/testsupport/testsupport.h"
#include "viewer/e2e/publication.h"
#include "platform/vcl/Forms.h"
#include "viewer/uMain.h"

namespace {

using testsupport::TestDir;

constexpr char kFooter[] = "Publication made with Lumivex 3.0 \xC2\xB7 https://lumivex.example.com/";

TEST(ViewerPrint, PrintButtonPrintsEveryPageWithTheFooterAndNoDialog) {
  int status = -1;
  testsupport::Run("command -v pdftotext >/dev/null", "", &status);
  if (status != 0) GTEST_SKIP() << "needs pdftotext";

  e2e::Publication pub;
  std::string body;
  for (int i = 0; i < 120; ++i) body += "<p>Line " + std::to_string(i) + " of the long page</p>";
  pub.files["index.htm"] = e2e::PageHtml("Contents", 0xFFFFFF, body);
  pub.settings["BUTTON1"] = "true|0|4|Print";
  const std::string book = TestDir() + "/TestBook";
  pub.Pack(testsupport::WriteFile(TestDir() + "/program", "program file"), book);

  Application->Initialize();  // the class objects of the process, as the program's start
  Application->SetExeName(book);
  auto* form = new TForm_Main(Application);
  Form_Main = form;
  // The location moves as soon as the start page commits; it is printed once it has loaded.
  bool loaded = false;
  auto completed = form->Browser->OnDocumentComplete;
  form->Browser->OnDocumentComplete = [&loaded, completed](TObject* s, IDispatch* d, const AnsiString& url) {
    completed(s, d, url);
    loaded = true;
  };
  form->FormCreate(form);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return loaded; }, 30000));

  const std::string pdf = TestDir() + "/printed.pdf";
  form->Browser->Control()->Printer().setOutputFileName(QString::fromStdString(pdf));
  testsupport::WhenModal([](QWidget* w) {
    ADD_FAILURE() << "a dialog opened: " << testsupport::VisibleText(w);
    w->close();
  }, 20000);
  form->Boton1->Click();

  std::vector<std::string> pages = testsupport::PdfPages(pdf);
  ASSERT_GE(pages.size(), 2u);
  for (const std::string& page : pages) EXPECT_NE(page.find(kFooter), std::string::npos) << page;
  EXPECT_NE(pages.front().find("Line 0 of the long page"), std::string::npos);
  EXPECT_NE(pages.back().find("Line 119 of the long page"), std::string::npos);
  delete form;
  Application->SetExeName("");
}

}  // namespace
