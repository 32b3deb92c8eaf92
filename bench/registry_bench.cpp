// The registry on a hive of 20,000 sibling keys, each with one value: every call reads and
// parses the hive afresh, a write also writes it out and syncs it.
// Figure to reach: 100 ms or less per call, reads and writes alike.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/benchmain.h"
#include "platform/win/registry.h"

namespace {

constexpr int Siblings = 20000;
std::string configHome;

// Written as text in the hive's own format: 20,000 writes through the registry would take long.
void MakeHive() {
  const char* base = std::getenv("TMPDIR");
  configHome = std::string(base && *base ? base : "/tmp") + "/registry_bench.XXXXXX";
  if (!mkdtemp(configHome.data())) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
  std::filesystem::create_directories(configHome + "/registry");
  std::string text = "; registry hive, format 1\n\n[Software]\n\n[Software\\Books]\n";
  for (int i = 0; i < Siblings; ++i)
    text += "\n[Software\\Books\\{Book-" + std::to_string(i) + "}]\n\"Title\"=sz:\"Book " +
            std::to_string(i) + "\"\n";
  std::ofstream(configHome + "/registry/HKEY_CURRENT_USER.hive", std::ios::binary) << text;
}

const std::string kLastKey = "Software\\Books\\{BOOK-" + std::to_string(Siblings - 1) + "}";

// Open the last sibling, read its value, close it.
void BM_ReadValue(benchmark::State& state) {
  for (auto _ : state) {
    HKEY k = nullptr;
    char buf[64];
    DWORD size = sizeof buf, type = 0;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kLastKey.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS ||
        RegQueryValueExA(k, "title", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) !=
            ERROR_SUCCESS)
      state.SkipWithError("value not found");
    RegCloseKey(k);
    benchmark::DoNotOptimize(buf);
  }
  state.SetLabel("target: <= 100 ms per call");
}
BENCHMARK(BM_ReadValue)->Unit(benchmark::kMillisecond);

// Write the value of the last sibling on an open key.
void BM_WriteValue(benchmark::State& state) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kLastKey.c_str(), 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) {
    state.SkipWithError("key not found");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    std::string value = "Page " + std::to_string(n++);
    if (RegSetValueExA(k, "LastPage", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       DWORD(value.size() + 1)) != ERROR_SUCCESS)
      state.SkipWithError("write failed");
  }
  RegCloseKey(k);
  state.SetLabel("target: <= 100 ms per call");
}
BENCHMARK(BM_WriteValue)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  MakeHive();
  const std::string heading = "Registry, a hive of " + std::to_string(Siblings) +
                              " sibling keys; figure to reach: 100 ms or less per call";
  const int status = RunBenchmarks(argc, argv, heading.c_str());
  std::filesystem::remove_all(configHome);
  return status;
}
