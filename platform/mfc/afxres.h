// A program's resources, written in C++ where a resource script would stand: dialog
// templates, icons, strings and the version information, each registered under its id by a static
// object of the program.
#pragma once

#include <string>
#include <vector>

#include "platform/win/wintypes.h"

namespace afxres {

// One control of a dialog template; coordinates and sizes in dialog units.
struct DialogItem {
  const char* className;  // "STATIC", "EDIT", "BUTTON"
  int id;
  const char* text;
  short x, y, cx, cy;
  DWORD style;
  DWORD exStyle;
};

struct DialogTemplate {
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;
  const char* caption;
  WORD pointSize;  // of the font, with DS_SETFONT
  const char* typeface;
  std::vector<DialogItem> items;  // in creation and tab order
};

struct VersionInfo {
  WORD fileVersion[4];
  WORD productVersion[4];
  WORD language;
  WORD codePage;
  std::vector<std::pair<std::string, std::string>> strings;  // name, value
};

// One text of the program's string table.
struct String {
  const char* text;
};

// Registration, from a static object of the program.
struct Resource {
  Resource(UINT id, const DialogTemplate& dialog);
  Resource(UINT id, const VersionInfo& version);
  // An icon file of the program (an .ico with several sizes), built into it as a Qt resource
  // at ":/" + file.
  Resource(UINT id, const char* iconFile);
  Resource(UINT id, const String& text);
};

const DialogTemplate* FindDialog(UINT id);
const VersionInfo* FindVersion(UINT id);
const char* FindIconFile(UINT id);  // the ":/..." name, or null
const char* FindString(UINT id);    // null when the table has none of that id

}  // namespace afxres

constexpr UINT VS_VERSION_INFO = 1;
// The framework's own ids: the string that names the application, and the New command.
constexpr UINT AFX_IDS_APP_TITLE = 0xE000;
constexpr UINT ID_FILE_NEW = 0xE100;
