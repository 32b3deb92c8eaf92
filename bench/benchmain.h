// The shared main of the Google Benchmark programs: "--smoke" runs each benchmark briefly,
// once, as CI does; every other argument goes to the library.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

inline int RunBenchmarks(int argc, char** argv, const char* heading) {
  std::vector<char*> args;
  static char smokeTime[] = "--benchmark_min_time=0.001";
  for (int i = 0; i < argc; ++i) args.push_back(std::strcmp(argv[i], "--smoke") == 0 ? smokeTime : argv[i]);
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  std::printf("%s\n", heading);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
