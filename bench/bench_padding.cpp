// Writing what a grid holds beyond the values in memory, on grids of side^3
// nodes (10^3, 10^6 and 10^9):
// - BM_PadArray: a float or int array holding 3 values writes its property
//   file, the other nodes padded with the null value;
// - BM_MergeFragment: a fragment of 2 x 2 x 2 cells in the middle of the grid
//   merged into the property file, with no old file (every other cell null)
//   and over the padded file of BM_PadArray;
// - BM_ReadBox: a box of that size read from the padded file;
// - BM_PadTriplet: a triplet array holding 3 X values writes its file.
// Each writes or reads a few dozen bytes however large the grid. Aim: the
// time flat in the grid's size and under 10 ms at 10^9 nodes, and no memory
// that grows with the grid (peak_mb: the growth of the process's peak
// resident memory over the benchmark). Before the timing the padded files are
// compared with the bytes the run-length code gives them: the count, the
// three values as one literal group (253, 3, the values), then one run of the
// null value (255, the run's count, the value).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchScratch.h"
#include "RescueArray.h"
#include "RescueContext.h"
#include "RescueGrid.h"
#include "RescueTripletArray.h"
#include "SideFileTestHost.h"

namespace {

double PeakMegabytes() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Setting {
  RescueContext context;
  SideFileTestHost host{&context};
  std::vector<std::unique_ptr<RescueGrid>> grids;

  Setting() {
    context.FileVersion = context.ReadFileVersion = 37;
    context.KeepBackups = 0;
    host.mainPath = BenchScratch::File("padding.bin");
  }

  RescueGrid* Grid(int64_t side) {
    grids.emplace_back(new RescueGrid(&context, 0, 0, side));
    for (int a = 0; a < 2; ++a) grids.back()->Axes->Append(new RescueGridAxis(&context, grids.back().get(), 0, side));
    return grids.back().get();
  }

  // A record read from text, relinked on a grid of side^3 nodes.
  template <typename T>
  std::unique_ptr<T> Read(const std::string& record, int64_t side) {
    FILE* f = tmpfile();
    fputs(record.c_str(), f);
    rewind(f);
    context.BinaryFlag = 0;
    std::unique_ptr<T> object(new T(&context, f));
    fclose(f);
    object->Grid = Grid(side);
    object->RelinkWithHost(nullptr, &host);
    return object;
  }

  std::string Path(int64_t id) const { return host.mainPath + "." + std::to_string(id); }
};

Setting& Shared() {
  static Setting setting;
  return setting;
}

template <typename T>
void Hold(T** values, int64_t* length, std::initializer_list<T> held) {
  free(*values);
  *values = static_cast<T*>(malloc(held.size() * sizeof(T)));
  memcpy(*values, held.begin(), held.size() * sizeof(T));
  *length = static_cast<int64_t>(held.size());
}

void BigEndian(std::vector<unsigned char>* out, const void* value, int bytes) {
  for (int b = bytes - 1; b >= 0; --b) out->push_back(static_cast<const unsigned char*>(value)[b]);
}

// The body as the run-length code writes it: count, a literal group of the held values, a run of nulls.
template <typename T>
std::vector<unsigned char> PaddedBody(int64_t nodes, const std::vector<T>& held, T null) {
  std::vector<unsigned char> out;
  BigEndian(&out, &nodes, 8);
  out.push_back(253);
  out.push_back(static_cast<unsigned char>(held.size()));
  for (const T& v : held) BigEndian(&out, &v, 4);
  out.push_back(255);
  const int64_t run = nodes - static_cast<int64_t>(held.size());
  BigEndian(&out, &run, 8);
  BigEndian(&out, &null, 4);
  return out;
}

// The bytes of a file from `from` on, without its end marker.
std::vector<unsigned char> Body(const std::string& path, size_t from) {
  std::vector<unsigned char> bytes = BenchScratch::Read(path);
  const size_t marker = 2 + 22;
  if (bytes.size() < from + marker) return {};
  return std::vector<unsigned char>(bytes.begin() + static_cast<long>(from), bytes.end() - static_cast<long>(marker));
}

std::string ArrayRecord(int64_t id) { return "p\nt\nu\n0\n" + std::to_string(id) + "\nEOD\n-999\n"; }

// A float array of 3 values on a grid of side^3 nodes, its padded file written once.
RescueArrayFloat& PaddedFloats(int64_t side) {
  static std::unique_ptr<RescueArrayFloat> arrays[3];
  const int slot = side == 10 ? 0 : side == 100 ? 1 : 2;
  std::unique_ptr<RescueArrayFloat>& a = arrays[slot];
  if (!a) {
    a = Shared().Read<RescueArrayFloat>(ArrayRecord(100 + slot), side);
    Hold(&a->Values, &a->ValueLength, {1.0f, 2.0f, 3.0f});
    if (!a->WriteSideFile()) BenchScratch::Fail("padded file");
    a->Unload();
  }
  return *a;
}

void Finish(benchmark::State& state, double peakBefore, int64_t side) {
  state.counters["nodes"] = static_cast<double>(side * side * side);
  state.counters["peak_mb"] = PeakMegabytes() - peakBefore;
}

void BM_PadArray(benchmark::State& state) {
  const int64_t side = state.range(1), nodes = side * side * side;
  const bool ints = state.range(0) != 0;
  Setting& s = Shared();
  const int64_t id = ints ? 200 : 201;
  const double peak = PeakMegabytes();
  std::unique_ptr<RescueArray> array;
  std::vector<unsigned char> want;
  if (ints) {
    auto a = s.Read<RescueArrayInt>(ArrayRecord(id), side);
    Hold(&a->Values, &a->ValueLength, {1, 2, 3});
    want = PaddedBody<int32_t>(nodes, {1, 2, 3}, a->NullValue);
    array = std::move(a);
  } else {
    auto a = s.Read<RescueArrayFloat>(ArrayRecord(id), side);
    Hold(&a->Values, &a->ValueLength, {1.0f, 2.0f, 3.0f});
    want = PaddedBody<float>(nodes, {1, 2, 3}, a->NullValue);
    array = std::move(a);
  }
  if (!array->WriteSideFile() || Body(s.Path(id), 1 + 20 + 4) != want) {
    state.SkipWithError("the padded file is not the run-length code of its values");
    return;
  }
  for (auto _ : state)
    if (!array->WriteSideFile()) state.SkipWithError("write failed");
  Finish(state, peak, side);
  state.SetLabel(ints ? "int" : "float");
}

void BM_MergeFragment(benchmark::State& state) {
  const int64_t side = state.range(1), mid = side / 2;
  const bool overPadded = state.range(0) != 0;
  Setting& s = Shared();
  const double peak = PeakMegabytes();
  std::unique_ptr<RescueArrayFloat> fresh;
  RescueArrayFloat* a = nullptr;
  if (overPadded) {
    a = &PaddedFloats(side);
  } else {
    fresh = s.Read<RescueArrayFloat>(ArrayRecord(300), side);
    a = fresh.get();
  }
  for (auto _ : state) {
    if (!overPadded) {
      state.PauseTiming();
      remove(s.Path(300).c_str());
      state.ResumeTiming();
    }
    auto* box = static_cast<RescueArrayFragmentFloat*>(a->NewFragment3D64(mid, 2, mid, 2, mid, 2));
    for (int e = 0; e < 8; ++e) box->Values[e] = 10.0f + static_cast<float>(e);
    a->Modified = 1;
    if (!a->FlushValues()) state.SkipWithError("merge failed");
  }
  auto* box = static_cast<RescueArrayFragmentFloat*>(a->GetFragment3D64(mid, 2, mid, 2, mid, 2));
  for (int e = 0; e < 8; ++e)
    if (box->Values[e] != 10.0f + static_cast<float>(e)) state.SkipWithError("the merged box did not read back");
  a->DeleteFragments();
  Finish(state, peak, side);
  state.SetLabel(overPadded ? "over the padded file" : "no old file");
}

void BM_ReadBox(benchmark::State& state) {
  // Away from the box the merges write.
  const int64_t side = state.range(0), at = side / 4;
  RescueArrayFloat& a = PaddedFloats(side);
  const double peak = PeakMegabytes();
  for (auto _ : state) {
    auto* box = static_cast<RescueArrayFragmentFloat*>(a.GetFragment3D64(at, 2, at, 2, at, 2));
    if (box->Values == nullptr || box->Values[7] != a.NullValue) state.SkipWithError("the box did not read");
    a.DeleteFragments();
  }
  Finish(state, peak, side);
}

void BM_PadTriplet(benchmark::State& state) {
  const int64_t side = state.range(0), nodes = side * side * side;
  Setting& s = Shared();
  const double peak = PeakMegabytes();
  auto t = s.Read<RescueTripletArray>("-999\n400\nEOD\n", side);
  Hold(&t->XValue, &t->XValueLength, {1.0f, 2.0f, 3.0f});
  t->Loaded = 1;
  // The version byte, the title and the save counter come before the X body.
  const size_t header = 1 + 19 + 4;
  const std::vector<unsigned char> x = PaddedBody<float>(nodes, {1, 2, 3}, t->MissingValue);
  std::vector<unsigned char> body;
  if (t->WriteSideFile()) body = Body(s.Path(400), header);
  if (body.size() < x.size() || !std::equal(x.begin(), x.end(), body.begin())) {
    state.SkipWithError("the padded coordinates are not the run-length code of their values");
    return;
  }
  for (auto _ : state)
    if (!t->WriteSideFile()) state.SkipWithError("write failed");
  Finish(state, peak, side);
}

void Sides(benchmark::internal::Benchmark* b) {
  b->ArgNames({"side"})->Unit(benchmark::kMillisecond);
  for (int64_t side : {10, 100, 1000}) b->Arg(side);
}

void KindsAndSides(benchmark::internal::Benchmark* b) {
  b->ArgNames({"kind", "side"})->Unit(benchmark::kMillisecond);
  b->ArgsProduct({{0, 1}, {10, 100, 1000}});
}

void OldFilesAndSides(benchmark::internal::Benchmark* b) {
  b->ArgNames({"old", "side"})->Unit(benchmark::kMillisecond);
  b->ArgsProduct({{0, 1}, {10, 100, 1000}});
}

}  // namespace

BENCHMARK(BM_PadArray)->Apply(KindsAndSides);
BENCHMARK(BM_MergeFragment)->Apply(OldFilesAndSides);
BENCHMARK(BM_ReadBox)->Apply(Sides);
BENCHMARK(BM_PadTriplet)->Apply(Sides);
