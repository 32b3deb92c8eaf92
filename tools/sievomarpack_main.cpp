// sievomar-pack: makes an e-book from a copy of the stub, its title, branding and file table
// written into the program file's blocks and the files appended.
#include <charconv>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/sievomarpack.h"

namespace {

// The byte limits in this text are typed by hand, so a change to a block's field sizes has to be
// carried over here as well.
const char* const Usage =
    "usage: sievomar-pack --program PROGRAM [--title TEXT] [--no-menu]\n"
    "                     [--brand-defaults] [--reseller NUMBER] [--advert-mode NUMBER]\n"
    "                     [--show-section-c] [--cbid TEXT] [--turbo TEXT]\n"
    "                     [--brand-name TEXT] [--brand-link TEXT] [--advert-title TEXT]\n"
    "                     [--advert-link TEXT] [--advert-text TEXT | --advert-text-file FILE]\n"
    "                     [--] OUT [FILE...]\n"
    "\n"
    "Writes OUT: a copy of the stub PROGRAM with each FILE appended in the order given, under\n"
    "the file-name part of its path, and the title, branding and file table written into the\n"
    "program's blocks. Without --title the stub calls the publication \"Ebook\"; --no-menu\n"
    "removes its menu. --brand-defaults has the stub use its own branding, whatever the other\n"
    "brand options say. --reseller links the pages to the reseller page of NUMBER - 100000\n"
    "(0, the default: to the club's home page). At most 100 files; texts must fit their\n"
    "fields (title 59 bytes, cbid 39, turbo 19, brand name and link 99, advert title 499,\n"
    "advert link 99, advert text 2095).\n";

// Exit status 2 marks a wrong command line and 1 a failed packing, so scripts can tell them apart.
// The callers return this value before PackFiles runs, so OUT is not touched.
int BadArguments(const std::string& why) {
  std::fprintf(stderr, "sievomar-pack: %s\n%s", why.c_str(), Usage);
  return 2;
}

// from_chars stops at the first character that is no digit, so p == end is what refuses "12x". It
// takes no leading blank or plus sign, and 2147483648 fails through ec as out of range.
bool ParseInt32(const std::string& text, std::int32_t& value) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc() && p == end;
}

// Binary mode keeps line ends such as "\r\n" as they stand. An empty file gives an empty text and
// counts as read.
bool ReadText(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string program, out;
  std::vector<std::string> files;
  sievomarpack::Options options;
  sievomarpack::Branding& b = options.branding;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // After "--" every argument is taken as OUT or a FILE, so names that begin with dashes can be
    // given.
    if (!optionsEnded && a == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (a == "--help" || a == "-h")) {
      std::fputs(Usage, stdout);
      return 0;
    } else if (!optionsEnded && a == "--no-menu") {
      options.showMenu = false;
    } else if (!optionsEnded && a == "--brand-defaults") {
      b.useDefaults = true;
    } else if (!optionsEnded && a == "--show-section-c") {
      b.showSectionC = 1;
    } else if (!optionsEnded && a.rfind("--", 0) == 0) {
      // The value is taken before the name is looked at, so an unknown option standing last is
      // reported as lacking a value. The value may itself begin with dashes: "--title --no-menu"
      // sets the title to "--no-menu".
      if (i + 1 >= args.size()) return BadArguments(a + " needs a value");
      const std::string& value = args[++i];
      // A repeated option overwrites the earlier value. An empty --title still sets the optional,
      // which differs from giving no title.
      if (a == "--program") program = value;
      else if (a == "--title") options.title = value;
      else if (a == "--cbid") b.cbid = value;
      else if (a == "--turbo") b.turbo = value;
      else if (a == "--brand-name") b.brName = value;
      else if (a == "--brand-link") b.brLink = value;
      else if (a == "--advert-title") b.advTitle = value;
      else if (a == "--advert-link") b.advLink = value;
      else if (a == "--advert-text") b.advText = value;
      else if (a == "--advert-text-file") {
        // This fills the same field as --advert-text; when both are given, the later one on the
        // command line wins.
        if (!ReadText(value, b.advText)) return BadArguments("cannot read the advert text file " + value);
      } else if (a == "--reseller" || a == "--advert-mode") {
        std::int32_t& number = a == "--reseller" ? b.resellerNumber : b.advertMode;
        if (!ParseInt32(value, number)) return BadArguments(a + " takes a 32-bit decimal number, not " + value);
      } else {
        return BadArguments("unknown option " + a);
      }
    } else if (out.empty()) {
      // The first plain argument is OUT and the later ones are files, kept in order because the
      // table follows it.
      out = a;
    } else {
      files.push_back(a);
    }
  }
  if (program.empty()) return BadArguments("--program is missing");
  if (out.empty()) return BadArguments("OUT is missing");
  try {
    sievomarpack::PackFiles(program, files, options, out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sievomar-pack: %s\n", e.what());
    return 1;
  }
  return 0;
}
