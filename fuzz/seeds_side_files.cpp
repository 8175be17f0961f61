// Seeds for fuzz_side_files: a grid, a value array of each kind and a triplet
// (or quadruplet) array written by the library at several versions in both
// forms, with the property and triplet files their writers made; some hosted
// by a real model, their grid's regular axes tied to its coordinate system so
// that the coordinates a triplet does not store are computed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SideFileTestHost.h"
#include "FuzzHostModel.h"
#include "FuzzSeeds.h"
#include "RescueArray.h"
#include "RescueContext.h"
#include "RescueGrid.h"
#include "RescueModel.h"
#include "RescueStream.h"
#include "RescueTripletArray.h"
#include "SideFilePack.h"

namespace {

// Reads a record from text lines with a scratch context (the records have only reading constructors).
template <typename T>
T* FromText(const std::string& text) {
  // This is a throwaway context that reads as version 37. The text goes through a temporary file
  // that is rewound to its start, because the constructors read from a FILE*.
  RescueContext c;
  c.ReadFileVersion = 37;
  FILE* f = tmpfile();
  fputs(text.c_str(), f);
  rewind(f);
  // The object is allocated with new and returned raw. Callers take ownership, here through
  // unique_ptr.
  T* object = new T(&c, f);
  fclose(f);
  return object;
}

RescueArray* MakeArray(int32_t code, int64_t id) {
  // All kinds share these six head lines, with the id on the fifth. After it, int and float add
  // one line, byte, short and 2D vector add two, and 3D vector adds three.
  std::string head = "porosity\nPORO\nfrac\n1\n" + std::to_string(id) + "\nEOD\n";
  switch (code) {
    case R_ARRAY_INT: return FromText<RescueArrayInt>(head + "-1\n");
    case R_ARRAY_BYTE: return FromText<RescueArrayByte>(head + "255\n4\n");
    case R_ARRAY_SHORT: return FromText<RescueArrayShort>(head + "9\n4\n");
    case R_ARRAY_2D_VECTOR: return FromText<RescueArray2dVector>(head + "0\n0\n");
    case R_ARRAY_3D_VECTOR: return FromText<RescueArray3dVector>(head + "0\n0\n0\n");
    // The default covers R_ARRAY_FLOAT and any code not listed above.
    default: return FromText<RescueArrayFloat>(head + "-999\n");
  }
}

// Values with runs and literals, for every kind.
void FillArray(RescueArray* array, int64_t n) {
  // The element type T comes from the Values pointer. The loop mallocs n elements, fills each one
  // from make, and records n as ValueLength.
  auto fill = [&](auto* typed, auto make) {
    using T = std::remove_pointer_t<decltype(typed->Values)>;
    typed->Values = static_cast<T*>(malloc(static_cast<size_t>(n) * sizeof(T)));
    for (int64_t e = 0; e < n; ++e) typed->Values[e] = make(e);
    typed->ValueLength = n;
  };
  // The first five elements are 1, and after that the value is e % 3. So e = 5, 6, 7, 8 give 2, 0,
  // 1, 2: a run of five followed by literals.
  auto value = [](int64_t e) { return static_cast<float>(e < 5 ? 1 : e % 3); };
  switch (array->isA) {
    case R_ARRAY_INT: fill(static_cast<RescueArrayInt*>(array), [&](int64_t e) { return int32_t(value(e)); }); break;
    case R_ARRAY_BYTE: fill(static_cast<RescueArrayByte*>(array), [&](int64_t e) { return uint8_t(value(e)); }); break;
    case R_ARRAY_SHORT: fill(static_cast<RescueArrayShort*>(array), [&](int64_t e) { return uint16_t(value(e)); }); break;
    case R_ARRAY_2D_VECTOR:
      // Only the first component varies. The second stays 2, and in the 3D case the third stays 3.
      fill(static_cast<RescueArray2dVector*>(array), [&](int64_t e) { return RescueFloatPair{value(e), 2}; });
      break;
    case R_ARRAY_3D_VECTOR:
      fill(static_cast<RescueArray3dVector*>(array), [&](int64_t e) { return RescueFloatTriple{value(e), 2, 3}; });
      break;
    default: fill(static_cast<RescueArrayFloat*>(array), value); break;
  }
}

// Fills the coordinates from `first` on (0 X, 1 Y, 2 Z); the others stay unstored.
void FillTriplet(RescueTripletArray* triplet, int64_t n, int first) {
  // These pointer tables index X, Y and Z by b, so one loop fills whichever coordinates start at
  // `first`. With first = 2 only Z is filled. X and Y take the element index, and Z is always 100.
  float** buffers[3] = {&triplet->XValue, &triplet->YValue, &triplet->ZValue};
  int64_t* lengths[3] = {&triplet->XValueLength, &triplet->YValueLength, &triplet->ZValueLength};
  for (int b = first; b < 3; ++b) {
    *buffers[b] = static_cast<float*>(malloc(static_cast<size_t>(n) * sizeof(float)));
    for (int64_t e = 0; e < n; ++e) (*buffers[b])[e] = b == 2 ? 100.0f : static_cast<float>(e);
    *lengths[b] = n;
  }
  // The triplet is marked loaded with a 1-by-2 cell layout. calloc zeroes the two-slot block
  // table, and only slot 0 gets a block, so slot 1 stays null.
  triplet->Loaded = 1;
  triplet->CellRows = 1;
  triplet->CellColumns = 2;
  triplet->CellBlocks = static_cast<RescueTripletCellBlock**>(calloc(2, sizeof(void*)));
  triplet->CellBlocks[0] = new RescueTripletCellBlock();
  // Only a quadruplet gets measured-depth values, at 10 times the index, so e = 3 gives 30.
  if (auto* quad = dynamic_cast<RescueQuadrupletArray*>(triplet)) {
    quad->MDValue = static_cast<float*>(malloc(static_cast<size_t>(n) * sizeof(float)));
    for (int64_t e = 0; e < n; ++e) quad->MDValue[e] = 10.0f * static_cast<float>(e);
    quad->MDValueLength = n;
  }
}

// Builds one side-file seed. It writes a grid, a type code, a value array (id 11) and a triplet
// (id 12) to a scratch main file, then packs that file with whatever .11 and .12 files the writers
// left. It returns an empty vector when the host model does not open or the main file cannot be
// created.
std::vector<uint8_t> MakeSeed(const std::string& dir, uint8_t mode, int version, int32_t code) {
  RescueContext c;
  std::string main = dir + "/m.bin";
  std::unique_ptr<RescueModel> model;
  // The host model's bytes are written to the scratch path and opened with loading delayed. The
  // file is then deleted so the same path can hold the seed's main file.
  if (mode & SideFilePack::kModelHost) {
    const std::string& bytes = RescueFuzzHostModel(mode, version);
    RescueFuzzWriteFile(main, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    c.DelayPropertyLoad = c.DelayGeometryLoad = 1;
    model.reset(RescueOpenModel(&c, main.c_str()));
    unlink(main.c_str());
    if (!model) return {};
  }
  // These settings are made after the open, so they govern the writes that follow.
  c.BinaryFlag = mode & SideFilePack::kBinary ? 1 : 0;
  c.FileVersion = c.ReadFileVersion = version;
  c.IntWidth = c.RunCountWidth = mode & SideFilePack::kNarrow ? 4 : 8;
  c.IntSwap = c.RunCountSwap = mode & SideFilePack::kUnswapped ? 0 : 1;
  // Loading is no longer delayed for the arrays linked after this point.
  c.DelayPropertyLoad = c.DelayGeometryLoad = 0;
  c.KeepBackups = 0;
  // Without a model, the test host stands in for one and mirrors the context's form, version,
  // widths and swapping.
  SideFileTestHost host(&c, main);
  host.binary = c.BinaryFlag;
  host.readFileVersion = version;
  host.runCountWidth = host.intWidth = c.IntWidth;
  host.runCountSwap = host.intSwap = c.IntSwap;

  RescueGrid grid(&c, 1, 1, 4, 2, 3, 0, 2);
  grid.Id = 3;
  if (model) {
    // Regular I and J axes along the model's X and Y.
    for (int a = 0; a < 2; ++a) {
      grid.Axis(a)->CoordinateSystemAxisId = kRescueFuzzHostAxisIds[a];
      // For a = 0 the origin is 100, and for a = 1 it is 200. Both axes step by 2.5.
      grid.Axis(a)->Origin = 100.0f * static_cast<float>(a + 1);
      grid.Axis(a)->Step = 2.5f;
    }
    grid.Relink(model.get());
  }
  // Id 11 here and the triplet's id 12, from the second line of its text, match the side-file
  // suffixes collected below.
  std::unique_ptr<RescueArray> array(MakeArray(code, 11));
  array->Grid = &grid;
  if (model) array->Relink(model.get());
  else array->RelinkWithHost(nullptr, &host);
  // The value count follows the array's cell-centred flag, while the triplet below always uses
  // NodeCount(0).
  FillArray(array.get(), grid.NodeCount(array->CellCentered));
  std::unique_ptr<RescueTripletArray> triplet(
      mode & SideFilePack::kQuadruplet ? FromText<RescueQuadrupletArray>("-999\n12\nEOD\n")
                                       : FromText<RescueTripletArray>("-999\n12\nEOD\n"));
  triplet->Grid = &grid;
  if (model) triplet->Relink(model.get());
  else triplet->RelinkWithHost(nullptr, &host);
  // A hosted triplet stores Z only: X and Y come from the grid's axes.
  FillTriplet(triplet.get(), grid.NodeCount(0), model ? 2 : 0);

  // The order of writes here is grid, type code, value array, then triplet.
  FILE* f = fopen(main.c_str(), "wb");
  if (!f) return {};
  grid.Write(&c, f);
  RescueWriteInt64(&c, f, code);
  array->Write(f);
  triplet->Write(f);
  fclose(f);

  SideFilePack pack;
  pack.mode = mode;
  pack.version = version;
  pack.main = RescueReadSeedSource(main);
  // A side file is packed only if it exists, and each candidate is unlinked either way so the next
  // seed starts with a clean scratch directory.
  for (int64_t id : {11, 12}) {
    std::string path = main + "." + std::to_string(id);
    if (access(path.c_str(), F_OK) == 0) pack.sideFiles.emplace_back(id, RescueReadSeedSource(path));
    unlink(path.c_str());
  }
  unlink(main.c_str());
  return pack.Pack();
}

int WriteSideFileSeeds(const std::string& targetDir) {
  const std::string scratch = RescueFuzzScratchDir();
  const int32_t codes[] = {R_ARRAY_FLOAT, R_ARRAY_INT, R_ARRAY_BYTE, R_ARRAY_SHORT, R_ARRAY_2D_VECTOR, R_ARRAY_3D_VECTOR};
  int written = 0, n = 0;
  // A failing seed prints its thrown message and is skipped, and so is an empty result, so one bad
  // combination does not stop the rest.
  auto write = [&](uint8_t mode, int version, int32_t code) {
    try {
      std::vector<uint8_t> seed = MakeSeed(scratch, mode, version, code);
      if (!seed.empty())
        written += RescueWriteSeedFile(
            targetDir, "v" + std::to_string(version) + "-mode" + std::to_string(mode) + "-code" + std::to_string(code),
            seed);
    } catch (const char* message) {
      fprintf(stderr, "side-file seed not written: %s\n", message);
    }
  };
  // This loop makes 3 versions × 3 forms × 6 codes = 54 seeds. Odd n adds the quadruplet, n % 3 ==
  // 0 adds the rewrite, and n % 5 == 4 adds unswapped. So n = 0 is rewrite only, n = 3 is
  // quadruplet plus rewrite, and n = 4 is unswapped.
  for (int version : {37, 20, 11}) {
    for (uint8_t form : {uint8_t(0), SideFilePack::kBinary, uint8_t(SideFilePack::kBinary | SideFilePack::kNarrow)}) {
      for (int32_t code : codes) {
        // Alternate the quadruplet and the rewrite so that each shows up in every form.
        uint8_t mode = form | (n % 2 ? SideFilePack::kQuadruplet : 0) | (n % 3 == 0 ? SideFilePack::kRewrite : 0);
        if (n % 5 == 4) mode |= SideFilePack::kUnswapped;
        ++n;
        write(mode, version, code);
      }
    }
  }
  // Hosted by a model, in every form and width, some loading everything at relink.
  for (int version : {37, 20}) {
    // This loop makes 2 versions × 5 forms × 2 codes = 20 seeds, with n carrying on from 54. For
    // example, n = 57 is odd, divisible by 3 and 1 mod 4, so it gets the quadruplet, the rewrite
    // and load-all.
    for (uint8_t form : {uint8_t(0), SideFilePack::kBinary, uint8_t(SideFilePack::kBinary | SideFilePack::kNarrow),
                         uint8_t(SideFilePack::kBinary | SideFilePack::kUnswapped),
                         uint8_t(SideFilePack::kBinary | SideFilePack::kNarrow | SideFilePack::kUnswapped)}) {
      for (int32_t code : {R_ARRAY_FLOAT, R_ARRAY_INT}) {
        uint8_t mode = form | SideFilePack::kModelHost | (n % 2 ? SideFilePack::kQuadruplet : 0) |
                       (n % 3 == 0 ? SideFilePack::kRewrite : 0) | (n % 4 == 1 ? SideFilePack::kLoadAll : 0);
        ++n;
        write(mode, version, code);
      }
    }
  }
  // The shared scratch directory is cleared only once, after every seed has been made.
  RescueFuzzClearDir(scratch);
  return written;
}

// Registers this generator under the harness name, as the other seed files do.
RescueSeedRegistration registration("fuzz_side_files", WriteSideFileSeeds);

}  // namespace
