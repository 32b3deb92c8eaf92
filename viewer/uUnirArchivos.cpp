#include "uUnirArchivos.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

WORD NextKey(WORD Key, BYTE C) {
  return WORD((unsigned(Key) + C) * KeyMultiplier + KeyAddend);  // modulo 65536
}

WORD DescrambleOneByOne(BYTE* Data, size_t Count, WORD Key) {
  for (size_t i = 0; i < Count; ++i) {
    BYTE c = Data[i];
    Data[i] = BYTE(c ^ (Key >> 8));
    Key = NextKey(Key, c);
  }
  return Key;
}

// MultiplierPower[n] = KeyMultiplier^n modulo 65536.
constexpr std::array<WORD, 17> MultiplierPower = [] {
  std::array<WORD, 17> p{};
  unsigned v = 1;
  for (WORD& x : p) {
    x = WORD(v);
    v = v * KeyMultiplier & 0xFFFF;
  }
  return p;
}();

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
    Key = DescrambleBuffer(buffer.data(), size_t(n), Key);
    Dest->WriteBuffer(buffer.data(), n);
    left -= n;
  }
}

// Each byte's key step is an affine map, k -> M*k + e with e = M*c + A for the scrambled
// byte c, and maps compose into maps: a pair of bytes gives k -> M^2*k + (M*e0 + e1), and a
// prefix scan over the eight pairs of 16 bytes (one 16-bit lane each, in log steps) gives the
// map from the block's first key to the key of every pair. So only one step per 16 bytes,
// k -> M^16*k + U, waits on the key before it, and the blocks overlap in the processor
// instead of waiting byte after byte.
WORD DescrambleBuffer(BYTE* Data, size_t Count, WORD Key) {
#if defined(__SSE2__)
  const auto& m = MultiplierPower;
  const __m128i lowBytes = _mm_set1_epi16(0x00FF), highBytes = _mm_set1_epi16(short(0xFF00));
  const __m128i mul = _mm_set1_epi16(short(m[1])), add = _mm_set1_epi16(short(KeyAddend));
  const __m128i mul2 = _mm_set1_epi16(short(m[2])), mul4 = _mm_set1_epi16(short(m[4]));
  const __m128i mul8 = _mm_set1_epi16(short(m[8]));
  const __m128i pairPowers = _mm_setr_epi16(short(m[0]), short(m[2]), short(m[4]), short(m[6]),
                                            short(m[8]), short(m[10]), short(m[12]), short(m[14]));
  for (; Count >= 16; Count -= 16, Data += 16) {
    // Lane j holds bytes 2j (low) and 2j + 1 (high).
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data));
    __m128i eEven = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(c, lowBytes), mul), add);
    __m128i eOdd = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(c, 8), mul), add);
    // Lane j: the addend of pairs 0 to j composed, U(j); the multiplier is M^(2j+2).
    __m128i u = _mm_add_epi16(_mm_mullo_epi16(eEven, mul), eOdd);
    u = _mm_add_epi16(u, _mm_mullo_epi16(_mm_slli_si128(u, 2), mul2));
    u = _mm_add_epi16(u, _mm_mullo_epi16(_mm_slli_si128(u, 4), mul4));
    u = _mm_add_epi16(u, _mm_mullo_epi16(_mm_slli_si128(u, 8), mul8));
    // The key before byte 2j is M^(2j)*Key + U(j-1); the one before byte 2j+1 follows it.
    __m128i keyEven = _mm_add_epi16(_mm_mullo_epi16(_mm_set1_epi16(short(Key)), pairPowers),
                                    _mm_slli_si128(u, 2));
    __m128i keyOdd = _mm_add_epi16(_mm_mullo_epi16(keyEven, mul), eEven);
    __m128i keyHigh = _mm_or_si128(_mm_srli_epi16(keyEven, 8), _mm_and_si128(keyOdd, highBytes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Data), _mm_xor_si128(c, keyHigh));
    Key = WORD(unsigned(m[16]) * Key + unsigned(_mm_extract_epi16(u, 7)));
  }
#endif
  return DescrambleOneByOne(Data, Count, Key);
}
