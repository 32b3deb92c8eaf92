/*
 * Checks the streams, the string list and the COM adapter by their visible results: bytes,
 * positions, lines, exception texts and result codes. Small helpers turn a list or a memory stream
 * into plain values that can be compared whole. Tables of cases cover line breaks, name lookup and
 * copy counts, building fresh objects where a case changes them. File tests work in the running
 * test's own folder and read results back through separate helpers, so that an error in the
 * stream's writing is not hidden by its own reading.
 */
#include "platform/vcl/Classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport.h"

namespace {

using Lines = std::vector<std::string>;

Lines LinesOf(const TStringList& list) {
  Lines lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
  return lines;
}

// The explicit length keeps zero bytes in the result, and the stream's position is neither used
// nor moved.
std::string Contents(TMemoryStream& m) {
  return std::string(static_cast<const char*>(m.Memory()), size_t(m.Size()));
}

// Writes at the current position and leaves the stream behind the text, so a test that reads it
// back must seek first.
void WriteText(TStream& s, const std::string& text) { s.WriteBuffer(text.data(), int(text.size())); }

// E is named by the caller and F deduced. An exception that is not an E passes through and fails
// the test in the framework.
template <class E, class F>
void ExpectRaises(F f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "nothing raised, expected " << message;
  } catch (const E& e) {
    EXPECT_EQ(e.Message(), message);
  }
}

}  // namespace

// Strings holding a zero byte are built with a length, since a plain literal would stop there. The
// last case shows that a byte that is not valid UTF-8 comes through unchanged.
TEST(TStringList, LoadFromStreamSplitsLinesAtEveryKindOfBreak) {
  const struct {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\r\n", {"a"}},
      {"\r\n", {""}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\n\n", {"a", ""}},
      {std::string("a\nb\0c\nd", 7), {"a", "b"}},
      {std::string("\0a", 2), {}},
      {"x|1\xE9\r\n", {"x|1\xE9"}},
  };
  for (const auto& c : cases) {
    TMemoryStream m;
    WriteText(m, c.bytes);
    // Loading starts at the position, which WriteText left at the end; without this each case
    // would load nothing.
    m.SetPosition(0);
    TStringList list;
    // Shows that loading replaces the lines, even where the input is empty.
    list.Add("old line");
    list.LoadFromStream(&m);
    EXPECT_EQ(LinesOf(list), c.lines) << testing::PrintToString(c.bytes);
  }
}

TEST(TStringList, LoadFromStreamReadsFromThePosition) {
  TMemoryStream m;
  WriteText(m, "skip\r\nkeep\r\n");
  // The first line with its CR LF takes 6 bytes, so this is the start of "keep".
  m.SetPosition(6);
  TStringList list;
  list.LoadFromStream(&m);
  EXPECT_EQ(LinesOf(list), (Lines{"keep"}));
}

TEST(TStringList, TextAndSaveEndEveryLineWithCrLf) {
  TStringList list;
  list.Add("one");
  // An empty line in the middle must survive the trip as a bare CR LF.
  list.Add("");
  list.Add("three");
  EXPECT_EQ(list.Text(), "one\r\n\r\nthree\r\n");

  std::string path = testsupport::TestDir() + "/list.txt";
  list.SaveToFile(path);
  EXPECT_EQ(testsupport::ReadFile(path), "one\r\n\r\nthree\r\n");

  TMemoryStream m;
  m.LoadFromFile(path);
  TStringList again;
  again.LoadFromStream(&m);
  EXPECT_EQ(LinesOf(again), LinesOf(list));

  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Text(), "");
}

TEST(TStringList, ValuesTakesTheFirstLineWhoseNameMatchesWithoutCase) {
  TStringList list;
  for (const char* line : {"NoEquals", "Title=First", "TITLE=Second", "KEY = spaced ", "A=b=c",
                           "=nameless", "Empty=", "\xC3\x89" "cole=accent"})
    list.Add(line);
  // Spaces around "=" belong to the name and the value, so "KEY " is found and "KEY" is not.
  // "Title=First" finds nothing because a name ends at its line's first "=".
  const std::pair<const char*, const char*> cases[] = {
      {"title", "First"},  {"TITLE", "First"}, {"KEY ", " spaced "}, {"KEY", ""},
      {"a", "b=c"},        {"", "nameless"},   {"empty", ""},        {"missing", ""},
      {"NoEquals", ""},    {"Title=First", ""},
      {"\xC3\xA9" "COLE", "accent"},  // locale-aware: é matches É in UTF-8
  };
  for (auto [name, value] : cases) EXPECT_EQ(list.Values(name), value) << name;
}

