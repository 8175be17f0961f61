// Damaged geometry input, under the sanitizers: every prefix of a side file
// and of an inline record, a cut read that leaves the file as it was through
// the next write, hostile counts, sizes and kinds, coded bodies of counts the
// grid does not bound, and refinements nested too deep.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ArrayTestKit.h"
#include "GeometryTestKit.h"
#include "ObjectTestKit.h"
#include "RecordTestKit.h"
#include "RescueGeometry.h"
#include "RescueGeometryMembers.h"
#include "RescueGeometryObject.h"
#include "RescueModel.h"
#include "RescueSideFile.h"

using namespace recordtest;
using geometrytest::FileBytes;
using geometrytest::GeometryFiles;
using geometrytest::GeometryOn;
using geometrytest::ModelWith;
using modelfile::Form;

namespace {

// The sample model's geometry file in the model's form, with the counter 4.
std::string SampleFile(const modelfile::Model& m) {
  return modelfile::WriteGeometryFile(m, {3, 4, SampleGeometryData(m.version), true});
}

}  // namespace

// Every prefix of the file fails the load cleanly; the cut file stays as it
// was through a write of the model that would rewrite loaded data.
TEST(GeometryDamage, EveryPrefixOfASideFileFailsTheLoadAndStaysThroughTheNextWrite) {
  for (Form form : {Form::Binary, Form::Text}) {
    GeometryFiles files;
    ASSERT_NE(files.Open(SampleModel(37, form), 1, 1, false), nullptr);
    WriteSampleSideFiles(files.dir, files.m);
    const std::string whole = SampleFile(files.m);
    RescueGeometry* g = files.Global(0);
    RescueContext* c = files.context();
    c->DelayGeometryLoad = 0;
    for (size_t n = 0; n < whole.size(); ++n) {
      SCOPED_TRACE("prefix of " + std::to_string(n) + " bytes");
      const std::string cut = whole.substr(0, n);
      files.WriteSide(130, cut);
      bool threw = false;
      int16_t loaded = 0;
      try {
        loaded = g->Load();
      } catch (const char* message) {
        threw = true;
        EXPECT_NE(std::string(message).find(" in " + files.Side(130)), std::string::npos) << message;
      }
      // The end marker is the only part a reader may do without.
      if (loaded) {
        EXPECT_GE(n, whole.size() - (form == Form::Binary ? 24 : 22));
        continue;
      }
      EXPECT_TRUE(threw || n < 21) << "a cut body read as whole";
      EXPECT_EQ(g->Loaded, 1);
      EXPECT_EQ(g->LoadFailed, 1);
      EXPECT_EQ(g->Pillars, nullptr);
      EXPECT_EQ(g->SurfaceCells->count, 0);
      Written(c, form == Form::Binary, 37, [&](FILE* f) { g->Write(f); });
      EXPECT_EQ(FileBytes(files.Side(130)), cut);
    }
  }
}

// An inline record cut anywhere is refused; whole, it reads.
TEST(GeometryDamage, EveryPrefixOfAnInlineRecordIsRefused) {
  for (int v : {4, 13}) {
    for (Form form : {Form::Binary, Form::Text}) {
      const std::string whole = modelfile::WriteGeometryDataRecord(SampleGeometryData(v), form, v, 1);
      for (size_t n = 0; n <= whole.size(); ++n) {
        SCOPED_TRACE(std::to_string(v) + ": prefix of " + std::to_string(n) + " bytes");
        RescueContext c;
        TempStream s(whole.substr(0, n));
        ReadAs as(&c, form == Form::Binary, v);
        const bool complete = n == whole.size();
        try {
          RescueGeometry g(&c, s.get());
          EXPECT_TRUE(complete);
          EXPECT_EQ(g.Loaded, 1);
        } catch (const char* message) {
          EXPECT_FALSE(complete) << message;
        }
      }
    }
  }
}

