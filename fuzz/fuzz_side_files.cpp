// A main file and its side files (see SideFilePack.h), unpacked into the
// scratch directory: the grid, value-array and triplet records are read from
// the main file, relinked with their host (a stand-in, or a real model opened
// beside them), then the property and triplet files are loaded, coordinates
// computed from the grid's axes, fragments read and, when asked, merged and
// rewritten.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzHostModel.h"
#include "FuzzSupport.h"
#include "RescueArray.h"
#include "RescueContext.h"
#include "RescueGrid.h"
#include "RescueModel.h"
#include "RescueStream.h"
#include "RescueTripletArray.h"
#include "SideFilePack.h"
#include "SideFileTestHost.h"

namespace {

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
  if (!pack.Unpack(data, size)) return 0;
  RescueFuzzClearDir(RescueFuzzModelDir());
  const std::string main = RescueFuzzModelDir() + "/m.bin";
  const std::string* hostModel =
      pack.mode & SideFilePack::kModelHost ? &RescueFuzzHostModel(pack.mode, pack.version) : nullptr;
  if (hostModel != nullptr && hostModel->empty()) hostModel = nullptr;
  // With a host model the records stand in a file of their own, and the main file is the model's.
  const std::string records = hostModel ? RescueFuzzModelDir() + "/records" : main;
  RescueFuzzWriteFile(records, pack.main.data(), pack.main.size());
  if (hostModel)
    RescueFuzzWriteFile(main, reinterpret_cast<const uint8_t*>(hostModel->data()), hostModel->size());
  // The model wireframe file is fuzz_model's: here it would only make the
  // host model's open fail when it loads everything.
  pack.hasWireframe = false;
  pack.WriteFiles(main, false);

  RescueContext c;
  std::unique_ptr<RescueModel> model;
  if (hostModel) {
    c.DelayPropertyLoad = c.DelayGeometryLoad = pack.mode & SideFilePack::kLoadAll ? 0 : 1;
    RescueFuzzRun([&] { model.reset(RescueOpenModel(&c, main.c_str())); });
    if (!model) abort();  // the host model is sound: failing to open it is a fault
  }
  c.BinaryFlag = pack.mode & SideFilePack::kBinary ? 1 : 0;
  c.ReadFileVersion = c.FileVersion = pack.version;
  c.IntWidth = c.RunCountWidth = pack.mode & SideFilePack::kNarrow ? 4 : 8;
  c.IntSwap = c.RunCountSwap = pack.mode & SideFilePack::kUnswapped ? 0 : 1;
  SideFileTestHost host(&c, main);
  host.binary = c.BinaryFlag;
  host.readFileVersion = pack.version;
  host.runCountWidth = host.intWidth = c.IntWidth;
  host.runCountSwap = host.intSwap = c.IntSwap;
  bool rewrite = pack.mode & SideFilePack::kRewrite;

  FILE* f = fopen(records.c_str(), "rb");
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
  // A larger grid is read, but its side files are not loaded.
  if (grid && RescueFuzzGridIsSmall(grid.get())) {
    if (model) grid->Relink(model.get());
    if (array) {
      array->Grid = grid.get();
      RescueFuzzRun([&] {
        if (model) array->Relink(model.get());
        else array->RelinkWithHost(nullptr, &host);
      });
      ExerciseArray(array.get(), grid.get(), rewrite);
    }
    if (triplet) {
      triplet->Grid = grid.get();
      RescueFuzzRun([&] {
        if (model) triplet->Relink(model.get());
        else triplet->RelinkWithHost(nullptr, &host);
      });
      ExerciseTriplet(triplet.get(), rewrite);
    }
  }
  return 0;
}
