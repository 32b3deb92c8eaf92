#include "uUnirArchivos.h"

#include <algorithm>
#include <array>
#include <bit>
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

// Moves to Offset of the open package; Size bytes from there must lie inside the file, so
// no size field can make the reader allocate more than the file holds.
void SeekRange(TFileStream& File, Int64 Offset, Int64 Size) {
  if (Offset < 0 || Size < 0 || Offset > MaxOffset || Offset + Size > File.Size()) ReadError();
  if (File.Seek(Offset, soFromBeginning) != Offset) ReadError();
}

// Copies Size bytes at Offset of the open package into Scratch.
void ReadRange(TFileStream& File, Int64 Offset, Int64 Size, TMemoryStream& Scratch) {
  SeekRange(File, Offset, Size);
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

bool IsBreak(BYTE B) { return B == '|' || B == '\r' || B == '\n' || B == 0; }

// Bit i set when P[i] is a "|", CR, LF or zero byte; N is at most 64.
std::uint64_t BreakMask(const BYTE* P, size_t N) {
  std::uint64_t mask = 0;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i bar = _mm_set1_epi8('|'), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= N; i += 16) {
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + i));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, bar), _mm_cmpeq_epi8(b, cr)),
                               _mm_or_si128(_mm_cmpeq_epi8(b, lf), _mm_cmpeq_epi8(b, zero)));
    mask |= std::uint64_t(unsigned(_mm_movemask_epi8(hit))) << i;
  }
#endif
  for (; i < N; ++i)
    if (IsBreak(P[i])) mask |= std::uint64_t(1) << i;
  return mask;
}

// Walks the plain file list as it arrives, piece by piece, splitting lines as
// TStringList::LoadFromStream does (CR LF, lone CR or LF; a zero byte ends the text) and
// reading each line as ExtractFile's lookup does: every size up to and including the first
// line whose name is Key must be an integer. Keeps no line but the size text of the current
// one.
class ListWalk {
 public:
  ListWalk(const AnsiString& Key, Int64 ListSize) : key_(Key), listSize_(ListSize) {}

  bool Done() const { return done_; }
  bool Found() const { return found_; }
  Int64 Offset() const { return offset_; }  // sum of the sizes before the entry
  int Size() const { return size_; }
  bool Damaged() const { return damaged_; }  // a negative size before the entry

  // Takes the next plain bytes of the list; answers Done().
  bool Feed(const BYTE* P, const BYTE* End) {
    const BYTE* from = P;  // the current field's bytes not yet taken
    for (const BYTE* block = P; block < End && !done_; block += 64) {
      for (std::uint64_t mask = BreakMask(block, size_t(std::min<std::ptrdiff_t>(End - block, 64)));
           mask != 0 && !done_; mask &= mask - 1) {
        const BYTE* at = block + std::countr_zero(mask);
        Break(from, at);
        from = at + 1;
      }
    }
    if (!done_ && from < End) {
      afterCr_ = false;
      Take(from, End, false);
    }
    return done_;
  }

  // The list's end: a last line without a break counts.
  void Finish() {
    if (!done_ && started_) EndLine();
    done_ = true;
  }

 private:
  // The break at At, after the field's bytes [From, At).
  void Break(const BYTE* From, const BYTE* At) {
    BYTE b = *At;
    if (afterCr_) {
      afterCr_ = false;
      if (From == At && b == '\n') return;  // the rest of CR LF
    }
    if (From != At) Take(From, At, true);
    if (b == '|') {
      started_ = true;
      if (field_ < 2) ++field_;
    } else if (b == 0) {
      if (started_) EndLine();
      done_ = true;
    } else {
      EndLine();
      afterCr_ = b == '\r';
    }
  }

  // Bytes [P, Q) of the current field; Whole when the field ends at Q. Inlined: it runs
  // for nearly every field of a long list.
  [[gnu::always_inline]] void Take(const BYTE* P, const BYTE* Q, bool Whole) {
    started_ = true;
    size_t n = size_t(Q - P);
    if (field_ == 0) {
      if (differs_) return;
      if (Whole && matched_ == 0)  // the usual case: the whole name at once
        differs_ = n != key_.size() || !SameEnd(P, key_.data(), n) || std::memcmp(P, key_.data(), n) != 0;
      else if (n > key_.size() - matched_ || std::memcmp(P, key_.data() + matched_, n) != 0)
        differs_ = true;
      matched_ += n;
    } else if (field_ == 1) {
      if (Whole && sizeText_.empty() && n <= 9 && AllDigits(P, Q)) {
        sizeValue_ = 0;
        for (; P < Q; ++P) sizeValue_ = sizeValue_ * 10 + (*P - '0');
        sizeRead_ = true;
        return;
      }
      // Grows by doubling, but never past the list's size.
      size_t need = sizeText_.size() + n;
      if (need > sizeText_.capacity())
        sizeText_.reserve(std::min(std::max(need, 2 * sizeText_.capacity()), size_t(listSize_)));
      sizeText_.insert(sizeText_.end(), P, Q);
    }
  }

