// The menu's Print: the print dialog first; Cancel there prints nothing, and a page printed
// to a PDF file carries no header or footer of the browser's (address, title, date, page).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/testsupport/testsupport.h"
#include "stub/e2e/program.h"

namespace stube2e {
namespace {

using testsupport::TestDir;
using testsupport::WaitUntil;

constexpr unsigned kPageRgb = 0xE0F0FF;
constexpr int kLines = 120;

std::string Trimmed(const std::string& s) {
  const size_t from = s.find_first_not_of(" \t");
  return from == std::string::npos ? "" : s.substr(from, s.find_last_not_of(" \t") + 1 - from);
}

TEST_F(SievomarProgram, PrintAsksFirstCancelPrintsNothingAndPagesHaveNoHeaderOrFooter) {
  int status = -1;
  testsupport::Run("command -v pdftotext >/dev/null", "", &status);
  if (status != 0) GTEST_SKIP() << "needs pdftotext";
  AcceptedBefore(kTitle);
  std::string body;
  for (int i = 0; i < kLines; ++i) body += "<p>Line " + std::to_string(i) + " of the long page</p>";
  Pack({{"index.htm", "<html><head><title>" + std::string(kPageTitle) +
                          "</title></head><body style=\"background:#E0F0FF\">" + body + "</body></html>"}});
  Start();
  ASSERT_TRUE(Shows(kPageRgb));
  const std::string main = MainWindow();
  const size_t windows = Windows(*stub_).size();

  // Cancel: the dialog goes and nothing follows it.
  X("windowfocus --sync " + main);
  X("key alt+p");
  std::string dialog = WaitForWindow(*stub_, "^Print$", main);
  ASSERT_FALSE(dialog.empty()) << "no print dialog";
  ASSERT_NO_FATAL_FAILURE(Answer(dialog, "Escape"));

  // Printed to a file chosen in the dialog.
  const std::string pdf = TestDir() + "/printed.pdf";
  X("windowfocus --sync " + main);
  X("key alt+p");
  dialog = WaitForWindow(*stub_, "^Print$", main);
  ASSERT_FALSE(dialog.empty()) << "no print dialog the second time";
  X("windowfocus --sync " + dialog);
  X("key alt+f ctrl+a");
  X("type --delay 10 '" + pdf + "'");
  X("key Return");
  ASSERT_TRUE(Gone(dialog));
  std::vector<std::string> pages;
  ASSERT_TRUE(WaitUntil([&] {
    return std::filesystem::exists(pdf) && (pages = testsupport::PdfPages(pdf)).size() >= 2;
  })) << "nothing printed";
  // Every line printed is a line of the page.
  std::vector<std::string> printed, lines;
  for (const std::string& page : pages)
    for (const std::string& line : testsupport::Lines(page))
      if (!Trimmed(line).empty()) printed.push_back(Trimmed(line));
  for (int i = 0; i < kLines; ++i) lines.push_back("Line " + std::to_string(i) + " of the long page");
  EXPECT_EQ(printed, lines);
  EXPECT_FALSE(std::filesystem::exists(TestDir() + "/home/print.pdf")) << "Cancel printed";
  EXPECT_EQ(Windows(*stub_).size(), windows) << "a window came after printing";
}

}  // namespace
}  // namespace stube2e
