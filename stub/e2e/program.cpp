/*
 * Packs generated pages onto the built stub, starts the result and reads what happened from
 * screenshots, the clipboard, the window list and the registry. The generated script and the
 * screenshot checks share one layout: an input's place in the watched list sets where its square
 * is drawn and where its pixel is sampled. A test packs first, then starts, and then waits for a
 * page's colour, because that wait also measures where the page begins on the screen. Later clicks
 * and square checks add that offset.
 */
#include "stub/e2e/program.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/win/registry.h"
#include "platform/win/temppath.h"

namespace fs = std::filesystem;

namespace stube2e {

using testsupport::TestDir;
using testsupport::WaitUntil;

namespace {

const std::string kStub = BUILD_DIR "/stub/Sievomar";

// Eight characters hold exactly "#", six digits and the terminator, so rgb must not exceed
// 0xFFFFFF. The zero padding matters: 0x00C000 must give "#00C000".
std::string Colour(unsigned rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", rgb);
  return text;
}

// Writing and reading the acceptance both build the path here, so a title leads to the same key in
// both.
std::string ProfileKey(const std::string& title) { return "Software\\Gallowmere\\" + title + "\\LU"; }

// The row of squares, one for each watched input, in page coordinates.
constexpr int kSquaresLeft = 20, kSquaresTop = 400, kSquareSize = 50, kSquareStep = 60;

}  // namespace

const std::string& StubProgram() { return kStub; }

// The order is that of the squares on the page, left to right. A new name must match what the
// page's script passes to seen(), which ignores names without a square.
const std::vector<std::string>& WatchedInputs() {
  static const std::vector<std::string> inputs = {"ctrl+a", "ctrl+c", "ctrl+f", "ctrl+p", "alt+x",      "alt+h",
                                                  "f10",    "typed",  "left",   "right",  "contextmenu"};
  return inputs;
}

// The colours must differ from one another and from the white of the still empty window, since a
// page is recognised by its colour alone.
const std::vector<TestPage>& Pages() {
  static const std::vector<TestPage> pages = {{"index.htm", 0x1E64C8}, {"two.htm", 0xC8641E}, {"three.htm", 0x8C3CA0}};
  return pages;
}

// The key and mouse listeners are registered for the capture phase, so they run before handlers on
// the elements themselves. "typed" needs the field to hold exactly "ok"; anything else left in it
// keeps the square white.
std::string PageHtml(unsigned rgb, const std::string& next, const std::string& body) {
  std::string names;
  for (const std::string& n : WatchedInputs()) names += (names.empty() ? "'" : ", '") + n + "'";
  return "<html><head><title>" + std::string(kPageTitle) + "</title></head>\n<body style=\"margin:0;background:" +
         Colour(rgb) + "\">\n<h1 style=\"position:absolute;left:400px;top:0;margin:0;color:#fff\">" + kPageHeading +
         "</h1>\n<a href=\"" + next +
         "\" style=\"position:absolute;left:20px;top:20px;width:300px;height:150px;display:block;"
         "background:#FFFF00\">next</a>\n"
         "<input id=\"field\" style=\"position:absolute;left:20px;top:250px;width:300px;height:30px\">\n" +
         body + "\n<script>\nvar names = [" + names + R"(];
names.forEach(function(n, i) {
  var d = document.createElement('div');
  d.id = 'seen-' + n;
  d.style.cssText = 'position:absolute;background:#FFFFFF;top:)" + std::to_string(kSquaresTop) + "px;width:" +
         std::to_string(kSquareSize) + "px;height:" + std::to_string(kSquareSize) + R"(px;' +
    'left:' + ()" + std::to_string(kSquaresLeft) + " + " + std::to_string(kSquareStep) + R"( * i) + 'px';
  document.body.appendChild(d);
});
function seen(n) {
  var d = document.getElementById('seen-' + n);
  if (d) d.style.background = ')" + Colour(kSeen) + R"(';
}
addEventListener('keydown', function(e) {
  seen((e.ctrlKey ? 'ctrl+' : '') + (e.altKey ? 'alt+' : '') + e.key.toLowerCase());
}, true);
addEventListener('mousedown', function(e) { seen(['left', 'middle', 'right'][e.button]); }, true);
addEventListener('contextmenu', function() { seen('contextmenu'); }, true);
document.getElementById('field').addEventListener('input', function(e) {
  if (e.target.value == 'ok') seen('typed');
});
</script>
</body></html>
)";
}

