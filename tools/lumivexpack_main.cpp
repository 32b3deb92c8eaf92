// lumivex-pack: makes a viewer with a package appended, and reads one file back out of a
// package through the viewer's own reader.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/vcl/SysUtils.h"
#include "tools/lumivexpack.h"
#include "viewer/uUnirArchivos.h"

namespace {

const char* const Usage =
    "usage: lumivex-pack pack --program PROGRAM --source DIR --id PUBLICATION_ID\n"
    "                         [--source-folder TEXT] [--product TEXT] OUT\n"
    "       lumivex-pack extract PACKAGE NAME\n"
    "\n"
    "pack     writes OUT: a copy of PROGRAM with the files below DIR appended as a package;\n"
    "         --source-folder is the author's folder that prefixes every stored name\n"
    "         (default C:\\Books\\Demo\\), --product the product text (default Lumivex 1.0).\n"
    "extract  writes the plain bytes of the package file NAME to standard output;\n"
    "         exit status 0 when found, 1 when the package lacks NAME, 2 on a package error.\n";

// Returns the exit status, so a caller can report and leave in one statement.
int BadArguments(const std::string& why) {
  std::fprintf(stderr, "lumivex-pack: %s\n%s", why.c_str(), Usage);
  return 2;
}

// Reads the arguments from left to right and packs after the last one has been accepted. An option
// takes the next argument as its value even if that starts with "--", and a repeated option keeps
// its last value. Bad arguments give 2, a failed packing 1.
int Pack(const std::vector<std::string>& args) {
  std::string program, source, out;
  lumivexpack::Options options;
  // Tells a missing --id from an empty one: the empty value passes here and is refused by
  // WritePackage with its own message.
  bool haveId = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) == 0) {
      if (i + 1 >= args.size()) return BadArguments(a + " needs a value");
      const std::string& value = args[++i];
      if (a == "--program") program = value;
      else if (a == "--source") source = value;
      else if (a == "--id") options.publicationId = value, haveId = true;
      else if (a == "--source-folder") options.sourceFolder = value;
      else if (a == "--product") options.product = value;
      else return BadArguments("unknown option " + a);
    } else if (out.empty()) {
      out = a;
    } else {
      return BadArguments("more than one OUT: " + a);
    }
  }
  if (program.empty()) return BadArguments("--program is missing");
  if (source.empty()) return BadArguments("--source is missing");
  if (!haveId) return BadArguments("--id is missing");
  if (out.empty()) return BadArguments("OUT is missing");
  try {
    lumivexpack::PackFolder(program, source, options, out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lumivex-pack: %s\n", e.what());
    return 1;
  }
  return 0;
}

// The file is loaded into memory first, so a missing name or a broken package leaves standard
// output empty.
int Extract(const std::vector<std::string>& args) {
  if (args.size() != 2) return BadArguments("extract takes PACKAGE and NAME");
  TMemoryStream stream;
  try {
    // A false result means the package was read but lacks the name (status 1); an exception means
    // it could not be read (status 2).
    if (!ExtractFile(args[0], args[1], &stream)) {
      std::fprintf(stderr, "lumivex-pack: %s: not in the package\n", args[1].c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  size_t size = size_t(stream.Size());
  // Output is buffered, so a full disk may show up as late as the flush; without that check a
  // cut-off file could be reported as success.
  if (std::fwrite(stream.Memory(), 1, size, stdout) != size || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "lumivex-pack: cannot write to standard output: %s\n", std::strerror(errno));
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Skips the program's own name, leaving the command in front.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return BadArguments("no command");
  std::string command = args.front();
  args.erase(args.begin());
  if (command == "pack") return Pack(args);
  if (command == "extract") return Extract(args);
  // Requested help goes to standard output with status 0, whereas BadArguments sends the same text
  // to standard error.
  if (command == "--help" || command == "-h") {
    std::fputs(Usage, stdout);
    return 0;
  }
  return BadArguments("unknown command " + command);
}