TEST(TStringList, IndexOfIgnoresCaseAndStringsChecksTheIndex) {
  TStringList list;
  list.Add("Alpha");
  list.Add("beta");
  EXPECT_EQ(list.IndexOf("ALPHA"), 0);
  EXPECT_EQ(list.IndexOf("Beta"), 1);
  EXPECT_EQ(list.IndexOf("gamma"), -1);
  EXPECT_EQ(list.Strings(1), "beta");
  ExpectRaises<EStringListError>([&] { list.Strings(2); }, "List index out of bounds (2)");
  // The operator goes through Strings, so it is checked in the same way.
  ExpectRaises<EStringListError>([&] { list[-1]; }, "List index out of bounds (-1)");
}

TEST(TMemoryStream, ReadsWritesAndSeeks) {
  TMemoryStream m;
  WriteText(m, "hello world");
  EXPECT_EQ(m.Size(), 11);
  EXPECT_EQ(m.Position(), 11);
  // 11 bytes less 5 is 6, the start of "world"; the read of 16 below gets just those 5.
  EXPECT_EQ(m.Seek(-5, soFromEnd), 6);
  char buf[16] = {};
  EXPECT_EQ(m.Read(buf, 16), 5);
  EXPECT_EQ(std::string(buf, 5), "world");
  EXPECT_EQ(m.Read(buf, 1), 0);
  // From 11 back to 5, the space, which the next write replaces without changing the size.
  EXPECT_EQ(m.Seek(-6, soFromCurrent), 5);
  WriteText(m, "_");
  EXPECT_EQ(Contents(m), "hello_world");

  // Writing behind the end fills the gap with zero bytes.
  m.SetPosition(13);
  WriteText(m, "!");
  EXPECT_EQ(Contents(m), std::string("hello_world\0\0!", 14));

  // The position was 14 after the last write, so shrinking must pull it back to the new end.
  m.SetSize(5);
  EXPECT_EQ(m.Position(), 5);
  EXPECT_EQ(Contents(m), "hello");

  // A negative position reads and writes nothing.
  m.SetPosition(-3);
  EXPECT_EQ(m.Read(buf, 1), 0);
  EXPECT_EQ(m.Write("x", 1), 0);

  m.Clear();
  EXPECT_EQ(m.Size(), 0);
  EXPECT_EQ(m.Position(), 0);
}

TEST(TMemoryStream, ReadBufferAndCopyFromDemandEveryByte) {
  TMemoryStream source;
  WriteText(source, "0123456789");
  // Two bytes are left, one fewer than ReadBuffer is asked for.
  source.SetPosition(8);
  char buf[4];
  ExpectRaises<EReadError>([&] { source.ReadBuffer(buf, 3); }, "Stream read error");

  const struct {
    Int64 from, count;
    // The failing cases ask for 1 byte with 0 left, 7 with 6 left, a negative count and a huge
    // one.
    const char* copied;  // nullptr: raises, and the target is untouched
  } cases[] = {
      {2, 5, "23456"},  {0, 10, "0123456789"}, {7, 0, "0123456789"},  // 0: all, from the start
      {10, 1, nullptr}, {4, 7, nullptr},        {0, -1, nullptr},
      {0, Int64(1) << 40, nullptr},  // more than could ever be allocated
  };
  for (const auto& c : cases) {
    TMemoryStream target;
    // Leaves the target at position 2, so a copy is appended and a refused one can be seen to have
    // left "ab" alone.
    WriteText(target, "ab");
    source.SetPosition(c.from);
    if (c.copied) {
      EXPECT_EQ(target.CopyFrom(&source, c.count), Int64(std::string(c.copied).size()));
      EXPECT_EQ(Contents(target), std::string("ab") + c.copied);
    } else {
      ExpectRaises<EReadError>([&] { target.CopyFrom(&source, c.count); }, "Stream read error");
      EXPECT_EQ(Contents(target), "ab");
    }
  }
}

TEST(TMemoryStream, FilesRoundTripAndFailuresNameThePath) {
  std::string dir = testsupport::TestDir();
  TMemoryStream m;
  WriteText(m, std::string("bin\0ary\r\n", 9));
  m.SaveToFile(dir + "/out.bin");
  EXPECT_EQ(testsupport::ReadFile(dir + "/out.bin"), std::string("bin\0ary\r\n", 9));

  TMemoryStream back;
  // Longer than the 9 bytes loaded next, so any rest of the old contents would show.
  WriteText(back, "previous contents");
  back.LoadFromFile(dir + "/out.bin");
  EXPECT_EQ(Contents(back), std::string("bin\0ary\r\n", 9));
  EXPECT_EQ(back.Position(), 0);

  TMemoryStream copy;
  copy.LoadFromStream(&back);
  EXPECT_EQ(Contents(copy), Contents(back));
  TMemoryStream sink;
  copy.SaveToStream(&sink);
  EXPECT_EQ(Contents(sink), Contents(back));

  // The open fails before the contents are replaced, which the comparison after it confirms.
  ExpectRaises<EFOpenError>([&] { back.LoadFromFile(dir + "/missing.bin"); },
                            "Cannot open file " + dir + "/missing.bin");
  EXPECT_EQ(Contents(back), std::string("bin\0ary\r\n", 9));
  // A folder exists and could be opened for reading, yet must be refused like a missing file.
  ExpectRaises<EFOpenError>([&] { back.LoadFromFile(dir); }, "Cannot open file " + dir);
  // Saving does not create missing folders on the way to the file.
  ExpectRaises<EFCreateError>([&] { m.SaveToFile(dir + "/no/such/out.bin"); },
                              "Cannot create file " + dir + "/no/such/out.bin");
}

