// Sievomar's extraction of a package of 100 files, 100 MB in all (twenty 500 KB pages full
// of placeholders, eighty pictures), against `cp -r` of the same files, in this run, on the
// same disk (both write into the private TEMP folder, the package and the source files lie
// there too). Figure to reach: extraction time / cp -r time of 1.5 or less (medians).
// "--smoke" runs once on a package a hundredth of the size.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <string>
#include <vector>

#include "platform/win/codepage.h"
#include "platform/win/temppath.h"
#include "stub/DataBlocks.h"
#include "stub/SievomarApp.h"
#include "tools/sievomarpack.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

void Write(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "extract_stub_bench: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

std::string Read(const std::string& path) {
  std::string bytes(fs::file_size(path), '\0');
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::exit(1);
  std::fclose(f);
  return bytes;
}

// A page of about size bytes: HTML with a placeholder every few hundred bytes.
std::string Page(std::size_t size, int n) {
  static const char* const placeholders[] = {
      "ZOV_REPLACE_EBOOKNAME", "ZOV_REPLACE_LINK",     "ZOV_REPLACE_BRNAME",    "ZOV_REPLACE_BRLINK",
      "ZOV_REPLACE_ADVTITLE",  "ZOV_REPLACE_ADVTEXT",  "ZOV_REPLACE_ADVLINK",   "ZOV_REPLACE_IMAGE",
      "ZOV_REPLACE_CBID",      "ZOV_REPLACE_TURBO",    "ZOV_REPLACE_COMMENTA1", "ZOV_REPLACE_COMMENTA2",
      "ZOV_REPLACE_COMMENTB1", "ZOV_REPLACE_COMMENTB2", "ZOV_REPLACE_COMMENTD1", "ZOV_REPLACE_COMMENTD2",
      "ZOV_REPLACE_COMMENTC1", "ZOV_REPLACE_COMMENTC2"};
  std::string page = "<html><head><title>ZOV_REPLACE_EBOOKNAME " + std::to_string(n) + "</title></head><body>\n";
  for (int i = 0; page.size() < size; ++i) {
    page += "<p>Chapter text that runs on for a while, with a link to <a href=\"ZOV_REPLACE_LINK\">the club</a> ";
    page += placeholders[i % 18];
    page += " and more words of the book, caf\xC3\xA9 and all, before the paragraph ends.</p>\n";
  }
  page.resize(size);
  return page;
}

double Seconds(const std::chrono::steady_clock::time_point& from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double CopyTree(const std::string& from, const std::string& to) {
  const char* argv[] = {"cp", "-r", from.c_str(), to.c_str(), nullptr};
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) std::exit(1);
  int status = 0;
  waitpid(pid, &status, 0);
  double s = Seconds(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "extract_stub_bench: cp -r failed\n");
    std::exit(1);
  }
  return s;
}

void SetText(LPCTSTR& text, const std::string& value) {
  std::free(const_cast<char*>(text));
  text = strdup(value.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  win::InitAnsiCodePage();
  char temp[MAX_PATH + 1];
  if (GetTempPathA(sizeof temp, temp) == 0) {
    std::printf("extract_stub_bench: no TEMP folder; nothing measured\n");
    return 1;
  }
  const std::string dir = std::string(temp) + "extract_stub_bench." + std::to_string(getpid());
  const std::string source = dir + "/files";
  fs::create_directories(source);

  // 100 files, 100 MB: twenty 500 KB pages, the rest pictures of equal size.
  const std::size_t scale = smoke ? 100 : 1;
  const std::size_t total = 100'000'000 / scale, pageSize = 500'000 / scale;
  const std::size_t pictureSize = (total - 20 * pageSize) / 80;
  std::mt19937_64 random(7);
  std::vector<std::string> paths;
  for (int i = 0; i < 100; ++i) {
    std::string name;
    std::string bytes;
    if (i % 5 == 0) {
      name = "page" + std::to_string(i) + ".htm";
      bytes = Page(pageSize, i);
    } else {
      name = "picture" + std::to_string(i) + ".jpg";
      bytes.resize(pictureSize);
      for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t w = random();
        std::memcpy(bytes.data() + at, &w, 8);
      }
    }
    paths.push_back(source + "/" + name);
    Write(paths.back(), bytes);
  }

  // The package: a program file of the stub's size that carries this process's blocks as
  // built (this program's own file holds the markers more than twice, in the packer) becomes
  // the running stub's program file.
  std::string program(5'700'000, '\x90');
  program.append(reinterpret_cast<const char*>(g_dataBlockTable.title), sizeof(TitleBlock));
  program.append(reinterpret_cast<const char*>(g_dataBlockTable.brand), sizeof(BrandBlock));
  program.append(reinterpret_cast<const char*>(g_dataBlockTable.fileTable), sizeof(FileTableBlock));
  Write(dir + "/stub", program);
  const std::string package = dir + "/The.Book";
  sievomarpack::Options options;
  options.title = "The Book";
  options.branding.advertMode = 1;
  options.branding.brName = "Brand";
  options.branding.brLink = "https://brand.example.org/";
  options.branding.advText = "Line one\nline two";
  sievomarpack::PackFiles(dir + "/stub", paths, options, package);
  const std::string image = Read(package);
  sievomarpack::BlockPlaces at = sievomarpack::FindBlocks(image);
  std::memcpy(g_dataBlockTable.title, image.data() + at.title, sizeof(TitleBlock));
  std::memcpy(g_dataBlockTable.brand, image.data() + at.brand, sizeof(BrandBlock));
  std::memcpy(g_dataBlockTable.fileTable, image.data() + at.fileTable, sizeof(FileTableBlock));
  SetText(theApp.m_pszHelpFilePath, package + ".HLP");
  SetText(theApp.m_pszExeName, "The.Book");
  theApp.SetCurrentHandles();

  const int runs = smoke ? 1 : 7;
  std::vector<double> extractTimes, copyTimes;
  for (int i = smoke ? 0 : -1; i < runs; ++i) {  // a first round warms the caches, unmeasured
    const std::string folder = dir + "/tamblinot__" + std::to_string(i + 1);
    const std::string copy = dir + "/copy" + std::to_string(i + 1);
    mkdir(folder.c_str(), 0700);
    BrandSettings = {};
    theApp.m_strStartPage.Empty();
    theApp.m_strTempFolder = (folder + "/").c_str();
    auto start = std::chrono::steady_clock::now();
    LoadBranding();
    LoadTitleBlock();
    BOOL ok = theApp.ExtractPackage();
    double extractSeconds = Seconds(start);
    if (!ok || fs::file_size(folder + "/picture1.jpg") != pictureSize) {
      std::printf("extract_stub_bench: extraction failed\n");
      fs::remove_all(dir);
      return 1;
    }
    double copySeconds = CopyTree(source, copy);
    fs::remove_all(folder);
    fs::remove_all(copy);
    if (i < 0) continue;
    extractTimes.push_back(extractSeconds);
    copyTimes.push_back(copySeconds);
  }
  fs::remove_all(dir);

  const double e = Median(extractTimes), c = Median(copyTimes);
  std::printf("extract_stub_bench: 100 files, %.1f MB (20 pages of %zu KB)%s\n", double(total) / 1e6,
              pageSize / 1000, smoke ? " [smoke run: not judged]" : "");
  std::printf("  extraction: %.1f ms, cp -r: %.1f ms, ratio %.2f (goal: 1.5 or less), medians of %d runs\n",
              e * 1e3, c * 1e3, e / c, runs);
  return 0;
}
