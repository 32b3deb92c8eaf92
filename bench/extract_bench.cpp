// ExtractFile of one file from a package of 2,000 entries: each call reads the trailer,
// descrambles the whole file list and walks it to the entry.
// Figure to reach: 1 ms or less per call.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"
#include "tools/lumivexpack.h"
#include "viewer/uUnirArchivos.h"

namespace {

constexpr int Entries = 2000;
std::string packagePath;

void MakePackage() {
  const char* base = std::getenv("TMPDIR");
  std::string dir = std::string(base && *base ? base : "/tmp") + "/extract_bench.XXXXXX";
  if (!mkdtemp(dir.data())) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  std::vector<lumivexpack::Entry> files;
  for (int i = 0; i < Entries; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "Pages/Chapter%02d/Page%04d.htm", i / 100, i);
    files.push_back({name, std::string(2000 + i % 500, char('a' + i % 26))});
  }
  std::string program = dir + "/program";
  std::FILE* f = std::fopen(program.c_str(), "wb");
  std::string image(200 * 1024, '\x90');
  std::fwrite(image.data(), 1, image.size(), f);
  std::fclose(f);
  lumivexpack::Options options;
  options.publicationId = "0f8e3c2a-1b4d-4e5f-8a9b-0c1d2e3f4a5b";
  packagePath = dir + "/book";
  lumivexpack::WritePackage(program, files, options, packagePath);
  std::filesystem::remove(program);
}

// The last entry: the walk passes every line before it.
void BM_ExtractFile(benchmark::State& state) {
  for (auto _ : state) {
    TMemoryStream stream;
    if (!ExtractFile(packagePath, "pages/chapter19/page1999.htm", &stream))
      state.SkipWithError("entry not found");
    benchmark::DoNotOptimize(stream.Memory());
  }
  state.SetLabel("target: <= 1 ms per call");
}
BENCHMARK(BM_ExtractFile)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  static char smokeTime[] = "--benchmark_min_time=0.001";
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0)
      args.push_back(smokeTime);
    else
      args.push_back(argv[i]);
  }
  int count = int(args.size());
  MakePackage();
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  std::printf("ExtractFile, one file from %d entries; figure to reach: 1 ms or less per call\n",
              Entries);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(std::filesystem::path(packagePath).parent_path());
  return 0;
}