TEST(TFileStream, ReadOnlyOpeningSharesTheFileWithAWriter) {
  std::string path = testsupport::TestDir() + "/shared.bin";
  TFileStream writer(path, fmCreate);
  WriteText(writer, "first");
  TFileStream reader(path, fmOpenRead | fmShareDenyNone);
  EXPECT_EQ(reader.Size(), 5);
  // The reader was opened at 5 bytes; its size is measured anew at each call, so it sees 10.
  WriteText(writer, "+more");
  EXPECT_EQ(reader.Size(), 10);
  // 10 less 4 is 6, just behind "first+".
  EXPECT_EQ(reader.Seek(-4, soFromEnd), 6);
  char buf[8] = {};
  reader.ReadBuffer(buf, 4);
  EXPECT_EQ(std::string(buf, 4), "more");
  EXPECT_EQ(reader.Read(buf, 8), 0);
  ExpectRaises<EReadError>([&] { reader.ReadBuffer(buf, 1); }, "Stream read error");
  // The reader's descriptor is read-only, so the system refuses the byte and WriteBuffer raises.
  ExpectRaises<EWriteError>([&] { WriteText(reader, "x"); }, "Stream write error");
  EXPECT_EQ(reader.FileName(), path);
}

TEST(TFileStream, CreateEmptiesAnExistingFile) {
  std::string path = testsupport::WriteFile(testsupport::TestDir() + "/old.txt", "old contents");
  {
    // The inner scope closes the file before it is read back.
    TFileStream f(path, fmCreate);
    EXPECT_EQ(f.Size(), 0);
    WriteText(f, "new");
  }
  EXPECT_EQ(testsupport::ReadFile(path), "new");
}

namespace {

// Reports its own destruction through a flag of the test, which must outlive the stream.
struct TrackedStream : TMemoryStream {
  explicit TrackedStream(bool& gone) : gone_(gone) {}
  ~TrackedStream() override { gone_ = true; }
  bool& gone_;
};

}  // namespace

TEST(TStreamAdapter, MovesBytesOfTheStreamItWraps) {
  TMemoryStream stream;
  {
    // The stream is declared outside this scope, so it can be examined once the pointer to the
    // adapter is gone.
    ComPtr<IStream> s(new TStreamAdapter(&stream));
    ULONG n = 0;
    ASSERT_EQ(s->Write("hello world", 11, &n), S_OK);
    EXPECT_EQ(n, 11u);
    ULARGE_INTEGER pos{};
    // Back to 6 of 11, so the read asks for 16 bytes, gets 5 and still succeeds; n carries the
    // length.
    ASSERT_EQ(s->Seek(LARGE_INTEGER{6}, STREAM_SEEK_SET, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 6u);
    char buf[16] = {};
    ASSERT_EQ(s->Read(buf, sizeof buf, &n), S_OK);
    EXPECT_EQ(std::string(buf, n), "world");
    ASSERT_EQ(s->Seek(LARGE_INTEGER{-5}, STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 6u);
    // 7 is none of the three origins, and the adapter refuses it before the stream is asked to
    // move.
    EXPECT_EQ(s->Seek(LARGE_INTEGER{0}, 7, nullptr), STG_E_INVALIDFUNCTION);
    ASSERT_EQ(s->SetSize(ULARGE_INTEGER{5}), S_OK);
    ComPtr<ISequentialStream> seq;
    EXPECT_EQ(s->QueryInterface(IID_ISequentialStream, seq.OutVoid()), S_OK);
    EXPECT_EQ(s->QueryInterface(IID_IDispatch, seq.OutVoid()), E_NOINTERFACE);
  }
  EXPECT_EQ(Contents(stream), "hello");  // a referenced stream outlives its adapter
}

TEST(TStreamAdapter, TheLastReleaseFreesAnOwnedStream) {
  bool gone = false;
  auto* adapter = new TStreamAdapter(new TrackedStream(gone), soOwned);
  // The count starts at 0, so two references are taken: the first release leaves one and the
  // stream alive, the second frees the adapter and with it the stream.
  adapter->AddRef();
  adapter->AddRef();
  adapter->Release();
  EXPECT_FALSE(gone);
  adapter->Release();
  EXPECT_TRUE(gone);
}
