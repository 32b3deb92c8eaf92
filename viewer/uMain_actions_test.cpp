/*
 * Drives the toolbar's actions through a real form: the tests set up a configuration or a loaded
 * page, click Boton1 with the action's number as its Tag, and check the form's state and the
 * navigations that follow. The numbers are those of TToolbarAction. Watch is called between the
 * loading and the click, so that the set-up's own navigation is not taken for the action's.
 * Actions that open a message box go through BoxOf, which reads the box and answers it.
 */
#include <QApplication>
#include <QMessageBox>
#include <QPrinter>
#include <QWidget>

#include <filesystem>
#include <string>

#include "platform/browser/FindDialog.h"
#include "platform/vcl/EmbeddedWB.h"
#include "viewer/uMain_pages_test.h"

namespace fs = std::filesystem;
using pagestest::MainWindowPages;

namespace {

class Toolbar : public MainWindowPages {
 protected:
  // Clicks Boton1 carrying the action.
  void Click(int action) {
    form->Boton1->Tag = action;
    form->Boton1->Click();
  }
  // The text of the first modal box that the action opens, answered with OK.
  std::string BoxOf(int action, std::string* caption = nullptr, QMessageBox::Icon* icon = nullptr,
                    QWidget** owner = nullptr) {
    std::string text;
    // Set up before the click, because a modal box holds Click until it is answered; text is
    // therefore filled when Click returns. A window of another kind leaves it empty.
    testsupport::WhenModal([&](QWidget* w) {
      if (auto* box = qobject_cast<QMessageBox*>(w)) {
        text = box->text().toStdString();
        if (caption) *caption = box->windowTitle().toStdString();
        if (icon) *icon = box->icon();
        if (owner) *owner = box->parentWidget();
      }
      testsupport::ClickButton(w, "OK");
    });
    Click(action);
    return text;
  }
};

}  // namespace

