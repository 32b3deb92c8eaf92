// The stub's three patched data blocks (title, branding, file table), the branding settings
// and the title read from them, and read access to the file table.
//
// The blocks live in writable initialised data, so that their bytes stand in the program
// file where the package writer overwrites them. Every value is read from those bytes at run
// time through g_dataBlockTable; nothing is taken over from the build-time contents.
#pragma once

#include "platform/mfc/afx.h"
#include "stub/DataBlockLayout.h"

// The one way to the blocks, itself in initialised data, in this order.
struct DataBlockTable {
  TitleBlock* title;
  char* resellerInfoUrlFormat;  // ResellerInfoUrlFormat
  BrandBlock* brand;
  FileTableBlock* fileTable;
};
extern DataBlockTable g_dataBlockTable;

// The reseller club's home page: the default brand link and link.
extern const char ClubHomeUrl[];  // "https://club.example.com/"
// The reseller information page, formatted with one signed decimal number.
extern char ResellerInfoUrlFormat[];  // "https://stub.example.com/info/?r=%d"

// The branding values put into the package's pages. Empty and zero until LoadBranding fills
// them; extraction then applies its own fallbacks to the record itself.
struct BrandSettingsRecord {
  int advertMode = 0;
  int showSectionC = 0;  // a flag
  CString brName;
  CString brLink;
  CString advTitle;
  CString advText;
  CString advLink;
  CString link;
  CString image;  // never loaded; extraction sets it
  CString cbid;
  CString turbo;
};
extern BrandSettingsRecord BrandSettings;

// The publication's title: application name, window caption, registry profile name and the
// title placeholder's value. Empty until LoadTitleBlock.
extern CString g_strEbookName;

// Fills BrandSettings from the brand block: the defaults when its useDefaults word is
// nonzero, else its values as they stand (empty texts stay empty). image keeps its value.
void LoadBranding();
// Fills g_strEbookName: "Ebook" when useDefaultTitle is nonzero, else the title text.
void LoadTitleBlock();

// The file table. A text without a zero byte in its field is cut at the field's end.
//
// True while the entries still begin with the build's sentinel: the package writer has not
// processed this program file. Test it before using the count.
bool FileTableIsUnmerged();
// fileCount as it stands; a damaged table may say more than MaxFileTableEntries.
DWORD FileTableFileCount();
// 0: the main window's menu is removed.
DWORD FileTableShowMenu();
// A copy of entry index (0-based); an all-zero entry for an index outside the table's 100.
FileTableEntry FileTableEntryAt(DWORD index);
// The entry's name up to its first zero byte, never past its 92 bytes.
CString FileTableEntryName(const FileTableEntry& entry);
// A bare file name: no "\", "/" or ":", not dots alone, not empty, and ended inside its field.
// Only such entries are files of the extraction folder.
bool IsBareFileName(const FileTableEntry& entry, const CString& name);
