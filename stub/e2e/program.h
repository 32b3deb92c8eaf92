// The built stub, packed with test pages, on a private X server, used as a reader would.
//
// Every page fills the screen with a colour of its own, has a link to the next page in its
// top left corner and a field below it, and turns one square of a row green for each watched
// input that reaches it (key presses, mouse buttons, the context menu, a typed word), so
// that a screenshot tells what reached the page.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/testsupport/e2e.h"
#include "tools/sievomarpack.h"

namespace stube2e {

constexpr char kTitle[] = "Test Book";
constexpr char kPageTitle[] = "The page's own title";
constexpr char kPageHeading[] = "Witness page";
constexpr unsigned kSeen = 0x00C000;  // a square whose input reached the page
constexpr int kScreenWidth = 1280, kScreenHeight = 1024;

// The built stub, unmerged.
const std::string& StubProgram();

// The watched inputs: a key as "ctrl+", "alt+" and its name, lower-cased; "typed" for the
// word "ok" in the field; a mouse button as "left", "middle" or "right"; "contextmenu".
const std::vector<std::string>& WatchedInputs();

struct TestPage {
  const char* name;
  unsigned rgb;
};
// index.htm links to two.htm, two.htm to three.htm, three.htm to index.htm.
const std::vector<TestPage>& Pages();
std::string PageHtml(unsigned rgb, const std::string& next, const std::string& body = "");

// The test package: the three pages and a picture, and a program where asked.
std::vector<sievomarpack::File> BookFiles(bool withProgram = false);
sievomarpack::Options Titled(std::optional<std::string> title);

// What a box shows, as Ctrl+C copies it.
struct BoxCopy {
  std::string caption, text, buttons;
};

class SievomarProgram : public testsupport::ProgramTest {
 protected:
  void SetUp() override;

  // Writes book_: a copy of the built stub with files appended.
  void Pack(const std::vector<sievomarpack::File>& files, const sievomarpack::Options& options = Titled(kTitle));
  QProcess& Start();

  // As if the reader had accepted the terms of title in an earlier run.
  static void AcceptedBefore(const std::string& title);
  // The "Terms" value of title's profile; none where it is missing.
  static std::optional<unsigned> TermsValue(const std::string& title);
  // The user's TEMP folder, with its "/", and the extraction folders in it.
  static std::string TempFolder();
  static std::vector<std::string> ExtractionFolders();

  // The stub's largest visible window: the main window, whatever boxes are open over it.
  std::string MainWindow();
  // A visible window of the stub named caption that is not the main window.
  std::string WaitForBox(const std::string& caption);
  // Focuses the window and copies it with Ctrl+C.
  BoxCopy Copy(const std::string& box);
  // Focuses the window, presses key there and waits until the window goes.
  void Answer(const std::string& window, const std::string& key);
  // Waits for each box in turn, checks its caption and text, and answers it with Enter.
  void AnswerBoxes(const std::string& caption, const std::vector<std::string>& texts);

  // Waits until the screen shows the page of colour rgb; finds where the page begins.
  bool Shows(unsigned rgb);
  // Whether the page's square of input is green: it reached the page.
  bool Seen(const std::string& input);
  bool Seen(const std::string& input, const testsupport::Screen& screen) const;
  // Moves the mouse to a point of the page (page coordinates) and clicks button there.
  void ClickPage(int x, int y, int button = 1);
  // Points of the page: in its link, in its field, and where nothing is.
  static constexpr int kLinkX = 170, kLinkY = 95, kFieldX = 170, kFieldY = 265, kEmptyX = 700, kEmptyY = 700;

  QProcess* stub_ = nullptr;
  std::string book_;
  int pageTop_ = 0;  // the screen row where the page begins, below the menu bar
};

}  // namespace stube2e
