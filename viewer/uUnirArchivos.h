// The package appended to the program file: the plain trailer at its very end, the
// scrambled file list and the scrambled files. Every call opens the file afresh.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vcl/Classes.h"
#include "platform/vcl/System.h"
#include "platform/win/wintypes.h"

// The byte scrambler's key: the starting key of the list and of every file, and the two
// constants by which the key advances with each scrambled byte.
constexpr WORD InitialKey = 0x6B1D;
constexpr WORD KeyMultiplier = 0x8F35;
constexpr WORD KeyAddend = 0x3C6F;

// The last 520 bytes of the program file, little-endian.
struct TPackageTrailer {
  std::int32_t ListOffset;  // absolute offset of the scrambled file list
  std::int32_t ListSize;    // its length in bytes
  BYTE SourceFolder[256];   // length byte, then the text: the prefix of every stored name
  BYTE ProductInfo[256];    // "product and version|publication id"
};
static_assert(sizeof(TPackageTrailer) == 520, "the trailer is 520 bytes on disk");

// One line of the descrambled file list: stored name, "|", size in decimal digits.
struct TPackageEntry {
  AnsiString StoredName;
  int Size;
};

// The text of one of the trailer's length-prefixed strings.
AnsiString TrailerString(const BYTE (&Field)[256]);

// Field Index (0-based) of Text split at Separator; "" when there is no such field.
AnsiString GetFieldZero(const AnsiString& Text, char Separator, int Index);

// Fills Trailer from the file's last 520 bytes, or with zero bytes when the file is shorter.
// Raises Exception "<FileName> could not be opened." when the file cannot be opened.
void ReadTrailer(const AnsiString& FileName, TPackageTrailer& Trailer);

// Replaces List's lines with the descrambled file list. Raises "List load error!" for an
// empty list and "Stream read error" when the list does not lie inside the file.
void LoadFileList(const AnsiString& FileName, TStringList* List);

// Appends the plain bytes of the packaged file StoredName (relative to the source folder,
// any letter case, "\" or "/") to Stream at its position. False, with Stream untouched,
// when the package lacks the name or its entry has size 0; package damage raises.
bool ExtractFile(const AnsiString& FileName, const AnsiString& StoredName, TMemoryStream* Stream);

// Writes the plain bytes of all of Source (read from its start) to Dest at its position.
void Descramble(TStream* Source, TStream* Dest, WORD Key);

// Descrambles Count bytes in place, starting with Key, and answers the key that follows
// them: a stream descrambled piece by piece gives the same bytes as in one go.
WORD DescrambleBuffer(BYTE* Data, std::size_t Count, WORD Key);