std::vector<sievomarpack::File> BookFiles(bool withProgram) {
  std::vector<sievomarpack::File> files;
  for (size_t i = 0; i < Pages().size(); ++i)
    files.push_back({Pages()[i].name, PageHtml(Pages()[i].rgb, Pages()[(i + 1) % Pages().size()].name)});
  files.push_back({"picture.png", testsupport::Png(20, 20, 0xFF0000)});
  if (withProgram) files.push_back({"tool.exe", "#!/bin/sh\n"});
  return files;
}

sievomarpack::Options Titled(std::optional<std::string> title) {
  sievomarpack::Options options;
  options.title = std::move(title);
  return options;
}

void SievomarProgram::SetUp() {
  // A skip returns only from the function it stands in, so the base class's own skip has to be
  // asked for after its SetUp.
  if (!fs::exists(kStub)) GTEST_SKIP() << "the stub is not built";
  ProgramTest::SetUp();
  if (IsSkipped()) return;
  book_ = TestDir() + "/Book";
  // The print dialog proposes a file in the home folder.
  env_.insert("HOME", QString::fromStdString(TestDir() + "/home"));
}

void SievomarProgram::Pack(const std::vector<sievomarpack::File>& files, const sievomarpack::Options& options) {
  sievomarpack::WritePackage(kStub, files, options, book_);
}

QProcess& SievomarProgram::Start() {
  // The helpers follow the run started last; those that use stub_ need a Start() before them.
  stub_ = &Launch(book_);
  return *stub_;
}

void SievomarProgram::AcceptedBefore(const std::string& title) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, ProfileKey(title).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD one = 1;
  EXPECT_EQ(RegSetValueExA(key, "Terms", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one), ERROR_SUCCESS);
  RegCloseKey(key);
}

std::optional<unsigned> SievomarProgram::TermsValue(const std::string& title) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, ProfileKey(title).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return std::nullopt;
  // A missing value, one of another type and one too long for a DWORD all count as none.
  DWORD type = 0, value = 0, size = sizeof value;
  const LONG rc = RegQueryValueExA(key, "Terms", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
  return value;
}

std::string SievomarProgram::TempFolder() {
  char buffer[MAX_PATH + 1];
  const DWORD n = GetTempPathA(sizeof buffer, buffer);
  EXPECT_GT(n, 0u);
  return std::string(buffer, n);
}

std::vector<std::string> SievomarProgram::ExtractionFolders() {
  std::vector<std::string> found;
  // The rfind at position 0 tests for the prefix. Names are returned without their folder, sorted
  // because directory order is unspecified.
  for (const auto& e : fs::directory_iterator(TempFolder()))
    if (e.path().filename().string().rfind("tamblinot__", 0) == 0) found.push_back(e.path().filename().string());
  std::sort(found.begin(), found.end());
  return found;
}

std::string SievomarProgram::MainWindow() {
  std::string main;
  WaitUntil([&] {
    long largest = 0;
    for (const std::string& id : Windows(*stub_)) {
      const testsupport::Geometry g = WindowGeometry(id);
      if (long(g.width) * g.height > largest) {
        largest = long(g.width) * g.height;
        main = id;
      }
    }
    // A stub that has ended opens no more windows, so the wait stops early, and the result may be
    // empty.
    return !main.empty() || stub_->state() == QProcess::NotRunning;
  });
  return main;
}

