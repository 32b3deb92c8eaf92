/*
 * Moves bytes between memory, files and COM callers through one stream contract, and turns text
 * into lines and back. Read and Write may move fewer bytes than asked and answer the count;
 * ReadBuffer and WriteBuffer turn a short count into an exception, and stream-to-stream copying is
 * built on those two. Reads and writes of a stream share a single position, so the order of seeks
 * and transfers matters. The string list stores its lines without their breaks and goes through a
 * stream to load and save. The COM adapter forwards to a stream and turns exceptions into result
 * codes.
 */
#include "Classes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void ReadError() { throw EReadError("Stream read error"); }
[[noreturn]] void WriteError() { throw EWriteError("Stream write error"); }

// Upper bound of one transfer: it limits CopyFrom's buffer and keeps the narrowing of a 64-bit
// remainder to int in range.
constexpr int CopyChunk = 64 * 1024;

}  // namespace

// ---- TStream

Int64 TStream::Size() {
  // Measuring moves the stream to its end, so the old position is noted first and put back last.
  Int64 pos = Seek(0, soFromCurrent);
  Int64 size = Seek(0, soFromEnd);
  Seek(pos, soFromBeginning);
  return size;
}

void TStream::ReadBuffer(void* Buffer, int Count) {
  // A short read has already advanced the stream when this raises. A negative Count raises too,
  // since Read answers 0 for it.
  if (Count != 0 && Read(Buffer, Count) != Count) ReadError();
}

void TStream::WriteBuffer(const void* Buffer, int Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) WriteError();
}

Int64 TStream::CopyFrom(TStream* Source, Int64 Count) {
  if (Count == 0) {
    // SetPosition must come before the available bytes are computed below, or a source standing at
    // 7 of 10 would seem to hold 3. An empty source leaves Count at 0 and nothing is copied.
    Source->SetPosition(0);
    Count = Source->Size();
  }
  // Checked before anything is allocated, so a wrong count costs no memory.
  Int64 available = Source->Size() - Source->Position();
  if (Count < 0 || Count > available) ReadError();
  // Grows a memory target once rather than chunk by chunk: at position 2, 5 more bytes reserve 7.
  // A negative position counts as 0 here; the first WriteBuffer then raises.
  if (auto* memory = dynamic_cast<TMemoryStream*>(this))
    memory->Reserve(std::max(memory->Position(), Int64(0)) + Count);
  std::vector<char> buffer(size_t(std::min<Int64>(Count, CopyChunk)));
  for (Int64 left = Count; left > 0;) {
    // The last chunk takes the rest: 150000 bytes go as 65536, 65536 and 18928.
    int n = int(std::min<Int64>(left, CopyChunk));
    Source->ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return Count;
}

// ---- TMemoryStream

int TMemoryStream::Read(void* Buffer, int Count) {
  Int64 available = Size() - position_;
  // A position past the end makes available negative, which reads as the end of the stream.
  if (position_ < 0 || Count <= 0 || available <= 0) return 0;
  int n = int(std::min<Int64>(Count, available));
  std::memcpy(Buffer, data_.data() + position_, size_t(n));
  position_ += n;
  return n;
}

int TMemoryStream::Write(const void* Buffer, int Count) {
  if (position_ < 0 || Count <= 0) return 0;
  Int64 end = position_ + Count;
  // Grows but never shrinks, so a write inside the data overwrites in place. The position changes
  // only after the resize has succeeded.
  if (end > Size()) data_.resize(size_t(end));
  std::memcpy(data_.data() + position_, Buffer, size_t(Count));
  position_ = end;
  return Count;
}

Int64 TMemoryStream::Seek(Int64 Offset, WORD Origin) {
  // The result is not checked against the data: Read and Write deal with a position below zero or
  // past the end. An offset from the end is added, so -5 in 11 bytes gives 6.
  switch (Origin) {
    case soFromBeginning: position_ = Offset; break;
    case soFromCurrent: position_ += Offset; break;
    case soFromEnd: position_ = Size() + Offset; break;
    default: return -1;
  }
  return position_;
}

void TMemoryStream::SetSize(Int64 NewSize) {
  NewSize = std::max(NewSize, Int64(0));
  data_.resize(size_t(NewSize));
  if (position_ > NewSize) position_ = NewSize;
}

void TMemoryStream::Clear() {
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<char>().swap(data_);
  position_ = 0;
}

void TMemoryStream::Reserve(Int64 Capacity) {
  if (Capacity > Int64(data_.capacity())) data_.reserve(size_t(Capacity));
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  Stream->SetPosition(0);
  Int64 count = Stream->Size();
  // ReadBuffer takes an int count, so anything larger is refused before the buffer is allocated.
  if (count < 0 || count > INT32_MAX) ReadError();
  // Read into a buffer of its own first, so a failed read leaves this stream as it was.
  std::vector<char> data(static_cast<size_t>(count));
  Stream->ReadBuffer(data.data(), int(count));
  data_.swap(data);
  position_ = 0;
}

void TMemoryStream::SaveToStream(TStream* Stream) {
  // Starts at the first byte whatever position_ is, and leaves position_ alone; the target is
  // written from its own current position.
  for (Int64 done = 0; done < Size();) {
    int n = int(std::min<Int64>(Size() - done, CopyChunk));
    Stream->WriteBuffer(data_.data() + done, n);
    done += n;
  }
}

void TMemoryStream::LoadFromFile(const AnsiString& FileName) {
  // Opened before data_ is touched, so a file that cannot be opened leaves the old contents.
  TFileStream file(FileName, fmOpenRead | fmShareDenyNone);
  LoadFromStream(&file);
}

void TMemoryStream::SaveToFile(const AnsiString& FileName) {
  TFileStream file(FileName, fmCreate);
  SaveToStream(&file);
}

// ---- TFileStream

TFileStream::TFileStream(const AnsiString& FileName, WORD Mode) : fileName_(FileName) {
  if (Mode == fmCreate) {
    // The umask narrows 0666, and O_CLOEXEC keeps the descriptor out of programs this process
    // starts.
    fd_ = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throw EFCreateError("Cannot create file " + FileName);
    return;
  }
  // Reading shares the file with every other reader and writer: nothing is locked.
  fd_ = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  // A directory can be opened read-only, so it is turned away here. The descriptor is closed by
  // hand because a constructor that throws never runs its destructor.
  if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode))) {
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0) throw EFOpenError("Cannot open file " + FileName);
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