// Bodies that claim more than their bytes hold are refused before anything
// of that size is allocated, with the count named.
TEST(GeometryDamage, HostileCountsAndSizesAreRefusedNamingWhatWasWrong) {
  struct Case {
    const char* what;
    int64_t ni, nj, nk;  // the grid's, and the body's
    std::string (*body)();
    const char* message;
  };
  auto head = [](int64_t ni, int64_t nj, int64_t nk) {
    return F32(0) + I64(ni) + I64(nj) + I64(nk);
  };
  const Case cases[] = {
      {"positions", 3000000000LL, 3000000000LL, 1, nullptr, "geometry position count"},
      {"layers", 1, 1, 1LL << 40, []() { return I64(0); }, "geometry layer count"},
      {"overflowing positions", 1LL << 32, 1LL << 32, 1, nullptr, "geometry data of"},
      {"negative layers", 1, 1, -3, nullptr, "geometry data of"},
      {"surface cells", 1, 1, 1, []() { return I64(0) + I64(1000000); }, "surface cell count"},
      {"pillar points", 1, 1, 2, []() { return I64(5) + I64(1000000000); }, "pillar control point count"},
      {"pillar coefficients", 1, 1, 2, []() { return I64(5) + I64(0) + I64(1LL << 61); }, "pillar"},
      {"pillar z arrays", 1, 1, 2,
       []() { return I64(5) + I64(0) + I64(0) + I64(0) + I64(0) + I16(0) + I64(2) + I64(1LL << 50); },
       "pillar z-array count"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    modelfile::Geometry record = GeometryOn(130, 1, 1, 1);
    record.grid.axes[0].count = k.ni;
    record.grid.axes[1].count = k.nj;
    record.grid.axes[2].count = k.nk;
    GeometryFiles files;
    ASSERT_NE(files.Open(ModelWith(37, Form::Binary, {record}), 1, 1, false), nullptr);
    std::string body = std::string("\x03" "Rescue Geometry File") + I32(0) + head(k.ni, k.nj, k.nk);
    if (k.body != nullptr) body += k.body();
    files.WriteSide(130, body);
    try {
      files.Global(0)->Load();
      FAIL() << "no throw";
    } catch (const char* message) {
      EXPECT_NE(std::string(message).find(k.message), std::string::npos) << message;
    }
    EXPECT_EQ(files.Global(0)->LoadFailed, 1);
  }
}

// The counts after the columns, each raised far beyond the file in a binary
// geometry file that is whole otherwise: refused by name, nothing of that size made.
TEST(GeometryDamage, HostileCountsOfTheListsAndMembersAreRefusedNamingWhatWasWrong) {
  modelfile::Geometry record = GeometryOn(130, 1, 1, 1);
  modelfile::GeometryData& d = record.data;
  d.wellboreCells = {{7101, 3, {}}};
  d.surfaceToGrids = {{7201, 7202, {1}, {2}, {}}};
  modelfile::StairSteppedFault fault;
  fault.id = 7301;
  fault.ijSurfaceId = 7302;
  fault.pairs = {{}};
  d.faults = {fault};
  modelfile::ParametricMap map;
  map.n = 1;
  map.n1 = map.n4 = map.n5 = {7401};
  d.map = {map};
  const struct {
    const char* what;
    std::string at;  // the count, then what follows it
    const char* message;
  } cases[] = {
      {"wellbore cells", I64(1) + I64(7101), "wellbore cell count"},
      {"links", I64(1) + I64(7201), "surface-to-grid count"},
      {"link indexes", I64(7202) + I64(1), "surface-to-grid index count"},
      {"faults", I64(1) + I64(7301), "stair-stepped fault count"},
      {"cell pairs", I64(7302) + I64(1), "cell pair count"},
      {"map values", I64(1) + I64(7401), "parametric refinement map"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    GeometryFiles files;
    ASSERT_NE(files.Open(ModelWith(37, Form::Binary, {record}), 1, 1, false), nullptr);
    std::string bytes = modelfile::WriteGeometryFile(files.m, {3, 0, d, true});
    const size_t at = bytes.find(k.at);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(k.at, at + 1), std::string::npos);
    const bool countFirst = k.at.compare(0, 8, I64(1)) == 0;
    bytes.replace(countFirst ? at : at + 8, 8, I64(1LL << 40));
    files.WriteSide(130, bytes);
    try {
      files.Global(0)->Load();
      FAIL() << "no throw";
    } catch (const char* message) {
      EXPECT_NE(std::string(message).find(k.message), std::string::npos) << message;
    }
    EXPECT_EQ(files.Global(0)->LoadFailed, 1);
  }
  // The refinements of a record.
  record.lgrs = {GeometryOn(7501, 1, 1, 1)};
  std::string bytes = modelfile::WriteGeometryRecord(record, Form::Binary, 37);
  const size_t at = bytes.find(I64(1) + I64(7501));
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 8, I64(1LL << 40));
  RescueContext c;
  TempStream s(bytes);
  ReadAs as(&c, true, 37);
  try {
    RescueGeometry read(&c, s.get());
    FAIL() << "no throw";
  } catch (const char* message) {
    EXPECT_NE(std::string(message).find("refinement count"), std::string::npos) << message;
  }
}

