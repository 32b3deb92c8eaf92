/*
 * Runs the start-up of the main window over packages built for each test, then checks what the
 * window, the registry and the recorded message boxes hold. The fixture packs a configuration into
 * a copy of a small program file, names that copy as the application's program file and creates
 * the form, which runs FormCreate. Errors in start-up therefore show up as recorded boxes, not as
 * exceptions in the test. Tests that loop over cases call TearDown themselves before each start,
 * because a start creates a new form and the recorder must be empty again.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <filesystem>

#include "platform/browser/WebBrowser.h"
#include "platform/vcl/widgets_p.h"
#include "platform/win/hook.h"
#include "platform/win/registry.h"
#include "viewer/uMain_packaged_test.h"

namespace fs = std::filesystem;
using namespace packagedtest;

namespace {

// Asks for the value's size without giving a buffer, so a value stored as an empty string still
// counts as found. Reading the text alone would not prove that the value exists.
bool HasValue(const AnsiString& key, const char* name) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != 0) return false;
  DWORD type = 0, size = 0;
  bool found = RegQueryValueExA(k, name, nullptr, &type, nullptr, &size) == 0;
  RegCloseKey(k);
  return found;
}

const TTeBorderIcons kAllIcons = TTeBorderIcons() << kbiClose << kbiSystemMenu << kbiMinimize << kbiMaximize;

using StartWindow = PackagedWindow;

}  // namespace

TEST_F(StartWindow, SetsTheWindowUpAndOpensTheFirstPage) {
  auto s = CompleteSettings();
  s["SECURITYCUT"] = "true";
  // Upper case on purpose: the hook expected below shows that the switch is accepted in capitals
  // too.
  s["SECURITYMOUSE"] = "TRUE";
  s["ONSTARTONTOP"] = "true";
  s["ONSTARTMESSAGESHOW"] = "false";
  // The text is given but its switch is off, so no box may appear, neither at creation nor on
  // Show.
  s["ONSTARTMESSAGE"] = "never shown";
  Start(s);
  EXPECT_TRUE(recorder.boxes.empty());
  EXPECT_EQ(form->PublicationId, kPublication);
  EXPECT_EQ(form->RegistryKey, RegistryKeyFor(kPublication));
  EXPECT_EQ(form->TempDir, GetSpecialFolder("TEMP"));
  EXPECT_EQ(AnsiString(form->Caption), "My Book 1.0");
  EXPECT_EQ(AnsiString(Application->Title), "My Book 1.0");
  EXPECT_EQ(Registered("Title"), "My Book");
  EXPECT_EQ(win::AnsiToQString(form->Browser->PrintOptions.Footer),
            QString::fromUtf8("Publication made with Lumivex 3.0 \u00B7 https://lumivex.example.com/"));
  // The entries between the two marker lines of kPages. The one for bad.htm counts as well, since
  // its number "x" is not converted while the list is built.
  EXPECT_EQ(form->PageList->Count(), 3);
  EXPECT_EQ(form->Width(), 800);
  EXPECT_EQ(form->Height(), 600);
  EXPECT_EQ(TTeBorderIcons(form->TemaForm->BorderIcons), kAllIcons);
  EXPECT_TRUE(form->TemaForm->StayOnTop());
  // FLAT_SCROLLBAR is there with and without SECURITYCUT; start-up adds or removes DIALOG alone.
  EXPECT_EQ(form->Browser->UserInterfaceOptions(), TUserInterfaceOptions() << FLAT_SCROLLBAR << DIALOG);
  EXPECT_NE(form->MouseHook, nullptr);
  EXPECT_EQ(form->ZoomLevel, 0);
  EXPECT_EQ(form->PaginaWeb, "index.htm");
  EXPECT_EQ(form->PaginaActual, 0);
  EXPECT_FALSE(form->NavigationSeen);

  Show();
  EXPECT_TRUE(form->Window()->isVisible());
  // Navigation was asked for during Start but completes through the event loop, so the address has
  // to be waited for.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return form->Browser->LocationURL().find("index.htm") != AnsiString::npos; }));
  EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(StartWindow, SelectionStaysAllowedWithoutSecurityCut) {
  // "yes" is not accepted as true and must act like "false".
  for (const char* cut : {"false", "yes"}) {
    // In the first round there is no form yet; TearDown copes with that, as it tests the pointer
    // and deleting null does nothing.
    TearDown();
    auto s = CompleteSettings();
    s["SECURITYCUT"] = cut;
    Start(s);
    EXPECT_EQ(form->Browser->UserInterfaceOptions(), TUserInterfaceOptions() << FLAT_SCROLLBAR) << cut;
    EXPECT_EQ(form->MouseHook, nullptr);
  }
}

// Each row: the configuration's changes, what start-up stops with (empty: nothing), and what
// the window holds afterwards.
TEST_F(StartWindow, SettingsAndWhereStartUpStops) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> changes;  // "-" removes the key
    const char* stored;                          // "LastPage" before the start, or null
    std::string error;                           // the box's text; its caption is the configured one
    std::function<void(TForm_Main*)> check;
  };
  // Both members are set late in FormCreate, so their empty values show that it stopped earlier.
  // The bad.htm row fails after that point and needs a check of its own.
  auto notFurther = [](TForm_Main* f) {  // the steps after the failing one did not run
    EXPECT_EQ(f->MouseHook, nullptr);
    EXPECT_EQ(f->PaginaWeb, "");
  };
  // A size error comes before the width is assigned, so the client width stays at the resource's
  // 688. In "800 x 600" the first field is "800 " and its trailing blank fails, while a leading
  // blank is accepted. The absent border fails one step later, when 800 is already applied. The
  // row with the wrong colour turns SECURITYMOUSE on, so that a null hook proves the stop and not
  // merely a switch that was off.
  const Case cases[] = {
      {"size with a blank in front", {{"INTERFACESIZE", " 800x600"}}, nullptr, "",
       [](TForm_Main* f) { EXPECT_EQ(f->Width(), 800); EXPECT_EQ(f->Height(), 600); }},
      {"size with a capital X", {{"INTERFACESIZE", "800X600"}}, nullptr, "'800X600' is not a valid integer value.",
       [&](TForm_Main* f) { EXPECT_EQ(f->ClientWidth(), 688); EXPECT_EQ(TTeBorderIcons(f->TemaForm->BorderIcons), kAllIcons); notFurther(f); }},
      {"size with blanks around the x", {{"INTERFACESIZE", "800 x 600"}}, nullptr, "'800 ' is not a valid integer value.",
       [&](TForm_Main* f) { EXPECT_EQ(f->ClientWidth(), 688); notFurther(f); }},
      {"no border", {{"INTERFACEBORDER", "0"}}, nullptr, "",
       [](TForm_Main* f) { EXPECT_EQ(f->TemaForm->BorderStyle(), kbsNone); }},
      {"border not resizable", {{"INTERFACEBORDER", "1"}}, nullptr, "",
       [](TForm_Main* f) { EXPECT_EQ(f->TemaForm->BorderStyle(), kbsDialog); EXPECT_FALSE(f->TemaForm->Dragging.Sizeable()); }},
      {"border 3 keeps the resource's", {{"INTERFACEBORDER", "3"}}, nullptr, "",
       [](TForm_Main* f) { EXPECT_EQ(f->TemaForm->BorderStyle(), kbsDialog); EXPECT_TRUE(f->TemaForm->Dragging.Sizeable()); }},
      {"border absent", {{"INTERFACEBORDER", "-"}}, nullptr, "'' is not a valid integer value.",
       [&](TForm_Main* f) { EXPECT_EQ(f->Width(), 800); EXPECT_TRUE(f->TemaForm->Dragging.Sizeable()); notFurther(f); }},
      {"no title-bar buttons", {{"INTERFACEBUTTONS", "-"}}, nullptr, "",
       [](TForm_Main* f) { EXPECT_EQ(TTeBorderIcons(f->TemaForm->BorderIcons), TTeBorderIcons() << kbiSystemMenu); }},
      {"close and minimise", {{"INTERFACEBUTTONS", "true|false|true"}}, nullptr, "",
       [](TForm_Main* f) {
         // The second field stands for maximise, so "true|false|true" leaves out just that icon.
         EXPECT_EQ(TTeBorderIcons(f->TemaForm->BorderIcons), TTeBorderIcons() << kbiSystemMenu << kbiClose << kbiMinimize);
       }},
      {"toolbar colour not a colour", {{"TOOLBARCOLORBACK", "red"}, {"SECURITYMOUSE", "true"}}, nullptr,
       "'red' is not a valid integer value.", notFurther},
      {"last page, nothing stored", {{"ONSTARTLASTPAGE", "true"}}, nullptr, "",
       [](TForm_Main* f) { EXPECT_EQ(f->PaginaWeb, "index.htm"); EXPECT_EQ(f->PaginaActual, 0); }},
      {"last page that no entry names", {{"ONSTARTLASTPAGE", "true"}}, "Extra\\Page.htm", "",
       [](TForm_Main* f) { EXPECT_EQ(f->PaginaWeb, "extra/page.htm"); EXPECT_EQ(f->PaginaActual, 0); }},
      {"last page of the list", {{"ONSTARTLASTPAGE", "true"}}, "chapters/two.htm", "",
       [](TForm_Main* f) { EXPECT_EQ(f->PaginaWeb, "chapters/two.htm"); EXPECT_EQ(f->PaginaActual, 2); }},
      {"last page stored but not asked for", {}, "chapters/two.htm", "",
       [](TForm_Main* f) { EXPECT_EQ(f->PaginaWeb, "index.htm"); EXPECT_EQ(f->PaginaActual, 0); }},
      {"last page whose number is no integer", {{"ONSTARTLASTPAGE", "true"}}, "bad.htm", "'x' is not a valid integer value.",
       [](TForm_Main* f) { EXPECT_EQ(f->PaginaWeb, "bad.htm"); EXPECT_EQ(f->Browser->LocationURL(), ""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    // TearDown does not reset the title, and the one from the row before could otherwise pass for
    // the caption expected in this row's box.
    Application->Title = "";
    auto s = CompleteSettings();
    for (const auto& [k, v] : c.changes) {
      // Erasing the key tests an absent setting, which is a different input from a key with an
      // empty value.
      if (v == "-") s.erase(k);
      else s[k] = v;
    }
    // Written in either case, because the registry value outlives the form and a page stored by
    // one row would be found by the next.
    if (c.stored) RegWriteString(RegistryKeyFor(kPublication), "LastPage", c.stored, HKEY_LOCAL_MACHINE);
    else RegWriteString(RegistryKeyFor(kPublication), "LastPage", "", HKEY_LOCAL_MACHINE);
    Start(s);
    if (c.error.empty()) {
      EXPECT_TRUE(recorder.boxes.empty());
    } else {
      // Has to be an ASSERT: the lines after it read the first box.
      ASSERT_EQ(recorder.boxes.size(), 1u);
      EXPECT_EQ(recorder.boxes[0].text, c.error);
      EXPECT_EQ(recorder.boxes[0].caption, "My Book 1.0");
      EXPECT_EQ(recorder.boxes[0].icon, QMessageBox::Critical);
    }
    // Checked before the window is shown, so the values are those that start-up left.
    c.check(form);
    // Even after an error the form exists and must still be able to open.
    form->Show();
    EXPECT_TRUE(form->Window()->isVisible());
  }
}

// The publication id comes from the trailer and is known, but no entry has that name, so Config
// stays empty. The title is then "" + " " + "", a single blank, and the empty width is the first
// value that fails to convert.
TEST_F(StartWindow, PackageWithoutConfiguration) {
  Start(Pack(std::nullopt));
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].text, "'' is not a valid integer value.");
  EXPECT_EQ(recorder.boxes[0].caption, " ");
  EXPECT_EQ(AnsiString(form->Caption), " ");
  // The title is written to the registry before the size is converted, so the value exists
  // although start-up failed, and it is empty.
  EXPECT_TRUE(HasValue(RegistryKeyFor(kPublication), "Title"));
  EXPECT_EQ(Registered("Title"), "");
  EXPECT_EQ(form->Config->Count(), 0);

  Show();
  EXPECT_TRUE(form->Window()->isVisible());
  // The client size of the form resource, since the error came before a size was assigned.
  EXPECT_EQ(form->ClientWidth(), 688);
  EXPECT_EQ(form->ClientHeight(), 446);
  EXPECT_EQ(TTeBorderIcons(form->TemaForm->BorderIcons), kAllIcons);
  EXPECT_EQ(form->TemaLink->ThemeIndex(), 0);
  // Navigation is the last part of start-up and was not reached.
  EXPECT_EQ(form->Browser->LocationURL(), "");
  EXPECT_EQ(recorder.boxes.size(), 1u);  // FormShow showed nothing
}

// Both program files fail while the package is being read. TempDir is assigned before that and is
// in place; the caption is assigned after it, so the window keeps the one from its resource.
TEST_F(StartWindow, ProgramFileWithoutAReadablePackage) {
  struct Case {
    std::string file;
    std::string error;
    std::string title;
  } cases[] = {
      {dir + "/missing", dir + "/missing could not be opened.", "missing"},
      {program, "List load error!", "program"},  // no package appended
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    TearDown();
    Start(c.file);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, c.error);
    // Before the caption is set, the application's title comes from its program file's name.
    EXPECT_EQ(recorder.boxes[0].caption, c.title);
    EXPECT_EQ(form->TempDir, GetSpecialFolder("TEMP"));
    EXPECT_EQ(AnsiString(form->Caption), "Lumivex 3.0");
    Show();
    EXPECT_TRUE(form->Window()->isVisible());
  }
}

TEST_F(StartWindow, ThemeFileComesFromThePackageByItsFileName) {
  const std::string sheet = "TeTitleBar { background: #00FF00; }";
  auto s = CompleteSettings();
  s["INTERFACESKIN"] = "true";
  s["INTERFACETHEME"] = "C:\\Skins\\blue.theme";
  // Two entries end in the same file name but differ in colour, so the style sheet compared below
  // tells which one was taken: the entry named exactly "blue.theme", not the one in a folder.
  Start(s, {{"blue.theme", sheet}, {"Skins/blue.theme", "TeTitleBar { background: #FF0000; }"}});
  EXPECT_TRUE(recorder.boxes.empty());
  EXPECT_EQ(form->TemaLink->ThemeIndex(), -1);
  EXPECT_EQ(form->TemaLink->ThemeFile(), form->TempDir + "blue.theme");
  EXPECT_EQ(form->Window()->styleSheet().toStdString(), sheet);
  // The TEMP copy is gone while the style sheet is still applied, so the theme no longer depends
  // on the file.
  EXPECT_FALSE(fs::exists(form->TempDir + "blue.theme"));

  // The theme's name stays in the settings, so the switch alone must keep the stored theme.
  for (const char* skin : {"false", ""}) {
    TearDown();
    s["INTERFACESKIN"] = skin;
    Start(s, {{"blue.theme", sheet}});
    EXPECT_EQ(form->TemaLink->ThemeIndex(), 0) << skin;
  }
}

// A user's files named like the theme and the banner, in the folder the program works in.
TEST_F(StartWindow, WithoutATempFolderNothingIsWrittenOrDeletedOutsideIt) {
  const std::string cwd = dir + "/work";
  // These share their names with the theme and the banner of the package. With an empty TempDir,
  // TempDir + Name is a bare file name, so a copy or a deletion would hit them and change the
  // folder's contents.
  testsupport::WriteFile(cwd + "/blue.theme", "the user's theme");
  testsupport::WriteFile(cwd + "/top.png", "the user's picture");
  const auto before = testsupport::FolderContents(cwd);
  auto s = CompleteSettings();
  s["INTERFACESKIN"] = "true";
  s["INTERFACETHEME"] = "C:\\Skins\\blue.theme";
  s["BANNERSVISIBLE"] = "true";
  s["BANNERSSELECTED"] = "images/top.png";
  {
    // Holds for the length of this block, so start-up runs without a TEMP folder and the checks
    // after it run with the folder back.
    testsupport::NoTempFolder none(cwd);
    Start(s, {{"blue.theme", "TeTitleBar { background: #00FF00; }"},
              {"images/top.png", testsupport::Png(100, 30, 0xFF0000)}});
  }
  EXPECT_EQ(form->TempDir, "");
  EXPECT_TRUE(recorder.boxes.empty());
  EXPECT_EQ(form->TemaLink->ThemeIndex(), 0);  // the stored theme stays
  // The banner's panel is shown although its picture could not be copied to TEMP.
  EXPECT_TRUE(form->pBanner->Visible());
  EXPECT_EQ(form->PaginaWeb, "index.htm");  // start-up went on to the first page
  EXPECT_EQ(testsupport::FolderContents(cwd), before);
}

TEST_F(StartWindow, StartMessageLinesAndMaximisedWindow) {
  // A bar at the end adds no empty line, but an empty field between two others does: "a||b" gives
  // three lines.
  struct Case {
    const char* value;
    const char* text;
  } cases[] = {
      {"Hello|World", "Hello\r\nWorld\r\n"},
      {"Hello", "Hello\r\n"},
      {"Hello|", "Hello\r\n"},
      {"a||b", "a\r\n\r\nb\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TearDown();
    auto s = CompleteSettings();
    s["ONSTARTMESSAGESHOW"] = "True";
    s["ONSTARTMESSAGE"] = c.value;
    s["INTERFACEMAXIMIZED"] = "true";
    Start(s);
    // The message belongs to FormShow, so creating the form must not bring it up yet.
    EXPECT_TRUE(recorder.boxes.empty());
    Show();
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, c.text);
    // TITLE alone, without the version that the window's caption and the error boxes carry.
    EXPECT_EQ(recorder.boxes[0].caption, "My Book");
    EXPECT_EQ(recorder.boxes[0].icon, QMessageBox::Information);
    EXPECT_TRUE(form->Window()->isMaximized());
  }
}

TEST_F(StartWindow, MouseHookSwallowsOnlyTheRightButtonWhileTheSettingSaysSo) {
  // SECURITYMOUSE is absent from these settings, so start-up installs no hook and the one
  // installed below is the only one of ours.
  Start(CompleteSettings());
  // The hook that comes after ours records what is passed on.
  static std::vector<std::pair<int, WPARAM>> passed;
  passed.clear();
  // Installed first, so it comes after ours in the chain, where the newest hook is called first.
  // The lambda captures nothing, as it must convert to a plain function pointer; it reaches the
  // list because that is static.
  HHOOK next = SetWindowsHookExA(WH_MOUSE, [](int code, WPARAM w, LPARAM) -> LRESULT {
    passed.emplace_back(code, w);
    // A value that MouseHookProc does not return by itself, so 7 means passed on and 2 means
    // swallowed.
    return 7;
  }, nullptr, GetCurrentThreadId());
  // Kept in the form's own member because MouseHookProc hands that handle to CallNextHookEx and
  // TearDown unhooks it.
  form->MouseHook = SetWindowsHookExA(WH_MOUSE, MouseHookProc, nullptr, GetCurrentThreadId());
  MOUSEHOOKSTRUCT info{};
  const LPARAM l = reinterpret_cast<LPARAM>(&info);

  // Only the plain press and release of the right button are swallowed. A double click, a press
  // outside the client area and a negative code go on to the next hook even when the setting is
  // true.
  struct Case {
    const char* securityMouse;
    int code;
    WPARAM message;
    LRESULT result;
  } cases[] = {
      {"true", HC_ACTION, WM_RBUTTONDOWN, 2},   {"true", HC_ACTION, WM_RBUTTONUP, 2},
      {"true", HC_ACTION, WM_RBUTTONDBLCLK, 7}, {"true", HC_ACTION, WM_NCRBUTTONDOWN, 7},
      {"true", HC_ACTION, WM_LBUTTONDOWN, 7},   {"true", -1, WM_RBUTTONDOWN, 7},
      {"false", HC_ACTION, WM_RBUTTONDOWN, 7},  {"TRUE", HC_ACTION, WM_RBUTTONUP, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.securityMouse) + " " + std::to_string(c.code) + " " + std::to_string(c.message));
    form->Config->SetText(std::string("SECURITYMOUSE=") + c.securityMouse + "\r\n");  // read on every call
    passed.clear();
    EXPECT_EQ(MouseHookProc(c.code, c.message, l), c.result);
    if (c.result == 7) {
      ASSERT_EQ(passed.size(), 1u);
      // The code and the message must reach the next hook unchanged.
      EXPECT_EQ(passed[0], std::make_pair(c.code, c.message));
    } else {
      EXPECT_TRUE(passed.empty());
    }
  }
  // TearDown knows only the hook stored in the form, so this one has to be removed here.
  UnhookWindowsHookEx(next);
}

TEST_F(StartWindow, HookedRightClicksNeverReachTheWindow) {
  auto s = CompleteSettings();
  s["SECURITYMOUSE"] = "true";
  Start(s);
  Show();
  // The native window is there once the widget has been shown, hence the Show before it.
  QWindow* window = form->Window()->windowHandle();
  ASSERT_NE(window, nullptr);
  int seen = 0;
  struct Counter : QObject {
    int* seen;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonPress) ++*seen;
      // Returning false lets the event continue, so counting does not alter what the window
      // receives.
      return false;
    }
  } counter;
  counter.seen = &seen;
  // The counter is destroyed at the end of the test, before TearDown deletes the form, and Qt then
  // removes it as a filter.
  window->installEventFilter(&counter);
  QTest::mouseClick(window, Qt::RightButton, {}, QPoint(300, 300));
  EXPECT_EQ(seen, 0);
  // The left click proves that the filter does count presses, which gives the zero above its
  // meaning.
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(300, 300));
  EXPECT_EQ(seen, 1);
}
