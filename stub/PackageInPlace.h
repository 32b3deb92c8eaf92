// For tests that run the stub's code in the test process: a package file takes the place of
// the program file (its blocks in this process's data, the help path and the executable
// name leading to it), and the object puts the process's own back when it goes.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/testsupport/testsupport.h"
#include "platform/win/temppath.h"
#include "stub/DataBlocks.h"
#include "stub/SievomarApp.h"
#include "tools/sievomarpack.h"

class PackageInPlace {
 public:
  PackageInPlace()
      : title_(*g_dataBlockTable.title),
        brand_(*g_dataBlockTable.brand),
        table_(*g_dataBlockTable.fileTable),
        help_(theApp.m_pszHelpFilePath),
        exe_(theApp.m_pszExeName) {
    theApp.m_pszHelpFilePath = theApp.m_pszExeName = nullptr;
    theApp.SetCurrentHandles();
  }
  ~PackageInPlace() {
    *g_dataBlockTable.title = title_;
    *g_dataBlockTable.brand = brand_;
    *g_dataBlockTable.fileTable = table_;
    SetText(theApp.m_pszHelpFilePath, nullptr);
    SetText(theApp.m_pszExeName, nullptr);
    theApp.m_pszHelpFilePath = help_;
    theApp.m_pszExeName = exe_;
    theApp.m_strTempFolder.Empty();
    theApp.m_strStartPage.Empty();
  }
  PackageInPlace(const PackageInPlace&) = delete;
  PackageInPlace& operator=(const PackageInPlace&) = delete;

  static void SetText(LPCTSTR& text, const char* value) {
    std::free(const_cast<char*>(text));
    text = value ? strdup(value) : nullptr;
  }

  // A program file at path that carries this stub's blocks as built, for the packer to patch.
  std::string StubProgram(const std::string& path) const {
    std::string image = "stub program head";
    image.append(reinterpret_cast<const char*>(&title_), sizeof title_);
    image.append(std::string(100, '\x90'));
    image.append(reinterpret_cast<const char*>(&brand_), sizeof brand_);
    image.append(reinterpret_cast<const char*>(&table_), sizeof table_);
    image.append("stub program tail");
    return testsupport::WriteFile(path, image);
  }

  // The extraction folder of a run, as start-up makes it: owner-only, in the private TEMP
  // folder, its path ending with "/"; theApp's from now on. "" when it cannot be made.
  static std::string MakeExtractionFolder() {
    char temp[MAX_PATH + 1];
    if (GetTempPathA(sizeof temp, temp) == 0) return "";
    const std::string folder = std::string(temp) + "tamblinot__1766000000/";
    if (mkdir(folder.c_str(), 0700) != 0) return "";
    theApp.m_strTempFolder = folder.c_str();
    return folder;
  }

  // The package file becomes the running program's file.
  static void Adopt(const std::string& package) {
    const std::string image = testsupport::ReadFile(package);
    sievomarpack::BlockPlaces at = sievomarpack::FindBlocks(image);
    std::memcpy(g_dataBlockTable.title, image.data() + at.title, sizeof(TitleBlock));
    std::memcpy(g_dataBlockTable.brand, image.data() + at.brand, sizeof(BrandBlock));
    std::memcpy(g_dataBlockTable.fileTable, image.data() + at.fileTable, sizeof(FileTableBlock));
    SetText(theApp.m_pszHelpFilePath, (package + ".HLP").c_str());
    SetText(theApp.m_pszExeName, package.substr(package.rfind('/') + 1).c_str());
  }

 private:
  TitleBlock title_;
  BrandBlock brand_;
  FileTableBlock table_;
  LPCTSTR help_, exe_;
};
