/*
 * Turns a stub program file into a package by patching three marked blocks in its image and
 * appending the files' bytes. PlanTable works out the offsets, FindBlocks locates the blocks by
 * their markers, and PatchBlocks writes options and table into them without changing the image's
 * length, which keeps the planned offsets true. WritePackage runs these steps for files in memory;
 * PackFiles checks and reads files from disk, then calls it. ReadBlocks goes the other way and
 * recovers options and table from an image. Output goes to a temporary file, created once the
 * image has been patched.
 */
#include "sievomarpack.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tempfile.h"

namespace sievomarpack {

namespace {

std::string Why() { return std::strerror(errno); }

struct BlockKind {
  const char* what;
  std::string_view marker;
  std::size_t size;
};

// FindBlocks indexes its results by row and fills BlockPlaces in this order, so the rows must not
// be rearranged on their own.
const BlockKind Kinds[] = {
    {"title block", TitleMarker(), sizeof(TitleBlock)},
    {"brand block", BrandMarker(), sizeof(BrandBlock)},
    {"file table", FileTableMarker(), sizeof(FileTableBlock)},
};

// Lowest byte first, one byte at a time, so neither the machine's byte order nor the alignment of
// the block matters: 1 is stored as 01 00 00 00.
void PutWord(std::string& image, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + std::size_t(i)] = char(value >> (8 * i));
}

std::uint32_t GetWord(std::string_view image, std::size_t at) {
  std::uint32_t w = 0;
  // The cast to an 8-bit unsigned type comes first; a negative char would otherwise fill the
  // higher bytes with ones.
  for (int i = 0; i < 4; ++i) w |= std::uint32_t(std::uint8_t(image[at + std::size_t(i)])) << (8 * i);
  return w;
}

// Reads up to the first zero byte, or the full width if the field has none, so it does not run
// into the next field.
std::string GetText(std::string_view image, std::size_t at, std::size_t width) {
  std::string_view field = image.substr(at, width);
  return std::string(field.substr(0, field.find('\0')));
}

// The brand block's texts: where each lies and which option fills it.
struct BrandText {
  const char* what;
  std::size_t offset, width;
  std::string Branding::*member;
};

// CheckOptions, PatchBlocks and ReadBlocks walk this table, so a row added here is checked,
// written and read back without further code.
const BrandText BrandTexts[] = {
    {"the affiliate nickname (cbid)", offsetof(BrandBlock, cbid), sizeof(BrandBlock::cbid), &Branding::cbid},
    {"the affiliate number (turbo)", offsetof(BrandBlock, turbo), sizeof(BrandBlock::turbo), &Branding::turbo},
    {"the brand name", offsetof(BrandBlock, brName), sizeof(BrandBlock::brName), &Branding::brName},
    {"the brand link", offsetof(BrandBlock, brLink), sizeof(BrandBlock::brLink), &Branding::brLink},
    {"the advert title", offsetof(BrandBlock, advTitle), sizeof(BrandBlock::advTitle), &Branding::advTitle},
    {"the advert link", offsetof(BrandBlock, advLink), sizeof(BrandBlock::advLink), &Branding::advLink},
    {"the advert text", offsetof(BrandBlock, advText), sizeof(BrandBlock::advText), &Branding::advText},
};

// A text must leave room for its zero byte, and hold none: the stub reads up to the first.
void CheckText(const char* what, const std::string& text, std::size_t width) {
  if (text.find('\0') != std::string::npos) throw Error(std::string(what) + " holds a zero byte");
  if (text.size() >= width)
    throw Error(std::string(what) + " is longer than " + std::to_string(width - 1) + " bytes (" +
                std::to_string(text.size()) + ")");
}

// Clears the whole field first, so nothing of a longer earlier text stays behind the new one. The
// copy is bounded by the text's length and not by width, so CheckText must have passed.
void PutText(std::string& image, std::size_t at, std::size_t width, const std::string& text) {
  std::fill_n(image.begin() + std::ptrdiff_t(at), width, '\0');
  text.copy(image.data() + at, text.size());
}

// An open program file, checked to be a regular file.
class Program {
 public:
  explicit Program(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw Error("cannot read the program file " + path + ": " + Why());
    bool statted = ::fstat(fd_, &st_) == 0;
    if (!statted || !S_ISREG(st_.st_mode)) {
      // The reason is taken before close, which may change errno. The close itself is needed
      // because the destructor does not run for an object whose constructor throws.
      std::string why = statted ? "not a regular file" : Why();
      ::close(fd_);
      throw Error("cannot read the program file " + path + ": " + why);
    }
  }
  ~Program() { ::close(fd_); }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The length found at opening. PlanTable places the first file there, and ReadAll insists on
  // getting exactly that many bytes.
  std::uint64_t Length() const { return std::uint64_t(st_.st_size); }
  mode_t Mode() const { return st_.st_mode & 0777; }