// A kind outside 0 to 5 leaves the position empty.
TEST(GeometryDamage, AnUnknownColumnKindLeavesThePositionEmpty) {
  modelfile::Geometry g = GeometryOn(130, 1, 2, 1);
  g.data.columns[0].kind = 9;
  GeometryFiles files;
  ASSERT_NE(files.Open(ModelWith(37, Form::Binary, {g})), nullptr);
  ASSERT_EQ(files.Global(0)->Load(), 1);
  EXPECT_EQ(files.Global(0)->Pillars[0], nullptr);
  EXPECT_EQ(files.Global(0)->GeometryLevel, 0);
}

// The grid a side file is read onto must have its counts.
TEST(GeometryDamage, DataOfOtherCountsThanTheGridIsRefusedNamingTheFile) {
  modelfile::Geometry g = GeometryOn(130, 2, 2, 3);
  GeometryFiles files;
  ASSERT_NE(files.Open(ModelWith(37, Form::Binary, {g})), nullptr);
  files.WriteGeometryFile(130, {3, 0, GeometryOn(130, 2, 3, 3).data, true});
  try {
    files.Global(0)->Load();
    FAIL() << "no throw";
  } catch (const char* message) {
    EXPECT_EQ(std::string(message), "Geometry data of 2 x 3 x 3 nodes does not fit its grid of 2 x 2 x 3 nodes. in " +
                                        files.Side(130));
  }
  g.grid.axes.pop_back();
  GeometryFiles flat;
  ASSERT_NE(flat.Open(ModelWith(37, Form::Binary, {g}), 1, 1, false), nullptr);
  flat.WriteGeometryFile(130, {3, 0, GeometryOn(130, 2, 2, 3).data, true});
  try {
    flat.Global(0)->Load();
    FAIL() << "no throw";
  } catch (const char* message) {
    EXPECT_EQ(std::string(message), "Geometry data cannot be read onto a grid of 2 axes. in " + flat.Side(130));
  }
}

TEST(GeometryDamage, AWeightTableLongerThanItsBytesIsRefused) {
  modelfile::Geometry g = GeometryOn(130, 1, 1, 1);
  g.xWeights = {1, 2};
  std::string bytes = modelfile::WriteGeometryRecord(g, Form::Binary, 36);
  const std::string count = I64(2);
  const size_t at = bytes.rfind(count + "\xfd\x02");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 8, I64(1LL << 40));
  RescueContext c;
  TempStream s(bytes);
  ReadAs as(&c, true, 36);
  try {
    RescueGeometry read(&c, s.get());
    FAIL() << "no throw";
  } catch (const char* message) {
    EXPECT_NE(std::string(message).find("geometry weight table"), std::string::npos) << message;
  }
}

