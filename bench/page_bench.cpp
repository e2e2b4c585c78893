// Page data transfer against plain file loops, on a 64 MiB page that the
// page cache holds.
//
// Reading: RuzIvozPageRead in pieces of 4 KiB, 64 KiB and 1 MiB, against
//   - direct:   8 KiB reads from the data's start straight into the
//               destination;
//   - buffered: 8 KiB reads from the file's start into a buffer, the data
//               bytes of each copied into the destination: the least that a
//               design refilling an 8 KiB buffer can cost, with its reads at
//               the same file offsets;
//   - pieces:   the buffered loop with its copies cut where the host's
//               pieces end, as the driver's copies are: for pieces that do
//               not line up with the 8 KiB refills, which follow the 2048-
//               byte header, this is what the copying itself costs.
// Writing: RuzIvozPageWrite against plain writes of the same sizes, each
//   over a file of the same size already in the page cache (no block
//   allocation, no truncation: only the copy into the cache is measured).
//
// The read/ and write/ benchmarks give each variant's own time. The pair/
// benchmarks run a driver pass and its plain passes back to back, each
// first in turn, and keep the median of the per-pair time ratios: a slow
// drift of the machine (other load, clock changes) falls on all passes of a
// pair alike, so these ratios are steadier than ratios of separate medians.
// Both kinds of ratio are printed at the end.
#include "ruzivoz/ruzivoz.h"
#include "tag_helpers.h"
#include "temp_dir.h"
#include "vezavoru/vezavoru.h"
#include "win32.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kDataSize = 64u << 20;
constexpr std::size_t kHeaderSize = 2048;
constexpr DWORD kPlainPiece = 8192;

