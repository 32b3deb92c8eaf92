#include "stub/SievomarApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/mfc/afxres.h"
#include "platform/testsupport/testsupport.h"

namespace {

// Puts a framework text of the application object in place for one test.
class FrameworkText {
 public:
  FrameworkText(LPCTSTR& text, const char* value) : text_(text), saved_(text) { text_ = strdup(value); }
  ~FrameworkText() {
    std::free(const_cast<char*>(text_));
    text_ = saved_;
  }

 private:
  LPCTSTR& text_;
  LPCTSTR saved_;
};

}  // namespace

TEST(SievomarApp, IsNamedByItsTitleStringAndRoutesFileNew) {
  theApp.SetCurrentHandles();
  EXPECT_STREQ(theApp.m_pszAppName, "Ebook");
  EXPECT_TRUE(theApp.OnCmdMsg(ID_FILE_NEW, 0));
  EXPECT_FALSE(theApp.OnCmdMsg(ID_FILE_NEW + 1, 0));
}

// The folder keeps this machine's letter case and its trailing "/"; a help path without a
// folder gives the error box and "".
TEST(SievomarApp, GetProgramFolderTakesTheHelpPathsFolder) {
  theApp.SetCurrentHandles();
  {
    FrameworkText help(theApp.m_pszHelpFilePath, "/srv/Books 1.0/The.Fog-1.0.HLP");
    EXPECT_STREQ(theApp.GetProgramFolder(), "/srv/Books 1.0/");
  }
  FrameworkText help(theApp.m_pszHelpFilePath, "The.Fog-1.0.HLP");
  std::string text, caption;
  testsupport::WhenModal([&](QWidget* w) {
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      text = box->text().toStdString();
      caption = box->windowTitle().toStdString();
    }
    testsupport::ClickButton(w, "OK");
  });
  EXPECT_STREQ(theApp.GetProgramFolder(), "");
  EXPECT_EQ(text, "Windows Error - cannot determine Vovovar Eduvuviz file path \n\nHelp path is: The.Fog-1.0.HLP");
  EXPECT_EQ(caption, "Ebook");
}