TEST(GeometryDamage, RefinementsNestedDeeperThanSixtyFourAreRefused) {
  for (int depth : {64, 65}) {
    modelfile::Geometry root = GeometryOn(1000, 1, 1, 1);
    modelfile::Geometry* at = &root;
    for (int d = 0; d < depth; ++d) {
      at->lgrs = {GeometryOn(1001 + d, 1, 1, 1)};
      at = &at->lgrs[0];
    }
    const std::string bytes = modelfile::WriteGeometryRecord(root, Form::Binary, 37);
    RescueContext c;
    TempStream s(bytes);
    ReadAs as(&c, true, 37);
    if (depth == 64) {
      RescueGeometry read(&c, s.get());
      const RescueGeometry* deepest = &read;
      for (int d = 0; d < depth; ++d) deepest = deepest->GetLGR(0);
      EXPECT_EQ(deepest->Id, 1000 + depth);
      continue;
    }
    try {
      RescueGeometry read(&c, s.get());
      FAIL() << "no throw";
    } catch (const char* message) {
      EXPECT_NE(std::string(message).find("geometry refinements nest deeper than 64 records"), std::string::npos)
          << message;
    }
  }
}

// ---- coded bodies whose counts the grid does not bound ------------------------------------------

namespace {

// The bodies whose value counts their own records give: a pillar's levels
// and its number of z arrays, a coordinate line's inner levels, a radial
// grid's vertexes and its K arrays (of a grid without vertexes, whose layers
// nothing else bounds), and a refinement's weight tables in the main file.
enum class CodedBody { PillarLevels, PillarArrays, InnerLevels, RadialVertexes, RadialLayers, Weights };

struct CodedCase {
  const char* name;
  CodedBody body;
  int64_t count;        // the values the record claims (for PillarArrays the arrays, of one level each)
  int64_t given;        // the values the body's run gives; the file ends after it when fewer than claimed
  int64_t limit;        // of the values an array may hold; 0 none
  const char* message;  // what the read throws, "" when the values are held
};

// Values that mark each body in the test writer's bytes.
constexpr float kMarkX = 1234.5f, kMarkY = 2345.5f, kMarkZ = 3456.5f;

std::string One(float value) { return "\x01" + wirebytes::F(value); }

std::string Repeated(const std::string& text, int64_t n) {
  std::string all;
  for (int64_t i = 0; i < n; ++i) all += text;
  return all;
}

modelfile::Geometry CodedGeometry(CodedBody body) {
  modelfile::Geometry g = GeometryOn(130, 1, 1, 1);
  modelfile::Column& column = g.data.columns[0];
  modelfile::RadialGrid radial;
  radial.maxJ = 1;
  radial.jFlag = 1;
  radial.x = {kMarkX};
  radial.y = {kMarkY};
  radial.z = {kMarkZ};
  switch (body) {
    case CodedBody::PillarLevels:
    case CodedBody::PillarArrays:
      column.kind = 5;
      column.levelCount = 1;
      column.zArrays = {{kMarkX}};
      break;
    case CodedBody::InnerLevels:
      column.kind = 2;
      column.innerZ = {kMarkX};
      break;
    case CodedBody::RadialVertexes:
    case CodedBody::RadialLayers:
      g.data.radial = {radial};
      break;
    case CodedBody::Weights:
      g.xWeights = {kMarkX};
      break;
  }
  return g;
}

// The writer's bytes with the case's body in place of the marked one; a
// body short of its count ends the file after its run.
std::string Forged(const CodedCase& k, std::string bytes) {
  const std::string run = "\xff" + I64(k.given) + (k.body == CodedBody::Weights ? wirebytes::D(1) : wirebytes::F(1));
  const std::string radial = I64(0) + I64(1) + I64(0) + I16(1) + One(kMarkX) + One(kMarkY) + One(kMarkZ) + I64(0);
  std::string own, head, rest;
  switch (k.body) {
    case CodedBody::PillarLevels:
      own = I64(1) + I64(1) + One(kMarkX);
      head = I64(k.count) + I64(1);
      break;
    case CodedBody::PillarArrays:
      own = I64(1) + I64(1) + One(kMarkX);
      head = I64(1) + I64(k.count) + Repeated(One(1), k.count);
      break;
    case CodedBody::InnerLevels:
      own = I64(1) + One(kMarkX);
      head = I64(k.count);
      break;
    case CodedBody::RadialVertexes:  // MaxI + 1 vertexes of one layer and one J
      own = radial;
      head = I64(0) + I64(1) + I64(k.count - 1) + I16(1);
      rest = run + run + I64(0);
      break;
    case CodedBody::RadialLayers:  // no J, so no vertexes
      own = radial;
      head = I64(k.count - 1) + I64(0) + I64(0) + I16(1) + I64(1);
      rest = run + run + run;
      break;
    case CodedBody::Weights:
      own = I64(1) + "\x01" + wirebytes::D(kMarkX);
      head = I64(k.count);
      break;
  }
  if (k.body == CodedBody::PillarArrays) rest = head, head.clear();
  else head += run;
  const size_t at = bytes.find(own);
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(bytes.find(own, at + 1), std::string::npos);
  if (at == std::string::npos) return bytes;
  bytes.replace(at, own.size(), head + rest);
  return k.body != CodedBody::PillarArrays && k.given < k.count ? bytes.substr(0, at + head.size()) : bytes;
}

// The count of values the body holds, and its last value.
int64_t Held(CodedBody body, const RescueGeometry* g, float* last) {
  const auto* pillar = dynamic_cast<const RescuePillar*>(g->Pillars != nullptr ? g->Pillars[0] : nullptr);
  const auto* line = dynamic_cast<const RescueCoordinateLine*>(g->Pillars != nullptr ? g->Pillars[0] : nullptr);
  const RescueRadialGrid* radial = g->RadialGrid;
  int64_t n = 0;
  switch (body) {
    case CodedBody::PillarLevels:
      if (pillar == nullptr) return -1;
      n = pillar->LevelCount;
      *last = pillar->ZArrays[0][n - 1];
      return n;
    case CodedBody::PillarArrays:
      if (pillar == nullptr) return -1;
      n = pillar->ZArrayCount;
      *last = pillar->ZArrays[n - 1][0];
      return n;
    case CodedBody::InnerLevels:
      if (line == nullptr) return -1;
      n = line->InnerCount;
      *last = line->InnerZ[n - 1];
      return n;
    case CodedBody::RadialVertexes:
      if (radial == nullptr) return -1;
      n = radial->VertexCount;
      *last = radial->VertexZ[n - 1];
      return n;
    case CodedBody::RadialLayers:
      if (radial == nullptr || radial->KArray4 == nullptr) return -1;
      n = radial->MaxK + 1;
      *last = radial->KArray4[n - 1];
      return n;
    case CodedBody::Weights:
      n = g->XWeightLength;
      *last = static_cast<float>(g->XWeight[n - 1]);
      return n;
  }
  return -1;
}

void PrintTo(const CodedCase& k, std::ostream* out) { *out << k.name; }

class CodedBodies : public testing::TestWithParam<CodedCase> {};

}  // namespace

