#include "uUnirArchivos.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/vcl/SysUtils.h"

namespace {

constexpr int TrailerSize = 520;
constexpr Int64 MaxOffset = 0x7FFFFFFF;  // offsets are 32-bit signed

[[noreturn]] void ReadError() { throw EReadError("Stream read error"); }

std::int32_t Int32At(const BYTE* p) {
  return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                      std::uint32_t(p[3]) << 24);
}

// Only A to Z change: stored names are compared byte for byte after this.
AnsiString LowerAZ(AnsiString s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// Copies Size bytes at Offset of the open package into Scratch; the range must lie inside
// the file, so no size field can make this allocate more than the file holds.
void ReadRange(TFileStream& File, Int64 Offset, Int64 Size, TMemoryStream& Scratch) {
  if (Offset < 0 || Size < 0 || Offset > MaxOffset || Offset + Size > File.Size()) ReadError();
  if (File.Seek(Offset, soFromBeginning) != Offset) ReadError();
  Scratch.CopyFrom(&File, Size);
}

}  // namespace

AnsiString TrailerString(const BYTE (&Field)[256]) {
  return AnsiString(reinterpret_cast<const char*>(Field + 1), Field[0]);
}

AnsiString GetFieldZero(const AnsiString& Text, char Separator, int Index) {
  if (Index < 0) return AnsiString();
  size_t start = 0;
  for (int seen = 0; seen < Index; ++seen) {
    start = Text.find(Separator, start);
    if (start == AnsiString::npos) return AnsiString();
    ++start;
  }
  size_t end = Text.find(Separator, start);
  return Text.substr(start, end == AnsiString::npos ? AnsiString::npos : end - start);
}

void ReadTrailer(const AnsiString& FileName, TPackageTrailer& Trailer) {
  std::memset(&Trailer, 0, sizeof Trailer);
  BYTE raw[TrailerSize];
  int got = 0;
  try {
    TFileStream file(FileName, fmOpenRead | fmShareDenyNone);
    Int64 size = file.Size();
    if (size >= TrailerSize && file.Seek(size - TrailerSize, soFromBeginning) == size - TrailerSize)
      got = file.Read(raw, TrailerSize);
  } catch (const EFOpenError&) {
    throw Exception(FileName + " could not be opened.");
  }
  if (got != TrailerSize) return;
  Trailer.ListOffset = Int32At(raw);
  Trailer.ListSize = Int32At(raw + 4);
  std::memcpy(Trailer.SourceFolder, raw + 8, 256);
  std::memcpy(Trailer.ProductInfo, raw + 264, 256);
}

void LoadFileList(const AnsiString& FileName, TStringList* List) {
  TPackageTrailer trailer;
  ReadTrailer(FileName, trailer);
  TMemoryStream scratch;
  {
    TFileStream file(FileName, fmOpenRead | fmShareDenyNone);
    if (trailer.ListSize == 0) throw Exception("List load error!");
    ReadRange(file, trailer.ListOffset, trailer.ListSize, scratch);
  }
  TMemoryStream plain;
  Descramble(&scratch, &plain, InitialKey);
  scratch.Clear();
  plain.SetPosition(0);
  List->LoadFromStream(&plain);
}

bool ExtractFile(const AnsiString& FileName, const AnsiString& StoredName, TMemoryStream* Stream) {
  TPackageTrailer trailer;
  ReadTrailer(FileName, trailer);
  TStringList list;
  LoadFileList(FileName, &list);

  AnsiString key = LowerAZ(TrailerString(trailer.SourceFolder) + StoredName);
  std::replace(key.begin(), key.end(), '\\', '/');

  // Sizes are summed in 64 bits; a negative size before the entry spoils its offset.
  Int64 offset = Int64(trailer.ListOffset) + trailer.ListSize;
  Int64 size = 0;
  bool damaged = false;
  for (int i = 0; i < list.Count(); ++i) {
    const AnsiString& line = list[i];
    int entrySize = StrToInt(GetFieldZero(line, '|', 1));
    if (GetFieldZero(line, '|', 0) == key) {
      size = entrySize;
      break;
    }
    if (entrySize < 0) damaged = true;
    offset += entrySize;
  }
  if (size == 0) return false;
  if (damaged) ReadError();

  TMemoryStream scratch;
  {
    TFileStream file(FileName, fmOpenRead | fmShareDenyNone);
    ReadRange(file, offset, size, scratch);
  }
  Descramble(&scratch, Stream, InitialKey);
  return true;
}

void Descramble(TStream* Source, TStream* Dest, WORD Key) {
  Source->SetPosition(0);
  Int64 left = Source->Size();
  std::vector<BYTE> buffer(size_t(std::min<Int64>(std::max<Int64>(left, 0), 64 * 1024)));
  while (left > 0) {
    int n = int(std::min<Int64>(left, Int64(buffer.size())));
    Source->ReadBuffer(buffer.data(), n);
    for (int i = 0; i < n; ++i) {
      BYTE c = buffer[size_t(i)];
      buffer[size_t(i)] = BYTE(c ^ (Key >> 8));
      Key = WORD((unsigned(Key) + c) * unsigned(KeyMultiplier) + KeyAddend);  // modulo 65536
    }
    Dest->WriteBuffer(buffer.data(), n);
    left -= n;
  }
}
