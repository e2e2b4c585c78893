// Page data transfer against plain file loops, on a 64 MiB page that the
// page cache holds.
//
// Reading: RuzIvozPageRead in pieces of 4 KiB, 64 KiB and 1 MiB, against
//   - direct:   8 KiB reads straight into the destination;
//   - buffered: 8 KiB reads into a buffer, each copied into the destination,
//               the least that a design refilling an 8 KiB buffer can cost.
// Writing: RuzIvozPageWrite against plain writes of the same sizes, each
//   over a file of the same size already in the page cache (no block
//   allocation, no truncation: only the copy into the cache is measured).
// After the runs, the ratio of each driver median to its plain median is
// printed.
#include "ruzivoz/ruzivoz.h"
#include "tag_helpers.h"
#include "temp_dir.h"
#include "vezavoru/vezavoru.h"
#include "win32.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kDataSize = 64u << 20;
constexpr std::size_t kHeaderSize = 2048;
constexpr DWORD kPlainPiece = 8192;

// The files, the data and the destination, made once.
struct Workspace {
  Workspace() : data(kDataSize), destination(kDataSize) {
    uint32_t state = 1;
    for (char &byte : data) {
      state = state * 1103515245u + 12345u;
      byte = static_cast<char>(state >> 24);
    }
    std::string header;
    const char *records[] = {"srcdocid: NONE", "rtype: 1", "rorient: 000,270",
                             "rpelcnt: 002544,003300"};
    for (int i = 0; i < 16; ++i) {
      std::string record = i < 4 ? records[i] : "";
      record.resize(128, ' ');
      header += record;
    }
    source = dir / "source.cal";
    target = dir / "target.cal";
    plain_target = dir / "plain.bin";
    const std::string file = header + std::string(data.begin(), data.end());
    for (const auto &path : {source, target, plain_target}) {
      test_support::WriteBytes(path, file);
      // Reading it back brings it into the page cache.
      if (test_support::ReadBytes(path).size() != file.size())
        std::abort();
    }
  }
  test_support::TempDir dir;
  std::filesystem::path source, target, plain_target;
  std::vector<char> data;
  std::vector<char> destination;
};

Workspace &Files() {
  static Workspace workspace;
  return workspace;
}

void Check(bool ok, benchmark::State &state, const char *what) {
  if (!ok)
    state.SkipWithError(what);
}

CalsDoc *OpenDoc(const std::filesystem::path &path) {
  CalsDoc *doc = nullptr;
  if (RuzIvozNew(&doc) != 0)
    return nullptr;
  test_support::SetAsciiName(doc, path.string());
  if (RuzIvozDocOpen(doc) != 0) {
    RuzIvozFree(doc);
    return nullptr;
  }
  return doc;
}

void DriverRead(benchmark::State &state) {
  Workspace &files = Files();
  const uint32_t piece = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    CalsDoc *doc = OpenDoc(files.source);
    CalsPage *page = nullptr;
    Check(doc != nullptr && RuzIvozPageOpen(doc, &page, 1, RUZIVOZ_PAGE_READ) == 0, state, "open");
    std::size_t done = 0;
    int32_t got = 0;
    while (done < kDataSize &&
           (got = RuzIvozPageRead(page, files.destination.data() + done, piece)) > 0)
      done += static_cast<std::size_t>(got);
    Check(done == kDataSize, state, "short page");
    benchmark::DoNotOptimize(files.destination.data());
    RuzIvozFree(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDataSize));
}

