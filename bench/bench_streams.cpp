// Reading and writing 10 million floats and 64-bit integers in both forms,
// plain and run-length coded, by turns with the bound for the same bytes (the
// counters ms, bound_ms and ratio are the least times): one fread plus the
// byte swap for plain binary, a minimal decoder over the coded bytes already
// in memory for coded binary (with read_ms, a plain read of those bytes from
// the file, beside it), and one fread plus std::from_chars over the same
// text for text. Writes end with fsync, beside the bound that makes the same
// bytes with std::to_chars or the byte swap, writes them with fwrite and syncs
// them. The files live in a scratch directory removed at exit.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BenchBounds.h"
#include "BenchScratch.h"
#include "RescueContext.h"
#include "RescueStream.h"

namespace {

constexpr int64_t kCount = 10'000'000;

const std::vector<float>& Floats(bool runs) {
  static std::vector<float> plain, coded;
  std::vector<float>& v = runs ? coded : plain;
  if (v.empty()) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-1000.0f, 1000.0f);
    v.resize(kCount);
    for (int64_t i = 0; i < kCount;) {
      // Coded data: constant stretches (null regions) between literal stretches.
      int64_t stretch = runs ? 1 + static_cast<int64_t>(rng() % 40) : kCount;
      float value = d(rng);
      bool constant = runs && (rng() & 1);
      for (int64_t k = 0; k < stretch && i < kCount; ++k, ++i) v[i] = constant ? value : d(rng);
    }
  }
  return v;
}

const std::vector<int64_t>& Int64s(bool runs) {
  static std::vector<int64_t> plain, coded;
  std::vector<int64_t>& v = runs ? coded : plain;
  if (v.empty()) {
    std::mt19937 rng(11);
    v.resize(kCount);
    for (int64_t i = 0; i < kCount; ++i) v[i] = runs ? static_cast<int64_t>(i / 25) : static_cast<int64_t>(rng() % 2000000000);
  }
  return v;
}

std::string PathFor(const char* kind, bool binary, bool runs) {
  return BenchScratch::File(std::string(kind) + (binary ? "-bin" : "-txt") + (runs ? "-rl" : "-plain"));
}

void Configure(RescueContext& c, bool binary) {
  c.BinaryFlag = binary;
  c.FileVersion = c.ReadFileVersion = 37;
}

template <typename T>
void WriteFile(const std::string& path, bool binary, bool runs, const std::vector<T>& values) {
  RescueContext c;
  Configure(c, binary);
  FILE* f = fopen(path.c_str(), "wb");
  if constexpr (std::is_same_v<T, float>) RescueWriteRunLengthFloats(&c, f, values.data(), kCount, runs);
  else RescueWriteRunLengthInt64s(&c, f, values.data(), kCount, runs);
  fflush(f);
  fsync(fileno(f));
  fclose(f);
}

template <typename T>
const std::string& Prepared(const char* kind, bool binary, bool runs) {
  static std::string paths[2][2];
  std::string& path = paths[binary][runs];
  if (path.empty()) {
    path = PathFor(kind, binary, runs);
    if constexpr (std::is_same_v<T, float>) WriteFile(path, binary, runs, Floats(runs));
    else WriteFile(path, binary, runs, Int64s(runs));
  }
  return path;
}

template <typename T>
void SwapAll(std::vector<T>& values) {
  for (T& v : values) {
    if constexpr (sizeof(T) == 4) {
      uint32_t u;
      memcpy(&u, &v, 4);
      u = __builtin_bswap32(u);
      memcpy(&v, &u, 4);
    } else {
      uint64_t u;
      memcpy(&u, &v, 8);
      u = __builtin_bswap64(u);
      memcpy(&v, &u, 8);
    }
  }
}