  // Reads at explicit offsets, so the descriptor's position stays put and the call can be
  // repeated.
  std::string ReadAll() const {
    std::string image(std::size_t(st_.st_size), '\0');
    std::size_t got = 0;
    while (got < image.size()) {
      ssize_t n = ::pread(fd_, image.data() + got, image.size() - got, off_t(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw Error("cannot read the program file " + path_ + ": " + Why());
      // The file ended early; got stays short and the check below reports it.
      if (n == 0) break;
      got += std::size_t(n);
    }
    char extra;
    // A read at the expected end must return 0. One more byte means that the file has grown, and
    // an error counts as a change too.
    if (got != image.size() || ::pread(fd_, &extra, 1, off_t(got)) != 0)
      throw Error("the program file changed while it was read: " + path_);
    return image;
  }

  // The image with its blocks patched; a program file that is no stub is refused.
  std::string Patched(const Options& options, const RawTable& table) const {
    std::string image = ReadAll();
    try {
      // PatchBlocks sees bytes and no path, so its message gets the path put in front here.
      PatchBlocks(image, options, table);
    } catch (const Error& e) {
      throw Error(path_ + ": " + e.what());
    }
    return image;
  }

 private:
  std::string path_;
  int fd_ = -1;
  struct stat st_ = {};
};

using TempFile = packfiles::TempFile<Error>;

// Returns exactly expected bytes or throws. The caller has already planned the size, and a file of
// another length would shift the data behind it away from the table's offsets.
std::string ReadFileBytes(const std::string& path, std::uint64_t expected) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Error("cannot read " + path + ": " + Why());
  std::string bytes(std::size_t(expected), '\0');
  std::size_t got = 0;
  ssize_t n = 0;
  // Stops when the buffer is full or the file ends. For an expected size of 0 the loop is skipped,
  // and the extra read below still notices a file that has grown.
  while (got < bytes.size() && (n = ::read(fd, bytes.data() + got, bytes.size() - got)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::string why = Why();
      ::close(fd);
      throw Error("cannot read " + path + ": " + why);
    }
    got += std::size_t(n);
  }
  char extra;
  bool longer = got == bytes.size() && ::read(fd, &extra, 1) > 0;
  ::close(fd);
  if (got != bytes.size() || longer) throw Error("the file changed while it was read: " + path);
  return bytes;
}

}  // namespace

// Finds each block by its marker, which must stand exactly twice, at the block's start and at its
// end. The distance and overlap checks keep PatchBlocks from writing over program bytes that
// merely contain a marker.
BlockPlaces FindBlocks(std::string_view image) {
  std::size_t start[3];
  for (int k = 0; k < 3; ++k) {
    const BlockKind& kind = Kinds[k];
    std::vector<std::size_t> at;
    // Three hits are enough to know that there are too many. Searching on from p + 1 also finds a
    // marker that overlaps the one before.
    for (std::size_t p = image.find(kind.marker); p != std::string_view::npos && at.size() < 3;
         p = image.find(kind.marker, p + 1))
      at.push_back(p);
    std::string what = kind.what;
    if (at.empty()) throw Error("the " + what + "'s marker is missing: not a stub program file");
    if (at.size() == 1) throw Error("the " + what + "'s marker stands once, not at both ends of its block");
    if (at.size() > 2)
      throw Error("the " + what + "'s marker stands more than twice: the block cannot be told apart");
    // Measured from start to start, so one marker length is missing from the block's size: a block
    // of 100 bytes with 16-byte markers would have them 84 apart.
    if (at[1] - at[0] != kind.size - MarkerLength)
      throw Error("the " + what + "'s markers stand " + std::to_string(at[1] - at[0]) + " bytes apart, not " +
                  std::to_string(kind.size - MarkerLength));
    start[k] = at[0];
  }
  int order[3] = {0, 1, 2};
  // Sorts the indices and not the positions, so the message can still name the blocks. Once they
  // are in order, comparing neighbours is enough.
  std::sort(order, order + 3, [&](int a, int b) { return start[a] < start[b]; });
  for (int i = 0; i < 2; ++i)
    if (start[order[i]] + Kinds[order[i]].size > start[order[i + 1]])
      throw Error(std::string("the ") + Kinds[order[i]].what + " and the " + Kinds[order[i + 1]].what +
                  " overlap");
  return {start[0], start[1], start[2]};
}

void CheckName(std::string_view name) {
  std::string shown = "\"" + std::string(name) + "\"";
  // Must come before the next test, which an empty name would also meet and be reported as made of
  // dots.
  if (name.empty()) throw Error("an empty file name");
  if (name.find_first_not_of('.') == std::string_view::npos)
    throw Error("a file name made of dots alone: " + shown);
  if (name.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos)
    throw Error("not a bare file name (it holds \"/\", \"\\\", \":\" or a zero byte): " + shown);
  // A name as long as the field is refused, which leaves room for a closing zero byte.
  if (name.size() >= sizeof(FileTableEntry::name))
    throw Error("a file name longer than " + std::to_string(sizeof(FileTableEntry::name) - 1) + " bytes: " + shown);
}

// The brand texts are checked even when useDefaults is set, because PatchBlocks writes them either
// way.
void CheckOptions(const Options& options) {
  if (options.title) CheckText("the title", *options.title, sizeof(TitleBlock::title));
  for (const BrandText& t : BrandTexts) CheckText(t.what, options.branding.*t.member, t.width);
}

// Lays the files end to end behind the program in the order given. With a program of 1000 bytes
// and files of 200 and 50, the offsets are 1000 and 1200. An empty file gets the same offset as
// the one after it.
RawTable PlanTable(std::uint64_t programLength, const std::vector<PlannedFile>& files, bool showMenu) {
  if (files.size() > MaxFiles)
    throw Error("more than " + std::to_string(MaxFiles) + " files (" + std::to_string(files.size()) + ")");
  if (programLength > MaxPackagedLength)
    throw Error("the program file passes 4 GiB, beyond the file table's 32-bit offsets");
  RawTable table;
  table.showMenu = showMenu ? 1 : 0;
  table.fileCount = std::uint32_t(files.size());
  std::uint64_t offset = programLength;
  for (const PlannedFile& f : files) {
    CheckName(f.name);
    // offset stays at most MaxPackagedLength, so the subtraction cannot wrap.
    if (f.size > MaxPackagedLength - offset)
      throw Error("the package passes 4 GiB, beyond the file table's 32-bit offsets, at " + f.name);
    table.entries.push_back({std::uint32_t(offset), std::uint32_t(f.size), f.name});
    offset += f.size;
  }
  return table;
}

// Options, table and markers are checked before the first byte is changed, so a refusal leaves the
// image as it was. The file count is written as the table states it, even if it differs from the
// number of entries.
void PatchBlocks(std::string& image, const Options& options, const RawTable& table) {
  CheckOptions(options);
  if (table.entries.size() > MaxFileTableEntries)
    throw Error("a file table holds at most " + std::to_string(MaxFileTableEntries) + " entries");
  // Looser than CheckName: a name may fill the field completely and so have no closing zero byte.
  for (const RawEntry& e : table.entries)
    if (e.name.size() > sizeof(FileTableEntry::name))
      throw Error("an entry's name has more than " + std::to_string(sizeof(FileTableEntry::name)) + " bytes");
  BlockPlaces at = FindBlocks(image);

  // The flag is the reverse of having a title: without one it is 1 and the text field is cleared
  // below.
  PutWord(image, at.title + offsetof(TitleBlock, useDefaultTitle), options.title ? 0 : 1);
  const Branding& b = options.branding;
  PutWord(image, at.brand + offsetof(BrandBlock, useDefaults), b.useDefaults ? 1 : 0);
  PutWord(image, at.brand + offsetof(BrandBlock, resellerNumber), std::uint32_t(b.resellerNumber));
  PutWord(image, at.brand + offsetof(BrandBlock, advertMode), std::uint32_t(b.advertMode));
  PutWord(image, at.brand + offsetof(BrandBlock, showSectionC), b.showSectionC);
  PutText(image, at.title + offsetof(TitleBlock, title), sizeof(TitleBlock::title), options.title.value_or(""));
  for (const BrandText& t : BrandTexts) PutText(image, at.brand + t.offset, t.width, b.*t.member);

  PutWord(image, at.fileTable + offsetof(FileTableBlock, fileCount), table.fileCount);
  PutWord(image, at.fileTable + offsetof(FileTableBlock, showMenu), table.showMenu);
  std::size_t entries = at.fileTable + offsetof(FileTableBlock, entries);
  // Clears the slots beyond the last entry too, and supplies the zero bytes after the names, which
  // the copy below does not write.
  std::fill_n(image.begin() + std::ptrdiff_t(entries), sizeof(FileTableBlock::entries), '\0');
  for (std::size_t i = 0; i < table.entries.size(); ++i) {
    const RawEntry& e = table.entries[i];
    std::size_t entry = entries + i * sizeof(FileTableEntry);
    PutWord(image, entry + offsetof(FileTableEntry, offset), e.offset);
    PutWord(image, entry + offsetof(FileTableEntry, size), e.size);
    e.name.copy(image.data() + entry + offsetof(FileTableEntry, name), e.name.size());
  }
}

Blocks ReadBlocks(std::string_view image) {
  BlockPlaces at = FindBlocks(image);
  Blocks blocks;
  Options& o = blocks.options;
  // The text is taken over when the flag is 0; otherwise the title is not set from the image.
  if (GetWord(image, at.title + offsetof(TitleBlock, useDefaultTitle)) == 0)
    o.title = GetText(image, at.title + offsetof(TitleBlock, title), sizeof(TitleBlock::title));
  Branding& b = o.branding;
  b.useDefaults = GetWord(image, at.brand + offsetof(BrandBlock, useDefaults)) != 0;
  b.resellerNumber = std::int32_t(GetWord(image, at.brand + offsetof(BrandBlock, resellerNumber)));
  b.advertMode = std::int32_t(GetWord(image, at.brand + offsetof(BrandBlock, advertMode)));
  b.showSectionC = GetWord(image, at.brand + offsetof(BrandBlock, showSectionC));
  for (const BrandText& t : BrandTexts) b.*t.member = GetText(image, at.brand + t.offset, t.width);

  RawTable& t = blocks.table;
  t.fileCount = GetWord(image, at.fileTable + offsetof(FileTableBlock, fileCount));
  t.showMenu = GetWord(image, at.fileTable + offsetof(FileTableBlock, showMenu));
  o.showMenu = t.showMenu != 0;
  std::size_t entries = at.fileTable + offsetof(FileTableBlock, entries);
  // The count comes from the image and may exceed the slots that exist, so reading stops at the
  // table's end while fileCount keeps the stored value.
  for (std::size_t i = 0; i < std::min<std::size_t>(t.fileCount, MaxFileTableEntries); ++i) {
    std::size_t entry = entries + i * sizeof(FileTableEntry);
    t.entries.push_back({GetWord(image, entry + offsetof(FileTableEntry, offset)),
                         GetWord(image, entry + offsetof(FileTableEntry, size)),
                         GetText(image, entry + offsetof(FileTableEntry, name), sizeof(FileTableEntry::name))});
  }
  return blocks;
}

// The table needs the program's length and the files' sizes, and the image needs the table, so
// planning comes before patching and patching before writing.
void WritePackage(const std::string& programFile, const std::vector<File>& files,
                  const Options& options, const std::string& out) {
  CheckOptions(options);
  Program program(programFile);
  std::vector<PlannedFile> planned;
  for (const File& f : files) planned.push_back({f.name, f.bytes.size()});
  RawTable table = PlanTable(program.Length(), planned, options.showMenu);
  std::string image = program.Patched(options, table);

  TempFile temp(out);
  temp.Write(image);
  // Must follow the order of planned, since the table's offsets were added up in it.
  for (const File& f : files) temp.Write(f.bytes);
  temp.Finish(program.Mode(), out);
}

void PackFiles(const std::string& programFile, const std::vector<std::string>& paths,
               const Options& options, const std::string& out) {
  CheckOptions(options);
  std::vector<PlannedFile> planned;
  for (const std::string& path : paths) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) throw Error("cannot read " + path + ": " + Why());
    if (!S_ISREG(st.st_mode)) throw Error("not a regular file: " + path);
    std::size_t slash = path.rfind('/');
    // Keeps what follows the last slash, so files of the same name from different folders get
    // equal names in the table.
    planned.push_back({slash == std::string::npos ? path : path.substr(slash + 1), std::uint64_t(st.st_size)});
  }
  // The table is dropped: this call is made for its refusals, so a bad name or too large a total
  // is reported before any of the files is loaded. WritePackage plans again from the loaded bytes.
  PlanTable(Program(programFile).Length(), planned, options.showMenu);

  std::vector<File> files;
  for (std::size_t i = 0; i < paths.size(); ++i)
    files.push_back({planned[i].name, ReadFileBytes(paths[i], planned[i].size)});
  WritePackage(programFile, files, options, out);
}

// Takes the table as given, without PlanTable, so its offsets, sizes, names and count may
// contradict the appended bytes. The limits and marker checks of PatchBlocks still apply.
void WriteDamaged(const std::string& programFile, const Options& options, const RawTable& table,
                  const std::string& appended, const std::string& out) {
  Program program(programFile);
  std::string image = program.Patched(options, table);
  TempFile temp(out);
  temp.Write(image);
  temp.Write(appended);
  temp.Finish(program.Mode(), out);
}

}  // namespace sievomarpack