  // Names of one folder share their start; their ends tell them apart soonest.
  static bool SameEnd(const BYTE* A, const char* B, size_t N) {
    if (N < 8) return true;
    std::uint64_t a, b;
    std::memcpy(&a, A + N - 8, 8);
    std::memcpy(&b, B + N - 8, 8);
    return a == b;
  }

  static bool AllDigits(const BYTE* P, const BYTE* Q) {
    for (; P < Q; ++P)
      if (*P < '0' || *P > '9') return false;
    return true;
  }

  [[gnu::noinline]] int SizeFromText() const {
    return StrToInt(AnsiString(sizeText_.begin(), sizeText_.end()));
  }

  [[gnu::always_inline]] void EndLine() {
    int size = sizeRead_ ? sizeValue_ : SizeFromText();
    bool match = !differs_ && matched_ == key_.size();
    sizeRead_ = false;
    sizeText_.clear();
    field_ = 0;
    matched_ = 0;
    differs_ = false;
    started_ = false;
    if (match) {
      found_ = true;
      size_ = size;
      done_ = true;
      return;
    }
    if (size < 0) damaged_ = true;
    offset_ += size;
  }

  const AnsiString& key_;
  Int64 listSize_;
  // The current line: field 0 (name), 1 (size) or 2 (the rest).
  int field_ = 0;
  size_t matched_ = 0;  // bytes of the name equal to the key so far
  bool differs_ = false;
  bool started_ = false;  // the line holds a byte
  bool afterCr_ = false;  // a LF next belongs to the break before it
  // The size: plain digits met whole are read at once, any other text is kept for StrToInt.
  bool sizeRead_ = false;
  int sizeValue_ = 0;
  std::vector<char> sizeText_;
  // The walk.
  bool done_ = false;
  bool found_ = false;
  int size_ = 0;
  Int64 offset_ = 0;
  bool damaged_ = false;
};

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
  // Only A to Z change: stored names are compared byte for byte after this.
  AnsiString key = LowerCase(TrailerString(trailer.SourceFolder) + StoredName);
  std::replace(key.begin(), key.end(), '\\', '/');

  // The list is descrambled and walked piece by piece, up to the entry and no further.
  TFileStream file(FileName, fmOpenRead | fmShareDenyNone);
  if (trailer.ListSize == 0) throw Exception("List load error!");
  SeekRange(file, trailer.ListOffset, trailer.ListSize);
  ListWalk walk(key, trailer.ListSize);
  constexpr Int64 Chunk = 64 * 1024, Piece = 4 * 1024;
  std::vector<BYTE> buffer(size_t(std::min<Int64>(trailer.ListSize, Chunk)));
  WORD listKey = InitialKey;
  for (Int64 left = trailer.ListSize; left > 0 && !walk.Done();) {
    int n = int(std::min<Int64>(left, Chunk));
    file.ReadBuffer(buffer.data(), n);
    left -= n;
    for (int at = 0; at < n && !walk.Done(); at += int(Piece)) {
      BYTE* p = buffer.data() + at;
      size_t len = size_t(std::min<Int64>(n - at, Piece));
      listKey = DescrambleBuffer(p, len, listKey);
      walk.Feed(p, p + len);
    }
  }
  walk.Finish();

  // Sizes are summed in 64 bits; a negative size before the entry spoils its offset.
  if (!walk.Found() || walk.Size() == 0) return false;
  if (walk.Damaged()) ReadError();
  Int64 offset = Int64(trailer.ListOffset) + trailer.ListSize + walk.Offset();
  SeekRange(file, offset, walk.Size());
  // Read whole before anything reaches Stream.
  std::vector<BYTE> data(size_t(walk.Size()));
  file.ReadBuffer(data.data(), walk.Size());
  DescrambleBuffer(data.data(), data.size(), InitialKey);
  Stream->WriteBuffer(data.data(), walk.Size());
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