TEST_F(Toolbar, PageMovesGoByPageNumber) {
  // Moves seek the current number plus or minus 1, not a position in the list. From 1 in the gap
  // case, next seeks 2, finds only 0, 1 and 3, and stays. With an empty list, next compares 0 with
  // Count - 1 = -1 and goes on to seek 1 in vain.
  struct Case {
    const char* what;
    std::string pages;
    int action, from;
    int to;            // PaginaActual afterwards
    std::string page;  // the page navigated to, "" for none
  } cases[] = {
      {"previous", "p1.htm|0\r\np2.htm|1\r\np3.htm|2\r\n", 0, 2, 1, "p2.htm"},
      {"next", "p1.htm|0\r\np2.htm|1\r\np3.htm|2\r\n", 1, 0, 1, "p2.htm"},
      {"previous on the first page", "p1.htm|0\r\np2.htm|1\r\n", 0, 0, 0, ""},
      {"next on the last page", "p1.htm|0\r\np2.htm|1\r\n", 1, 1, 1, ""},
      {"empty list, previous", "", 0, 0, 0, ""},
      {"empty list, next", "", 1, 0, 0, ""},
      {"two entries with one number", "p1.htm|0\r\nP3.htm|1\r\np2.htm|1\r\n", 1, 0, 1, "p3.htm"},
      {"gap, next", "p1.htm|0\r\np2.htm|1\r\np3.htm|3\r\n", 1, 1, 1, ""},
      {"gap, previous", "p1.htm|0\r\np2.htm|1\r\np3.htm|3\r\n", 0, 3, 3, ""},
      {"numbered from 1, next on N-1", "p1.htm|1\r\np2.htm|2\r\np3.htm|3\r\n", 1, 2, 2, ""},
      {"numbered from 1, previous on 1", "p1.htm|1\r\np2.htm|2\r\np3.htm|3\r\n", 0, 1, 1, ""},
      {"numbered from 1, next on 1", "p1.htm|1\r\np2.htm|2\r\np3.htm|3\r\n", 1, 1, 2, "p2.htm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The entries name author paths below DIR.
    std::string pages;
    // Puts the folder before every entry: in "p1.htm|0" with its CR LF, end is 8, so 10 bytes are
    // taken and the next entry starts at 10. Text after the last CR LF would be dropped.
    for (size_t at = 0, end; (end = c.pages.find("\r\n", at)) != std::string::npos; at = end + 2)
      pages += "C:\\Book\\" + c.pages.substr(at, end + 2 - at);
    Configure("DIR=C:\\Book\r\n##### PAGES #####\r\n" + pages + "##### END #####\r\n");
    ASSERT_TRUE(Load("Lumivex:sub/page.htm"));  // never the page a move goes to
    form->PaginaActual = c.from;
    // Neither value is what a move leaves behind, so a move shows in both and a refusal leaves
    // both as they are.
    form->PaginaWeb = "index.htm";
    form->NavigationSeen = true;
    Watch();
    Click(c.action);
    EXPECT_EQ(form->PaginaActual, c.to);
    if (c.page.empty()) {
      // A navigation that must not come cannot be waited for, so time is given for a wrong one to
      // show.
      Settle(150);
      EXPECT_TRUE(asked.empty());
      EXPECT_EQ(form->PaginaWeb, "index.htm");
      EXPECT_TRUE(form->NavigationSeen);
    } else {
      EXPECT_EQ(form->PaginaWeb, c.page);
      EXPECT_FALSE(form->NavigationSeen);
      EXPECT_EQ(Decision("lumivex:" + c.page), "lumivex:" + c.page);
      ASSERT_TRUE(Completed("lumivex:" + c.page));
    }
  }
}

TEST_F(Toolbar, AMalformedPageNumberIsShownAndChangesNothing) {
  Configure("TITLE=Book\r\n##### PAGES #####\r\np1.htm|0\r\np2.htm|one\r\np3.htm|1\r\n##### END #####\r\n");
  form->NavigationSeen = true;
  // Next seeks 1 and reads the entries in order, so it meets "one" before "p3.htm|1". The
  // conversion fails before MoveToPage writes any state.
  EXPECT_EQ(BoxOf(1), "'one' is not a valid integer value.");
  EXPECT_EQ(form->PaginaActual, 0);
  EXPECT_TRUE(form->NavigationSeen);
  Settle(150);
  EXPECT_TRUE(asked.empty());
}

TEST_F(Toolbar, HomeAndReload) {
  Configure("STARTPAGE=Index.htm\r\n");
  ASSERT_TRUE(Load("Lumivex:sub/page.htm"));
  form->PaginaActual = 4;
  Watch();
  Click(2);  // home
  EXPECT_EQ(form->PaginaActual, 0);
  EXPECT_EQ(form->PaginaWeb, "Index.htm");  // as written
  EXPECT_EQ(Decision("lumivex:index.htm"), "lumivex:index.htm");
  ASSERT_TRUE(Completed("lumivex:index.htm"));

  // Home while the start page is shown: the browser turns the navigation away, and the
  // state is what the action wrote.
  form->PaginaActual = 4;
  form->NavigationSeen = true;
  Watch();
  Click(2);
  EXPECT_TRUE(TurnedAway("lumivex:index.htm"));
  EXPECT_EQ(form->PaginaActual, 0);
  EXPECT_EQ(form->PaginaWeb, "Index.htm");
  EXPECT_FALSE(form->NavigationSeen);

  // Reload asks for the page again; a page in a folder is loaded again.
  ASSERT_TRUE(Load("Lumivex:sub/page.htm"));
  form->NavigationSeen = true;
  Watch();
  Click(3);
  EXPECT_FALSE(form->NavigationSeen);
  EXPECT_EQ(Decision("lumivex:sub/page.htm"), "lumivex:sub/page.htm");
  ASSERT_TRUE(Completed("lumivex:sub/page.htm"));
}

TEST_F(Toolbar, ZoomStepsThroughTheTextSizes) {
  form->ZoomLevel = 3;
  Click(5);  // no document: nothing applied
  EXPECT_EQ(form->ZoomLevel, 0);
  EXPECT_EQ(form->Browser->Zoom, 0);

  ASSERT_TRUE(Load("Lumivex:index.htm"));
  std::vector<int> applied, levels;
  for (int i = 0; i < 6; ++i) {
    Click(5);
    applied.push_back(form->Browser->Zoom);
    levels.push_back(form->ZoomLevel);
  }
  // The range ends at 4: at level 3 the click applies 4, and 4 > 4 - 1 sends the level back to 0,
  // so the next click applies 1.
  EXPECT_EQ(applied, (std::vector<int>{1, 2, 3, 4, 1, 2}));
  EXPECT_EQ(levels, (std::vector<int>{1, 2, 3, 0, 1, 2}));
}

TEST_F(Toolbar, TheInformationBox) {
  const std::string head =
      "TITLE=My Book\r\nVERSION=2.1\r\nDESCRIPTION=About things\r\nWEB=www.example.com\r\n"
      "AUTHOR=A. Writer\r\nEMAIL=writer@example.com\r\n";
  const std::string base = "My Book 2.1\r\nAbout things\r\nwww.example.com\r\n\r\nA. Writer\r\nwriter@example.com\r\n";
  // "A|B|" counts 2 fields, so its last separator adds no empty line; "Only line" counts 0 and is
  // added whole. With no settings, the space between title and version and six line ends remain.
  struct Case {
    std::string settings, text;
  } cases[] = {
      {head, base},
      {head + "CUSTOMINFORMATIONSHOW=false\r\nCUSTOMINFORMATION=A|B\r\n", base},
      {head + "CUSTOMINFORMATIONSHOW=True\r\nCUSTOMINFORMATION=A|B\r\n", base + "\r\nA\r\nB\r\n"},
      {head + "CUSTOMINFORMATIONSHOW=TRUE\r\nCUSTOMINFORMATION=A|B|\r\n", base + "\r\nA\r\nB\r\n"},
      {head + "CUSTOMINFORMATIONSHOW=true\r\nCUSTOMINFORMATION=Only line\r\n", base + "\r\nOnly line\r\n"},
      {"", " \r\n\r\n\r\n\r\n\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    Configure(c.settings);
    std::string caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* owner = nullptr;
    // The box's own text is shown with the line breaks it was given.
    std::string text = BoxOf(9, &caption, &icon, &owner);
    std::string expected = c.text;
    // Both texts are reduced to plain line feeds, so the comparison does not depend on whether the
    // box kept the CR.
    for (size_t at; (at = expected.find("\r\n")) != std::string::npos;) expected.replace(at, 2, "\n");
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
    EXPECT_EQ(text, expected);
    EXPECT_EQ(caption, c.settings.empty() ? "" : "My Book");
    EXPECT_EQ(icon, QMessageBox::Information);
    EXPECT_EQ(owner ? owner->window() : nullptr, form->Handle()->window());
  }
}

TEST_F(Toolbar, HistoryFailuresGoToTheErrorBox) {
  EXPECT_EQ(BoxOf(13), "Unspecified error.");
  EXPECT_EQ(BoxOf(14), "Unspecified error.");
  // Two loads give the history one page to go back to, and after that one to go forward to.
  ASSERT_TRUE(Load("Lumivex:index.htm"));
  ASSERT_TRUE(Load("Lumivex:sub/page.htm"));
  Watch();
  Click(13);
  ASSERT_TRUE(Completed("lumivex:index.htm"));
  Watch();
  Click(14);
  ASSERT_TRUE(Completed("lumivex:sub/page.htm"));
  Click(6);  // stop: nothing to stop, nothing to report
}

TEST_F(Toolbar, PrintingFindingMinimisingAndClosing) {
  const std::string pdf = testsupport::TestDir() + "/page.pdf";
  Click(4);  // no document: nothing printed, nothing reported
  Click(12);
  ASSERT_TRUE(Load("Lumivex:index.htm"));
  // Printing goes to a file, so the test needs no printer and can look at the result.
  form->Browser->Control()->Printer().setOutputFileName(QString::fromStdString(pdf));
  Click(4);
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_TRUE(testsupport::ReadFile(pdf).starts_with("%PDF"));

  // With the dialog: the person cancels it, which is no error.
  fs::remove(pdf);
  bool dialog = false;
  testsupport::WhenModal([&](QWidget* w) {
    dialog = !qobject_cast<QMessageBox*>(w);
    testsupport::ClickButton(w, "Cancel");
  });
  Click(12);
  EXPECT_TRUE(dialog);
  EXPECT_FALSE(fs::exists(pdf));

  Click(7);
  ASSERT_NE(form->Browser->Control()->FindDialogWidget(), nullptr);
  EXPECT_TRUE(form->Browser->Control()->FindDialogWidget()->isVisible());
  form->Browser->Control()->FindDialogWidget()->hide();

  // The application is minimised: its main window.
  TForm* main = Application->MainForm();
  // Minimize acts on the application's main form, the first one made by CreateForm, which need not
  // be the form under test.
  if (!main) Application->CreateForm(main);
  main->Show();
  Click(10);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return main->Handle()->window()->isMinimized(); }));

  int asks = 0;
  // Refusing to close keeps the form alive for the fixture; the count shows that action 11 asked
  // once.
  form->OnCloseQuery = [&](TObject*, bool& canClose) {
    ++asks;
    canClose = false;
  };
  Click(11);
  EXPECT_EQ(asks, 1);
}

