// ExtractFile of the last entry from packages of 2,000, 20,000 and 100,000 entries: each
// call reads the trailer, descrambles the file list up to the entry and walks it there.
// Figure to reach: 1 ms or less per call at 2,000 entries.
// Also the descrambler on its own in ns per byte: stream to stream, the fast path in place,
// and the plain byte-by-byte rule beside them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/benchmain.h"
#include "platform/vcl/Classes.h"
#include "tools/lumivexpack.h"
#include "viewer/uUnirArchivos.h"

namespace {

std::string benchDir;
std::map<int, std::string> packages;  // entries -> package path

std::string Name(int i) {
  char name[64];
  std::snprintf(name, sizeof name, "Pages/Chapter%03d/Page%06d.htm", i / 100, i);
  return name;
}

// Small files, so the large packages stay small on disk; the wanted (last) one is a
// page of a few kilobytes.
const std::string& MakePackage(int entries) {
  std::string& path = packages[entries];
  if (!path.empty()) return path;
  std::vector<lumivexpack::Entry> files;
  for (int i = 0; i < entries; ++i) {
    size_t size = i == entries - 1 ? 2400 : size_t(64 + i % 64);
    files.push_back({Name(i), std::string(size, char('a' + i % 26))});
  }
  std::string program = benchDir + "/program";
  std::FILE* f = std::fopen(program.c_str(), "wb");
  std::string image(200 * 1024, '\x90');
  std::fwrite(image.data(), 1, image.size(), f);
  std::fclose(f);
  lumivexpack::Options options;
  options.publicationId = "0f8e3c2a-1b4d-4e5f-8a9b-0c1d2e3f4a5b";
  path = benchDir + "/book" + std::to_string(entries);
  lumivexpack::WritePackage(program, files, options, path);
  std::filesystem::remove(program);
  return path;
}

// The last entry: the walk passes every line before it.
void BM_ExtractFile(benchmark::State& state) {
  int entries = int(state.range(0));
  const std::string& package = MakePackage(entries);
  std::string wanted = Name(entries - 1);
  for (auto _ : state) {
    TMemoryStream stream;
    if (!ExtractFile(package, wanted, &stream)) state.SkipWithError("entry not found");
    benchmark::DoNotOptimize(stream.Memory());
  }
  if (entries == 2000) state.SetLabel("target: <= 1 ms per call");
}
BENCHMARK(BM_ExtractFile)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMicrosecond);

std::string RandomBytes(size_t n) {
  std::string s(n, '\0');
  std::uint32_t x = 12345;
  for (char& c : s) {
    x = x * 1664525u + 1013904223u;
    c = char(x >> 24);
  }
  return s;
}

void NsPerByte(benchmark::State& state, size_t n) {
  // Time per byte, shown with its unit (for instance "per_byte=0.3ns").
  state.counters["per_byte"] = benchmark::Counter(
      double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The unit's descrambler, memory stream to memory stream.
void BM_Descramble(benchmark::State& state) {
  size_t n = size_t(state.range(0));
  std::string bytes = RandomBytes(n);
  TMemoryStream source;
  source.WriteBuffer(bytes.data(), int(n));
  TMemoryStream dest;
  dest.SetSize(Int64(n));
  for (auto _ : state) {
    dest.SetPosition(0);
    Descramble(&source, &dest, InitialKey);
    benchmark::DoNotOptimize(dest.Memory());
  }
  NsPerByte(state, n);
}
BENCHMARK(BM_Descramble)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);

// The fast path alone, in place (each pass descrambles the last one's output: any bytes do).
void BM_DescrambleBuffer(benchmark::State& state) {
  size_t n = size_t(state.range(0));
  std::string bytes = RandomBytes(n);
  for (auto _ : state) {
    DescrambleBuffer(reinterpret_cast<BYTE*>(bytes.data()), n, InitialKey);
    benchmark::DoNotOptimize(bytes.data());
  }
  NsPerByte(state, n);
}
BENCHMARK(BM_DescrambleBuffer)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);

// The rule itself, one byte after another, in place: the key of each byte waits for the
// key of the one before.
void BM_DescrambleByteByByte(benchmark::State& state) {
  size_t n = size_t(state.range(0));
  std::string bytes = RandomBytes(n);
  std::vector<std::uint8_t> out(n);
  for (auto _ : state) {
    std::uint16_t key = InitialKey;
    for (size_t i = 0; i < n; ++i) {
      std::uint8_t c = std::uint8_t(bytes[i]);
      out[i] = std::uint8_t(c ^ (key >> 8));
      key = std::uint16_t((unsigned(key) + c) * KeyMultiplier + KeyAddend);
    }
    benchmark::DoNotOptimize(out.data());
  }
  NsPerByte(state, n);
}
BENCHMARK(BM_DescrambleByteByByte)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const char* base = std::getenv("TMPDIR");
  benchDir = std::string(base && *base ? base : "/tmp") + "/extract_bench.XXXXXX";
  if (!mkdtemp(benchDir.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const int status = RunBenchmarks(
      argc, argv, "ExtractFile of the last entry; figure to reach: 1 ms or less per call at 2,000 entries");
  std::filesystem::remove_all(benchDir);
  return status;
}