int TFileStream::Read(void* Buffer, int Count) {
  int done = 0;
  while (done < Count) {
    // The system may deliver less than asked, so the loop goes on until Count is reached, the file
    // ends or an error comes; a signal only repeats the call.
    ssize_t n = ::read(fd_, static_cast<char*>(Buffer) + done, size_t(Count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += int(n);
  }
  return done;
}

int TFileStream::Write(const void* Buffer, int Count) {
  int done = 0;
  while (done < Count) {
    ssize_t n = ::write(fd_, static_cast<const char*>(Buffer) + done, size_t(Count - done));
    if (n < 0 && errno == EINTR) continue;
    // On a descriptor opened for reading the first write fails, so the answer is 0 and WriteBuffer
    // raises.
    if (n <= 0) break;
    done += int(n);
  }
  return done;
}

Int64 TFileStream::Seek(Int64 Offset, WORD Origin) {
  int whence = Origin == soFromBeginning ? SEEK_SET
               : Origin == soFromCurrent ? SEEK_CUR
               : Origin == soFromEnd     ? SEEK_END
                                         : -1;
  if (whence < 0) return -1;
  return Int64(::lseek(fd_, off_t(Offset), whence));
}

void TFileStream::SetSize(Int64 NewSize) {
  if (NewSize < 0 || ::ftruncate(fd_, off_t(NewSize)) != 0) WriteError();
  // ftruncate leaves the file offset where it was; without this, a later write would leave a gap
  // of zero bytes.
  if (Position() > NewSize) SetPosition(NewSize);
}

// ---- TStringList

int TStringList::Add(const AnsiString& S) {
  lines_.push_back(S);
  return Count() - 1;
}

const AnsiString& TStringList::Strings(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
  return lines_[size_t(Index)];
}

AnsiString TStringList::Text() const {
  AnsiString text;
  for (const AnsiString& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void TStringList::SetText(const AnsiString& Value) {
  // Collected apart because Value may be one of this list's own lines, which must stay alive while
  // p walks it.
  std::vector<AnsiString> lines;
  const char* p = Value.c_str();  // the text ends at its first zero byte
  while (*p != '\0') {
    const char* start = p;
    while (*p != '\0' && *p != '\r' && *p != '\n') ++p;
    lines.emplace_back(start, size_t(p - start));
    // CR then LF is taken as one break, LF then CR as two: "a\n\rb" gives "a", "" and "b". A break
    // at the very end adds no empty line.
    if (*p == '\r') ++p;
    if (*p == '\n') ++p;
  }
  lines_.swap(lines);
}

int TStringList::IndexOf(const AnsiString& S) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(lines_[size_t(i)], S)) return i;
  return -1;
}

AnsiString TStringList::Values(const AnsiString& Name) const {
  for (const AnsiString& line : lines_) {
    size_t eq = line.find('=');
    if (eq != AnsiString::npos && AnsiSameText(line.substr(0, eq), Name))
      return line.substr(eq + 1);
  }
  return AnsiString();
}

void TStringList::LoadFromStream(TStream* Stream) {
  Int64 left = Stream->Size() - Stream->Position();
  AnsiString text;
  if (left > 0) {
    if (left > INT32_MAX) ReadError();
    text.resize(size_t(left));
    // Cut to what Read delivered, so a short read keeps the bytes that came instead of raising.
    text.resize(size_t(Stream->Read(text.data(), int(left))));
  }
  SetText(text);
}

void TStringList::SaveToStream(TStream* Stream) const {
  AnsiString text = Text();
  Stream->WriteBuffer(text.data(), int(text.size()));
}

void TStringList::SaveToFile(const AnsiString& FileName) const {
  TFileStream file(FileName, fmCreate);
  SaveToStream(&file);
}

// ---- TStreamAdapter

TStreamAdapter::TStreamAdapter(TStream* Stream, TStreamOwnership Ownership)
    : RefCounted(0), stream_(Stream), ownership_(Ownership) {}

TStreamAdapter::~TStreamAdapter() {
  // A stream that is only referenced stays the caller's and must outlive the adapter's use of it.
  if (ownership_ == soOwned) delete stream_;
}

// The class library's streams move at most 2 GB in one call; a failure of the stream is
// a failed COM call, never an exception leaving the interface.
HRESULT TStreamAdapter::Read(void* pv, ULONG cb, ULONG* pcbRead) {
  // Cleared first, so that every failure below reports 0 bytes.
  if (pcbRead) *pcbRead = 0;
  if (!pv) return STG_E_INVALIDPOINTER;
  try {
    int n = stream_->Read(pv, int(std::min<ULONG>(cb, INT32_MAX)));
    if (pcbRead) *pcbRead = ULONG(std::max(n, 0));
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT TStreamAdapter::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
  if (pcbWritten) *pcbWritten = 0;
  if (!pv) return STG_E_INVALIDPOINTER;
  try {
    int n = stream_->Write(pv, int(std::min<ULONG>(cb, INT32_MAX)));
    if (pcbWritten) *pcbWritten = ULONG(std::max(n, 0));
    // A partial write counts as a full medium, while pcbWritten still tells how much went in.
    return ULONG(std::max(n, 0)) == cb ? S_OK : STG_E_MEDIUMFULL;
  } catch (...) {
    return STG_E_MEDIUMFULL;
  }
}

HRESULT TStreamAdapter::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) {
  if (dwOrigin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
  try {
    // The cast is enough because STREAM_SEEK_SET, CUR and END have the same values, 0 to 2, as the
    // soFrom constants.
    Int64 pos = stream_->Seek(dlibMove.QuadPart, WORD(dwOrigin));
    if (pos < 0) return STG_E_INVALIDFUNCTION;
    if (plibNewPosition) plibNewPosition->QuadPart = std::uint64_t(pos);
    return S_OK;
  } catch (...) {
    return STG_E_INVALIDFUNCTION;
  }
}

HRESULT TStreamAdapter::SetSize(ULARGE_INTEGER libNewSize) {
  // A larger value would turn negative in the signed Int64.
  if (libNewSize.QuadPart > std::uint64_t(INT64_MAX)) return STG_E_INVALIDFUNCTION;
  try {
    stream_->SetSize(Int64(libNewSize.QuadPart));
    return S_OK;
  } catch (...) {
    return STG_E_MEDIUMFULL;
  }
}