// The files, the data and the destination, made once.
struct Workspace {
  Workspace() : data(kDataSize), destination(kDataSize), buffer(kPlainPiece) {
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
  std::vector<char> buffer; // the buffered loop's 8 KiB
};

Workspace &Files() {
  static Workspace workspace;
  return workspace;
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

HANDLE OpenPlain(const std::filesystem::path &path, bool for_writing, DWORD offset) {
  const WString name = test_support::ToW(path);
  HANDLE file = CreateFileW(name.c_str(), for_writing ? GENERIC_WRITE : GENERIC_READ,
                            FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file != INVALID_HANDLE_VALUE &&
      SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) != offset) {
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// One pass of each variant over the whole page; false when it failed.

bool DriverReadPass(uint32_t piece) {
  Workspace &files = Files();
  CalsDoc *doc = OpenDoc(files.source);
  if (doc == nullptr)
    return false;
  CalsPage *page = nullptr;
  std::size_t done = 0;
  if (RuzIvozPageOpen(doc, &page, 1, RUZIVOZ_PAGE_READ) == 0) {
    int32_t got = 0;
    while (done < kDataSize &&
           (got = RuzIvozPageRead(page, files.destination.data() + done, piece)) > 0)
      done += static_cast<std::size_t>(got);
  }
  benchmark::DoNotOptimize(files.destination.data());
  RuzIvozFree(doc);
  return done == kDataSize;
}

bool DirectReadPass() {
  Workspace &files = Files();
  HANDLE file = OpenPlain(files.source, false, kHeaderSize);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  std::size_t done = 0;
  DWORD got = 0;
  while (done < kDataSize &&
         ReadFile(file, files.destination.data() + done, kPlainPiece, &got, nullptr) && got > 0)
    done += got;
  benchmark::DoNotOptimize(files.destination.data());
  CloseHandle(file);
  return done == kDataSize;
}

bool BufferedReadPass() {
  Workspace &files = Files();
  HANDLE file = OpenPlain(files.source, false, 0);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  std::size_t done = 0;
  std::size_t skip = kHeaderSize;
  DWORD got = 0;
  while (done < kDataSize && ReadFile(file, files.buffer.data(), kPlainPiece, &got, nullptr) &&
         got > skip) {
    std::memcpy(files.destination.data() + done, files.buffer.data() + skip, got - skip);
    done += got - skip;
    skip = 0;
  }
  benchmark::DoNotOptimize(files.destination.data());
  CloseHandle(file);
  return done == kDataSize;
}

bool PiecewiseReadPass(std::size_t piece) {
  Workspace &files = Files();
  HANDLE file = OpenPlain(files.source, false, 0);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  std::size_t done = 0;
  std::size_t skip = kHeaderSize;
  DWORD got = 0;
  while (done < kDataSize && ReadFile(file, files.buffer.data(), kPlainPiece, &got, nullptr) &&
         got > skip) {
    for (std::size_t at = skip; at < got;) {
      const std::size_t count = std::min<std::size_t>(got - at, piece - done % piece);
      std::memcpy(files.destination.data() + done, files.buffer.data() + at, count);
      done += count;
      at += count;
    }
    skip = 0;
  }
  benchmark::DoNotOptimize(files.destination.data());
  CloseHandle(file);
  return done == kDataSize;
}

bool DriverWritePass(int32_t piece) {
  Workspace &files = Files();
  CalsDoc *doc = OpenDoc(files.target);
  if (doc == nullptr)
    return false;
  CalsPage *page = nullptr;
  std::size_t done = 0;
  if (RuzIvozPageOpen(doc, &page, 1, RUZIVOZ_PAGE_WRITE) == 0)
    while (done < kDataSize && RuzIvozPageWrite(page, files.data.data() + done, piece) == piece)
      done += static_cast<std::size_t>(piece);
  RuzIvozFree(doc);
  return done == kDataSize;
}

bool PlainWritePass(DWORD piece) {
  Workspace &files = Files();
  // Where the driver's data goes, after its header.
  HANDLE file = OpenPlain(files.plain_target, true, kHeaderSize);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  std::size_t done = 0;
  DWORD written = 0;
  while (done < kDataSize && WriteFile(file, files.data.data() + done, piece, &written, nullptr) &&
         written == piece)
    done += piece;
  CloseHandle(file);
  return done == kDataSize;
}

// ---- Benchmarks ------------------------------------------------------------

void RunPasses(benchmark::State &state, const std::function<bool()> &pass) {
  for (auto _ : state)
    if (!pass()) {
      state.SkipWithError("transfer failed");
      break;
    }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDataSize));
}

void DriverRead(benchmark::State &state) {
  RunPasses(state, [&] { return DriverReadPass(static_cast<uint32_t>(state.range(0))); });
}
void DirectRead(benchmark::State &state) { RunPasses(state, DirectReadPass); }
void BufferedRead(benchmark::State &state) { RunPasses(state, BufferedReadPass); }
void PiecewiseRead(benchmark::State &state) {
  RunPasses(state, [&] { return PiecewiseReadPass(static_cast<std::size_t>(state.range(0))); });
}
void DriverWrite(benchmark::State &state) {
  RunPasses(state, [&] { return DriverWritePass(static_cast<int32_t>(state.range(0))); });
}
void PlainWrite(benchmark::State &state) {
  RunPasses(state, [&] { return PlainWritePass(static_cast<DWORD>(state.range(0))); });
}

double Seconds(const std::function<bool()> &pass, bool &ok) {
  const auto start = std::chrono::steady_clock::now();
  ok = pass() && ok;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A driver pass and its plain passes back to back, each first in turn. For
// each plain pass, a counter (named after it) holds the median over the
// iterations of driver time / plain time.
void Paired(benchmark::State &state, const std::function<bool()> &driver,
            const std::vector<std::pair<std::string, std::function<bool()>>> &plain) {
  const std::size_t passes = plain.size() + 1;
  std::vector<std::vector<double>> ratios(plain.size());
  std::vector<double> times(passes);
  bool ok = true;
  std::size_t round = 0;
  for (auto _ : state) {
    for (std::size_t step = 0; step < passes; ++step) {
      const std::size_t pass = (round + step) % passes; // 0 is the driver
      times[pass] = Seconds(pass == 0 ? driver : plain[pass - 1].second, ok);
    }
    ++round;
    if (!ok) {
      state.SkipWithError("transfer failed");
      break;
    }
    double total = 0;
    for (std::size_t pass = 0; pass < passes; ++pass)
      total += times[pass];
    for (std::size_t i = 0; i < plain.size(); ++i)
      ratios[i].push_back(times[0] / times[i + 1]);
    state.SetIterationTime(total);
  }
  for (std::size_t i = 0; i < plain.size(); ++i)
    if (!ratios[i].empty())
      state.counters[plain[i].first] = Median(ratios[i]);
}

void PairedRead(benchmark::State &state) {
  const std::size_t piece = static_cast<std::size_t>(state.range(0));
  Paired(state, [&] { return DriverReadPass(static_cast<uint32_t>(piece)); },
         {{"buffered", BufferedReadPass}, {"pieces", [&] { return PiecewiseReadPass(piece); }}});
}
void PairedWrite(benchmark::State &state) {
  Paired(state, [&] { return DriverWritePass(static_cast<int32_t>(state.range(0))); },
         {{"plain", [&] { return PlainWritePass(static_cast<DWORD>(state.range(0))); }}});
}

double Fastest(const std::vector<double> &times) {
  return *std::min_element(times.begin(), times.end());
}

void Configure(benchmark::internal::Benchmark *bench) {
  bench->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest)->DisplayAggregatesOnly(true);
}

void Pieces(benchmark::internal::Benchmark *bench) {
  bench->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);
}