HANDLE OpenPlain(const std::filesystem::path &path, bool for_writing) {
  const WString name = test_support::ToW(path);
  return CreateFileW(name.c_str(), for_writing ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// 8 KiB read calls from the page's data, straight into the destination or
// through a buffer.
template <bool kBuffered> void PlainRead(benchmark::State &state) {
  Workspace &files = Files();
  std::vector<char> buffer(kPlainPiece);
  for (auto _ : state) {
    HANDLE file = OpenPlain(files.source, false);
    Check(file != INVALID_HANDLE_VALUE &&
              SetFilePointer(file, static_cast<LONG>(kHeaderSize), nullptr, FILE_BEGIN) ==
                  kHeaderSize,
          state, "open");
    std::size_t done = 0;
    DWORD got = 0;
    while (done < kDataSize) {
      char *into = kBuffered ? buffer.data() : files.destination.data() + done;
      if (!ReadFile(file, into, kPlainPiece, &got, nullptr) || got == 0)
        break;
      if (kBuffered)
        std::memcpy(files.destination.data() + done, buffer.data(), got);
      done += got;
    }
    Check(done == kDataSize, state, "short file");
    benchmark::DoNotOptimize(files.destination.data());
    CloseHandle(file);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDataSize));
}

void DriverWrite(benchmark::State &state) {
  Workspace &files = Files();
  const int32_t piece = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    CalsDoc *doc = OpenDoc(files.target);
    CalsPage *page = nullptr;
    Check(doc != nullptr && RuzIvozPageOpen(doc, &page, 1, RUZIVOZ_PAGE_WRITE) == 0, state,
          "open");
    for (std::size_t done = 0; done < kDataSize; done += static_cast<std::size_t>(piece))
      if (RuzIvozPageWrite(page, files.data.data() + done, piece) != piece) {
        state.SkipWithError("write");
        break;
      }
    RuzIvozFree(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDataSize));
}

void PlainWrite(benchmark::State &state) {
  Workspace &files = Files();
  const DWORD piece = static_cast<DWORD>(state.range(0));
  for (auto _ : state) {
    HANDLE file = OpenPlain(files.plain_target, true);
    // Where the driver's data goes, after its header.
    Check(file != INVALID_HANDLE_VALUE &&
              SetFilePointer(file, static_cast<LONG>(kHeaderSize), nullptr, FILE_BEGIN) ==
                  kHeaderSize,
          state, "open");
    DWORD written = 0;
    for (std::size_t done = 0; done < kDataSize; done += piece)
      if (!WriteFile(file, files.data.data() + done, piece, &written, nullptr) ||
          written != piece) {
        state.SkipWithError("write");
        break;
      }
    CloseHandle(file);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDataSize));
}

void Configure(benchmark::internal::Benchmark *bench) {
  bench->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->DisplayAggregatesOnly(true);
}

BENCHMARK(DriverRead)->Name("read/driver")->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20)->Apply(Configure);
BENCHMARK_TEMPLATE(PlainRead, false)->Name("read/direct_8k")->Apply(Configure);
BENCHMARK_TEMPLATE(PlainRead, true)->Name("read/buffered_8k")->Apply(Configure);
BENCHMARK(DriverWrite)->Name("write/driver")->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20)->Apply(Configure);
BENCHMARK(PlainWrite)->Name("write/plain")->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20)->Apply(Configure);

// Keeps each benchmark's median real time for the ratios.
class MedianReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        std::string key = run.run_name.function_name;
        if (!run.run_name.args.empty())
          key += "/" + run.run_name.args;
        medians[key] = run.GetAdjustedRealTime();
      }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

void PrintRatio(const MedianReporter &reporter, const std::string &driver,
                const std::string &plain) {
  auto d = reporter.medians.find(driver);
  auto p = reporter.medians.find(plain);
  if (d == reporter.medians.end() || p == reporter.medians.end())
    return;
  std::printf("  %-22s / %-22s = %.3f\n", driver.c_str(), plain.c_str(), d->second / p->second);
}

} // namespace

int main(int argc, char **argv) {
  // Nine runs of each unless the command line says otherwise.
  std::vector<char *> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=9";
  args.insert(args.begin() + 1, repetitions);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  argc = count;
  argv = args.data();
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios of medians (driver / plain loop):\n");
  for (const char *piece : {"4096", "65536", "1048576"}) {
    const std::string size = std::string("/") + piece;
    PrintRatio(reporter, "read/driver" + size, "read/buffered_8k");
    PrintRatio(reporter, "read/driver" + size, "read/direct_8k");
  }
  for (const char *piece : {"4096", "65536", "1048576"}) {
    const std::string size = std::string("/") + piece;
    PrintRatio(reporter, "write/driver" + size, "write/plain" + size);
  }
  benchmark::Shutdown();
  return 0;
}
