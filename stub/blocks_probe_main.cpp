// blocks_probe: a program that carries the stub's data blocks and prints what the loaders
// and the file table read from them, one "name=value" line each (bytes outside printable
// ASCII and "\" written as \xHH). Tests patch copies of it and read the lines back.
// "blocks_probe extract FOLDER/" then extracts the program's own package into FOLDER, as the
// stub does, and prints what that gave; it makes no window, so an error box would end it.
#include <cstdio>
#include <string>

#include "stub/DataBlocks.h"
#include "stub/SievomarApp.h"

namespace {

void Line(const char* name, const CString& value) {
  std::string out;
  for (int i = 0; i < value.GetLength(); ++i) {
    auto c = static_cast<unsigned char>(value[i]);
    if (c < 0x20 || c >= 0x7F || c == '\\') {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += char(c);
    }
  }
  std::printf("%s=%s\n", name, out.c_str());
}

void Line(const char* name, long long value) { std::printf("%s=%lld\n", name, value); }

}  // namespace

int main(int argc, char** argv) {
  LoadBranding();
  LoadTitleBlock();
  Line("title", g_strEbookName);
  const BrandSettingsRecord& s = BrandSettings;
  Line("advertMode", s.advertMode);
  Line("showSectionC", s.showSectionC);
  Line("brName", s.brName);
  Line("brLink", s.brLink);
  Line("advTitle", s.advTitle);
  Line("advText", s.advText);
  Line("advLink", s.advLink);
  Line("link", s.link);
  Line("cbid", s.cbid);
  Line("turbo", s.turbo);
  Line("unmerged", FileTableIsUnmerged());
  Line("fileCount", FileTableFileCount());
  Line("showMenu", FileTableShowMenu());
  DWORD count = FileTableFileCount();
  for (DWORD i = 0; i < count && i < MaxFileTableEntries; ++i) {
    FileTableEntry e = FileTableEntryAt(i);
    std::string key = "entry" + std::to_string(i);
    Line(key.c_str(), CString(std::to_string(e.offset).c_str()) + " " + CString(std::to_string(e.size).c_str()) +
                          " " + FileTableEntryName(e));
  }
  if (argc == 3 && std::string(argv[1]) == "extract") {
    theApp.SetCurrentHandles();
    theApp.m_strTempFolder = argv[2];
    Line("appName", theApp.m_pszAppName);
    Line("hasProgram", theApp.PackageHasProgram());
    Line("extracted", theApp.ExtractPackage());
    Line("startPage", theApp.m_strStartPage);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
