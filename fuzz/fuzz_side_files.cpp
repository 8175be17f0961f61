// A main file and its side files (see SideFilePack.h), unpacked into a
// temporary directory: the grid, value-array and triplet records are read
// from the main file, then the property and triplet files are loaded, fragments
// read and, when asked, merged and rewritten.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "SideFileTestHost.h"
#include "FuzzSupport.h"
#include "RescueArray.h"
#include "RescueContext.h"
#include "RescueGrid.h"
#include "RescueStream.h"
#include "RescueTripletArray.h"
#include "SideFilePack.h"

namespace {

// The harness stays within the fuzzer's memory limit: a grid whose nodes or
// axes pass this is read but its side files are not loaded.
constexpr int64_t kMaxNodes = 1 << 18;

bool GridIsSmall(const RescueGrid* grid) {
  if (grid->NodeCount(0) < 0 || grid->NodeCount(0) > kMaxNodes) return false;
  for (int a = 0; a < grid->AxisCount(); ++a)
    if (grid->Axis(a)->Count < 0 || grid->Axis(a)->Count > kMaxNodes) return false;
  return true;
}

void ExerciseArray(RescueArray* array, RescueGrid* grid, bool rewrite) {
  RescueFuzzRun([&] { array->LoadValues(); });
  RescueFuzzRun([&] { array->ComputeMinMax(nullptr, 2); });
  int64_t i0 = grid->AxisCount() > 0 ? grid->Axis(0)->LowBound : 0;
  int64_t j0 = grid->AxisCount() > 1 ? grid->Axis(1)->LowBound : 0;
  RescueFuzzRun([&] { array->GetFragment2D64(i0, 2, j0, 2); });
  if (rewrite) {
    array->Unload();
    RescueFuzzRun([&] { array->NewFragment3D64(i0 + 1, 1, j0, 1, 0, 1); });
    array->Modified = 1;
    RescueFuzzRun([&] { array->FlushValues(); });
    RescueFuzzRun([&] { array->ReverseValues(); });
  }
  array->DeleteFragments();
}

void ExerciseTriplet(RescueTripletArray* triplet, bool rewrite) {
  RescueFuzzRun([&] {
    triplet->RescueGetXValue();
    triplet->RescueGetYValueLength();
    triplet->RescueGetZValue();
  });
  if (rewrite) {
    RescueFuzzRun([&] { triplet->FlipValues2D(true, true); });
    RescueFuzzRun([&] { triplet->WriteSideFile(); });
    RescueFuzzRun([&] { triplet->Load(); });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SideFilePack pack;
  const std::string main = RescueFuzzUnpack(&pack, data, size, "side", "m.bin");
  if (main.empty()) return 0;

  RescueContext c;
  SideFileTestHost host(&c, main);
  pack.Apply(&c, &host);
  bool rewrite = pack.mode & SideFilePack::kRewrite;

  FILE* f = fopen(main.c_str(), "rb");
  if (!f) return 0;
  std::unique_ptr<RescueGrid> grid;
  std::unique_ptr<RescueArray> array;
  std::unique_ptr<RescueTripletArray> triplet;
  RescueFuzzRun([&] {
    grid.reset(new RescueGrid(&c, f));
    int64_t code = 0;
    RescueReadInt64(&c, f, &code);
    array.reset(RescueReadArray(&c, f, static_cast<int32_t>(code)));
    if (pack.mode & SideFilePack::kQuadruplet) triplet.reset(new RescueQuadrupletArray(&c, f));
    else triplet.reset(new RescueTripletArray(&c, f));
  });
  fclose(f);
  if (grid && GridIsSmall(grid.get())) {
    if (array) {
      array->Grid = grid.get();
      array->RelinkWithHost(nullptr, &host);
      ExerciseArray(array.get(), grid.get(), rewrite);
    }
    if (triplet) {
      triplet->Grid = grid.get();
      triplet->RelinkWithHost(nullptr, &host);
      ExerciseTriplet(triplet.get(), rewrite);
    }
  }
  return 0;
}