// A coded body holds as many values as its groups give, whatever the bytes
// could hold plainly; one whose groups are not all there is refused before
// anything is allocated, and every array it fills is held to the value limit.
TEST_P(CodedBodies, HoldWhatTheirGroupsGiveAndAShortOneAllocatesNothing) {
  const CodedCase& k = GetParam();
  const modelfile::Geometry g = CodedGeometry(k.body);
  RescueContext c;
  GeometryFiles files;
  std::unique_ptr<RescueGeometry> record;
  const RescueGeometry* read = nullptr;
  std::string thrown;
  if (k.body == CodedBody::Weights) {
    TempStream s(Forged(k, modelfile::WriteGeometryRecord(g, Form::Binary, 37)));
    ReadAs as(&c, true, 37);
    thrown = ThrownText([&] {
      ValueLimit limit(k.limit);
      record.reset(new RescueGeometry(&c, s.get()));
    });
    read = record.get();
  } else {
    ASSERT_NE(files.Open(ModelWith(37, Form::Binary, {g}), 1, 1, false), nullptr);
    files.WriteSide(130, Forged(k, modelfile::WriteGeometryFile(files.m, {3, 0, g.data, true})));
    RescueGeometry* geometry = files.Global(0);
    thrown = ThrownText([&] {
      ValueLimit limit(k.limit);
      geometry->Load();
    });
    read = geometry;
  }
  if (*k.message != '\0') {
    EXPECT_NE(thrown.find(k.message), std::string::npos) << thrown;
    return;
  }
  ASSERT_EQ(thrown, "");
  float last = 0;
  EXPECT_EQ(Held(k.body, read, &last), k.count);
  EXPECT_EQ(last, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Geometry, CodedBodies,
    testing::Values(
        CodedCase{"PillarLevels", CodedBody::PillarLevels, 100000, 100000, 0, ""},
        CodedCase{"PillarLevelsShortOfAHugeCount", CodedBody::PillarLevels, 1000000000, 100000, 1000,
                  "its 1000000000 values are not all in the file"},
        CodedCase{"PillarLevelsPastTheLimit", CodedBody::PillarLevels, 100000, 100000, 1000,
                  "Out of memory for 100000 column values."},
        CodedCase{"PillarArrays", CodedBody::PillarArrays, 2000, 1, 0, ""},
        CodedCase{"PillarArraysPastTheLimit", CodedBody::PillarArrays, 2000, 1, 1000,
                  "Out of memory for 2000 pillar z arrays."},
        CodedCase{"InnerLevels", CodedBody::InnerLevels, 100000, 100000, 0, ""},
        CodedCase{"InnerLevelsShortOfAHugeCount", CodedBody::InnerLevels, 1000000000, 100000, 1000,
                  "its 1000000000 values are not all in the file"},
        CodedCase{"InnerLevelsPastTheLimit", CodedBody::InnerLevels, 100000, 100000, 1000,
                  "Out of memory for 100000 column values."},
        CodedCase{"RadialVertexes", CodedBody::RadialVertexes, 100000, 100000, 0, ""},
        CodedCase{"RadialVertexesShortOfAHugeCount", CodedBody::RadialVertexes, 1000000000, 100000, 1000,
                  "its 1000000000 values are not all in the file"},
        CodedCase{"RadialVertexesPastTheLimit", CodedBody::RadialVertexes, 100000, 100000, 1000,
                  "Out of memory for 100000 geometry member values."},
        CodedCase{"RadialLayers", CodedBody::RadialLayers, 100000, 100000, 0, ""},
        CodedCase{"RadialLayersShortOfAHugeCount", CodedBody::RadialLayers, 1000000000, 100000, 1000,
                  "its 1000000000 values are not all in the file"},
        CodedCase{"RadialLayersPastTheLimit", CodedBody::RadialLayers, 100000, 100000, 1000,
                  "Out of memory for 100000 geometry member values."},
        // No vertexes do not let the layers pass what an int counts.
        CodedCase{"RadialLayersPastAnInt", CodedBody::RadialLayers, 2147483649LL, 2147483649LL, 1000,
                  "Model is too large to be read in 32 bit mode."},
        CodedCase{"Weights", CodedBody::Weights, 100000, 100000, 0, ""},
        CodedCase{"WeightsShortOfAHugeCount", CodedBody::Weights, 1000000000, 100000, 1000,
                  "its 1000000000 values are not all in the file"},
        CodedCase{"WeightsPastTheLimit", CodedBody::Weights, 100000, 100000, 1000,
                  "Out of memory for 100000 weights."}),
    [](const testing::TestParamInfo<CodedCase>& info) { return std::string(info.param.name); });