// Reads into the same output by turns with the bound for the same bytes,
// after checking that both give the same values bit for bit: plain binary,
// one fread plus the byte swap; coded binary, the minimal decoder over the
// bytes already in memory; text, one fread plus the parse (groups and values)
// with std::from_chars.
template <typename T>
void BM_Read(benchmark::State& state) {
  bool binary = state.range(0), runs = state.range(1);
  const char* kind = std::is_same_v<T, float> ? "float" : "int64";
  const std::string& path = Prepared<T>(kind, binary, runs);
  std::vector<unsigned char> bytes = BenchScratch::Read(path);
  std::vector<T> out(kCount);
  auto read = [&] {
    RescueContext c;
    Configure(c, binary);
    FILE* f = fopen(path.c_str(), "rb");
    if constexpr (std::is_same_v<T, float>) RescueReadRunLengthFloats(&c, f, out.data(), kCount, runs);
    else RescueReadRunLengthInt64s(&c, f, out.data(), kCount, runs);
    fclose(f);
    benchmark::DoNotOptimize(out.data());
    return true;
  };
  auto bound = [&] {
    bool ok = true;
    if (binary && !runs) {
      FILE* f = fopen(path.c_str(), "rb");
      ok = fread(out.data(), sizeof(T), out.size(), f) == out.size();
      fclose(f);
      SwapAll(out);
    } else if (binary) {
      BenchCursor c{bytes.data(), bytes.data() + bytes.size(), true};
      ok = BenchDecodeRuns(c, out.data(), kCount);
    } else {
      FILE* f = fopen(path.c_str(), "rb");
      size_t got = fread(bytes.data(), 1, bytes.size(), f);
      fclose(f);
      BenchCursor c{bytes.data(), bytes.data() + got, false};
      if (runs) ok = BenchDecodeRuns(c, out.data(), kCount);
      else
        for (int64_t i = 0; i < kCount && c.p < c.end; ++i) out[i] = c.Value<T>();
    }
    benchmark::DoNotOptimize(out.data());
    return ok;
  };
  // The values the library reads are the bound's, bit for bit.
  read();
  const std::vector<T> libraryValues = out;
  if (!bound() || memcmp(libraryValues.data(), out.data(), kCount * sizeof(T)) != 0) {
    state.SkipWithError("the library's values differ from the bound's");
    return;
  }
  BenchBesideBound(state, read, bound);
  state.SetItemsProcessed(state.iterations() * kCount);
  // The coded binary bound decodes bytes already in memory; beside it, the
  // least time of reading them from the file into the same buffer (read_ms),
  // and the library's time over both.
  if (binary && runs) {
    double least = 1e300;
    for (int i = 0; i < 5; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      FILE* f = fopen(path.c_str(), "rb");
      const bool got = fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
      fclose(f);
      if (!got) state.SkipWithError("the file could not be read again");
      least = std::min(least, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["read_ms"] = least * 1e3;
    state.counters["read_and_bound_ratio"] = state.counters["ms"] / (state.counters["bound_ms"] + least * 1e3);
  }
}

// Writes by turns with the bound: the same bytes made with std::to_chars or
// the byte swap, written with fwrite, then fsync.
template <typename T>
void BM_Write(benchmark::State& state) {
  bool binary = state.range(0), runs = state.range(1);
  const char* kind = std::is_same_v<T, float> ? "float" : "int64";
  const std::vector<T>& values = [&]() -> const std::vector<T>& {
    if constexpr (std::is_same_v<T, float>) return Floats(runs);
    else return Int64s(runs);
  }();
  std::vector<unsigned char> file = BenchScratch::Read(Prepared<T>(kind, binary, runs));
  BenchFileParts parts = BenchFileParts::Values(
      file, binary, std::is_same_v<T, float> ? BenchFileParts::kFloat : BenchFileParts::kInt64, kCount, runs);
  std::string path = PathFor("write", binary, runs), boundPath = PathFor("write-bound", binary, runs);
  BenchBesideBound(
      state,
      [&] {
        WriteFile(path, binary, runs, values);
        return true;
      },
      [&] {
        FILE* f = fopen(boundPath.c_str(), "wb");
        parts.Emit(f);
        fflush(f);
        fsync(fileno(f));
        fclose(f);
        return true;
      });
  if (BenchScratch::Read(boundPath) != file) state.SkipWithError("the bound did not make the same bytes");
  unlink(path.c_str());
  unlink(boundPath.c_str());
  state.SetItemsProcessed(state.iterations() * kCount);
}

void Forms(benchmark::internal::Benchmark* b) {
  b->ArgNames({"binary", "runLength"});
  for (int binary : {1, 0})
    for (int runs : {0, 1}) b->Args({binary, runs});
  b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
}

BENCHMARK_TEMPLATE(BM_Read, float)->Apply(Forms);
BENCHMARK_TEMPLATE(BM_Write, float)->Apply(Forms);
BENCHMARK_TEMPLATE(BM_Read, int64_t)->Apply(Forms);
BENCHMARK_TEMPLATE(BM_Write, int64_t)->Apply(Forms);

}  // namespace