TEST_F(Toolbar, OtherTagsDoNothing) {
  // Title, start page and a second page are configured so that a tag taken for a real action would
  // have something to show or move to.
  Configure("TITLE=My Book\r\nSTARTPAGE=index.htm\r\n##### PAGES #####\r\np1.htm|0\r\np2.htm|1\r\n##### END #####\r\n");
  ASSERT_TRUE(Load("Lumivex:p1.htm"));
  int asks = 0;
  form->OnCloseQuery = [&](TObject*, bool& canClose) {
    ++asks;
    canClose = false;
  };
  form->NavigationSeen = true;
  Watch();
  // 8 is reserved and 15 lies just past the last action, 14; all four fall to the default branch.
  for (int tag : {8, 15, -1, 100}) {
    Click(tag);
    Settle(100);
  }
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_FALSE(form->Handle()->window()->isMinimized());
  EXPECT_TRUE(!Application->MainForm() || !Application->MainForm()->Handle()->window()->isMinimized());
  EXPECT_EQ(asks, 0);
  EXPECT_EQ(form->PaginaActual, 0);
  EXPECT_EQ(form->PaginaWeb, "p1.htm");
  EXPECT_TRUE(form->NavigationSeen);
  EXPECT_EQ(form->ZoomLevel, 0);
}
