// The class library's streams and string list: the subset the programs use.
#pragma once

#include <cstdint>
#include <vector>


#include "platform/com/objbase.h"
#include "platform/win/wintypes.h"
#include "SysUtils.h"
#include "System.h"

using Int64 = std::int64_t;

// Seek origins.
constexpr WORD soFromBeginning = 0;
constexpr WORD soFromCurrent = 1;
constexpr WORD soFromEnd = 2;

// TFileStream modes. Opening read-only shares reading and writing with others.
constexpr WORD fmOpenRead = 0x0000;
constexpr WORD fmShareDenyNone = 0x0040;
constexpr WORD fmCreate = 0xFFFF;

class TStream {
 public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Answer the number of bytes actually moved (0 at the end, or for a negative Count).
  virtual int Read(void* Buffer, int Count) = 0;
  virtual int Write(const void* Buffer, int Count) = 0;
  // Answers the new position, or -1 when the stream cannot move there.
  virtual Int64 Seek(Int64 Offset, WORD Origin) = 0;

  Int64 Position() { return Seek(0, soFromCurrent); }
  void SetPosition(Int64 Pos) { Seek(Pos, soFromBeginning); }
  virtual Int64 Size();
  virtual void SetSize(Int64 NewSize) = 0;

  // Exactly Count bytes or EReadError "Stream read error" / EWriteError "Stream write error".
  void ReadBuffer(void* Buffer, int Count);
  void WriteBuffer(const void* Buffer, int Count);
  // Copies exactly Count bytes from Source's position (Count 0: all of Source, from its
  // start); raises EReadError, before copying anything, when Source holds fewer.
  Int64 CopyFrom(TStream* Source, Int64 Count);
};

class TMemoryStream : public TStream {
 public:
  int Read(void* Buffer, int Count) override;
  int Write(const void* Buffer, int Count) override;
  Int64 Seek(Int64 Offset, WORD Origin) override;
  Int64 Size() override { return Int64(data_.size()); }
  void SetSize(Int64 NewSize) override;

  void* Memory() { return data_.data(); }
  const void* Memory() const { return data_.data(); }
  void Clear();
  // Makes room for Capacity bytes without changing Size.
  void Reserve(Int64 Capacity);

  // The whole stream or file; LoadFromStream reads all of Stream from its start.
  void LoadFromStream(TStream* Stream);
  void SaveToStream(TStream* Stream);
  void LoadFromFile(const AnsiString& FileName);  // EFOpenError "Cannot open file %s"
  void SaveToFile(const AnsiString& FileName);    // EFCreateError "Cannot create file %s"

 private:
  std::vector<char> data_;
  Int64 position_ = 0;
};

class TFileStream : public TStream {
 public:
  // fmCreate creates or empties the file (EFCreateError "Cannot create file %s"); any
  // other Mode opens an existing file for reading (EFOpenError "Cannot open file %s").
  TFileStream(const AnsiString& FileName, WORD Mode);
  ~TFileStream() override;

  int Read(void* Buffer, int Count) override;
  int Write(const void* Buffer, int Count) override;
  Int64 Seek(Int64 Offset, WORD Origin) override;
  void SetSize(Int64 NewSize) override;
  const AnsiString& FileName() const { return fileName_; }

 private:
  AnsiString fileName_;
  int fd_ = -1;
};

class EStringListError : public Exception { using Exception::Exception; };

class TStringList {
 public:
  int Add(const AnsiString& S);
  int Count() const { return int(lines_.size()); }
  const AnsiString& Strings(int Index) const;  // EStringListError "List index out of bounds (%d)"
  const AnsiString& operator[](int Index) const { return Strings(Index); }
  void Clear() { lines_.clear(); }

  // Every line followed by CR LF; SetText splits as LoadFromStream does.
  AnsiString Text() const;
  void SetText(const AnsiString& Value);

  // First line equal to S without regard to case, or -1.
  int IndexOf(const AnsiString& S) const;
  // The value of the first line whose text before its first "=" equals Name without regard
  // to case: everything after that "=", as written; "" when there is none.
  AnsiString Values(const AnsiString& Name) const;

  // Replaces the lines with the 8-bit text from the stream's position to its end: a line
  // ends at CR LF, a lone CR or a lone LF; a zero byte ends the text.
  void LoadFromStream(TStream* Stream);
  void SaveToStream(TStream* Stream) const;
  void SaveToFile(const AnsiString& FileName) const;

 private:
  std::vector<AnsiString> lines_;
};

enum TStreamOwnership { soReference, soOwned };

// An IStream over a class-library stream, reference-counted from 0 as the class library's
// interfaced objects are: the first reference taken keeps it, the last release frees it
// (and, when owned, the stream).
class TStreamAdapter : public com::RefCounted<TStreamAdapter, IStream> {
 public:
  explicit TStreamAdapter(TStream* Stream, TStreamOwnership Ownership = soReference);
  virtual ~TStreamAdapter();
  TStreamAdapter(const TStreamAdapter&) = delete;
  TStreamAdapter& operator=(const TStreamAdapter&) = delete;

  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
  HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
  HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;
  HRESULT SetSize(ULARGE_INTEGER libNewSize) override;

  TStream* Stream() const { return stream_; }

 private:
  TStream* stream_;
  TStreamOwnership ownership_;
};