BENCHMARK(DriverRead)->Name("read/driver")->Apply(Pieces)->UseRealTime()->Apply(Configure);
BENCHMARK(DirectRead)->Name("read/direct_8k")->UseRealTime()->Apply(Configure);
BENCHMARK(BufferedRead)->Name("read/buffered_8k")->UseRealTime()->Apply(Configure);
BENCHMARK(PiecewiseRead)->Name("read/pieces_8k")->Apply(Pieces)->UseRealTime()->Apply(Configure);
BENCHMARK(DriverWrite)->Name("write/driver")->Apply(Pieces)->UseRealTime()->Apply(Configure);
BENCHMARK(PlainWrite)->Name("write/plain")->Apply(Pieces)->UseRealTime()->Apply(Configure);
BENCHMARK(PairedRead)->Name("pair/read")->Apply(Pieces)->UseManualTime()->Apply(Configure);
BENCHMARK(PairedWrite)->Name("pair/write")->Apply(Pieces)->UseManualTime()->Apply(Configure);

// Keeps each benchmark's median and fastest time, and the pairs' median
// ratios, for the summary.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {} // plain text: often kept in a file

  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      if (run.run_type != Run::RT_Aggregate)
        continue;
      std::string key = run.run_name.function_name;
      if (!run.run_name.args.empty())
        key += "/" + run.run_name.args;
      if (run.aggregate_name == "median") {
        medians_[key] = run.GetAdjustedRealTime();
        for (const auto &counter : run.counters)
          paired_[key + ":" + counter.first] = counter.second.value;
      } else if (run.aggregate_name == "min") {
        fastest_[key] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // One line: driver / plain as medians, as fastest runs, and in pairs.
  void PrintRatios(const std::string &what, const std::string &driver, const std::string &plain,
                   const std::string &pair) const {
    std::printf("  %-22s %8s %8s %8s\n", what.c_str(), Ratio(medians_, driver, plain).c_str(),
                Ratio(fastest_, driver, plain).c_str(), Value(paired_, pair).c_str());
  }

private:
  static std::string Ratio(const std::map<std::string, double> &times, const std::string &a,
                           const std::string &b) {
    if (times.count(a) == 0 || times.count(b) == 0)
      return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", times.at(a) / times.at(b));
    return text;
  }
  static std::string Value(const std::map<std::string, double> &values, const std::string &key) {
    if (values.count(key) == 0)
      return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", values.at(key));
    return text;
  }

  std::map<std::string, double> medians_;
  std::map<std::string, double> fastest_;
  std::map<std::string, double> paired_;
};

} // namespace

int main(int argc, char **argv) {
  // Unless the command line says otherwise: nine runs of each, interleaved
  // in random order so that the page cache's background work after earlier
  // runs does not fall on one benchmark more than another.
  std::vector<char *> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=9";
  char interleaving[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, {repetitions, interleaving});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data()))
    return 1;

  Files(); // made before any timing starts
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nDriver time / plain loop time (median, fastest run, median of pairs):\n");
  std::printf("  %-22s %8s %8s %8s\n", "", "median", "fastest", "paired");
  const char *const pieces[] = {"4096", "65536", "1048576"};
  for (const char *piece : pieces) {
    const std::string size = std::string("/") + piece;
    reporter.PrintRatios("read " + size.substr(1) + " / buffered", "read/driver" + size,
                         "read/buffered_8k", "pair/read" + size + ":buffered");
  }
  for (const char *piece : pieces) {
    const std::string size = std::string("/") + piece;
    reporter.PrintRatios("read " + size.substr(1) + " / pieces", "read/driver" + size,
                         "read/pieces_8k" + size, "pair/read" + size + ":pieces");
  }
  for (const char *piece : pieces) {
    const std::string size = std::string("/") + piece;
    reporter.PrintRatios("read " + size.substr(1) + " / direct", "read/driver" + size,
                         "read/direct_8k", "");
  }
  for (const char *piece : pieces) {
    const std::string size = std::string("/") + piece;
    reporter.PrintRatios("write " + size.substr(1), "write/driver" + size, "write/plain" + size,
                         "pair/write" + size + ":plain");
  }
  benchmark::Shutdown();
  return 0;
}