std::string SievomarProgram::WaitForBox(const std::string& caption) {
  std::string box;
  const std::string pid = std::to_string(stub_->processId());
  WaitUntil([&] {
    // The caption is used as a regular expression, so special characters in it would not match
    // literally. The main window can bear the same caption, hence the size test below.
    const std::string found = X("search --all --onlyvisible --pid " + pid + " --name '^" + caption + "$'");
    for (const std::string& id : testsupport::Lines(found)) {
      const testsupport::Geometry g = WindowGeometry(id);
      if (g.width < kScreenWidth || g.height < kScreenHeight) box = id;  // not the maximised main window
    }
    return !box.empty() || stub_->state() == QProcess::NotRunning;
  });
  return box;
}

BoxCopy SievomarProgram::Copy(const std::string& box) {
  // Without clearing, text left from an earlier copy would be taken for this box's.
  testsupport::ClearClipboard(x_->display());
  X("windowfocus --sync " + box);
  X("key ctrl+c");
  std::string copied;
  WaitUntil([&] { return !(copied = testsupport::ClipboardText(x_->display())).empty(); });
  const std::string line = "---------------------------\n";
  std::vector<std::string> parts;
  // "Book", "Hello" and "OK" between four dashed lines give the parts "", "Book\n", "Hello\n" and
  // "OK\n": four, of which the first is dropped.
  for (size_t at = 0, next; (next = copied.find(line, at)) != std::string::npos; at = next + line.size())
    parts.push_back(copied.substr(at, next - at));
  // Before the first line nothing; then caption, text and buttons, each with its line end.
  auto part = [&](size_t i) {
    std::string p = i < parts.size() ? parts[i] : "";
    // Removes a single line end, so blank lines belonging to the text itself survive.
    if (!p.empty() && p.back() == '\n') p.pop_back();
    return p;
  };
  EXPECT_EQ(parts.size(), 4u) << copied;
  return {part(1), part(2), part(3)};
}

void SievomarProgram::Answer(const std::string& window, const std::string& key) {
  X("windowfocus --sync " + window);
  X("key " + key);
  // A fatal failure leaves only this method; callers wrap the call in ASSERT_NO_FATAL_FAILURE to
  // stop as well.
  ASSERT_TRUE(Gone(window)) << "the window stays after " << key;
}

void SievomarProgram::AnswerBoxes(const std::string& caption, const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    const std::string box = WaitForBox(caption);
    ASSERT_FALSE(box.empty()) << "no box: " << text;
    EXPECT_EQ(Copy(box).text, text);
    // Waiting for the box to go keeps the next round from finding it again under the same caption.
    ASSERT_NO_FATAL_FAILURE(Answer(box, "Return"));
  }
}

bool SievomarProgram::Shows(unsigned rgb) {
  return WaitUntil([&] {
    testsupport::Screen s = Shot();
    // Samples (1240, 984), where the test pages have only background. The same column is then
    // walked down from the top: under a menu bar 25 rows high, rows 0 to 24 differ and pageTop_
    // becomes 25.
    if (s.Rgb(kScreenWidth - 40, kScreenHeight - 40) != rgb) return false;
    // The page begins below the menu bar, where there is one.
    for (pageTop_ = 0; pageTop_ < 100 && s.Rgb(kScreenWidth - 40, pageTop_) != rgb; ++pageTop_) {
    }
    return true;
  });
}

bool SievomarProgram::Seen(const std::string& input) { return Seen(input, Shot()); }

bool SievomarProgram::Seen(const std::string& input, const testsupport::Screen& screen) const {
  const auto& inputs = WatchedInputs();
  const size_t i = size_t(std::find(inputs.begin(), inputs.end(), input) - inputs.begin());
  EXPECT_LT(i, inputs.size()) << input;
  // Samples the middle of the square. For "f10", at index 6, x is 20 + 60 * 6 + 25 = 405 and y is
  // pageTop_ + 425.
  return screen.Rgb(kSquaresLeft + kSquareStep * int(i) + kSquareSize / 2,
                    pageTop_ + kSquaresTop + kSquareSize / 2) == kSeen;
}

void SievomarProgram::ClickPage(int x, int y, int button) {
  // Only y is shifted: the maximised window starts at the screen's left edge, so page and screen x
  // agree.
  X("mousemove " + std::to_string(x) + " " + std::to_string(pageTop_ + y) + " click " + std::to_string(button));
}

}  // namespace stube2e
