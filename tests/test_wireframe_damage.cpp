// Damaged line work: every prefix of a wireframe side file and of a model
// wireframe file, and counts and lengths no file of that size can hold. Each
// fails with a message (or reads what is there) and leaves nothing half made.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ObjectTestKit.h"
#include "RescueContext.h"
#include "RescuePolyLine.h"
#include "RescueTrim.h"
#include "RescueWireframe.h"
#include "RescueWireframeSet.h"
#include "RecordTestKit.h"
#include "TestFiles.h"
#include "WireframeTestKit.h"

using modelfile::Form;
using namespace wirebytes;

namespace {

// The sample line work with an attachment of every kind.
WireframeModelFiles DamageFiles(int version, Form form) {
  WireframeModelFiles files = SampleWireframeFiles(version, form, version);
  modelfile::PolyLineNode& node = files.sideFiles[900].polyLines[0].nodes[0];
  node.uvs = {{1, 2, 61, {}}};
  node.bugs = {{3, 4, 29, {}}};
  node.uvts = {{5, 6, 7, 8, {}}};
  return files;
}

TEST(WireframeDamage, EveryPrefixOfASideFileFailsCleanlyOrLoads) {
  for (Form form : {Form::Binary, Form::Text}) {
    SCOPED_TRACE(form == Form::Binary ? "binary" : "text");
    WireframeModelFiles files = DamageFiles(37, form);
    LoadedWireframeModel l(files);
    ASSERT_NE(l.wireframe, nullptr);
    modelfile::WireframeSideFile side = files.sideFiles[900];
    side.endMarker = false;
    const std::string whole = modelfile::WriteWireframeSideFile(side);
    for (size_t n = 0; n <= whole.size(); ++n) {
      l.WriteSideFile(900, whole.substr(0, n));
      int16_t loaded = 0;
      const std::string thrown = ThrownText([&] { loaded = l.wireframe->Load(); });
      if (n == whole.size()) {
        ASSERT_EQ(thrown, "");
        ASSERT_EQ(loaded, 1);
        EXPECT_EQ(l.wireframe->PolyLineCount(), 2);
        continue;
      }
      // A cut file never loads, and nothing half read is kept.
      ASSERT_EQ(loaded, 0) << n;
      ASSERT_EQ(l.wireframe->Loaded, 0) << n;
      ASSERT_EQ(l.wireframe->PolyLines->count + l.wireframe->TrimVertexes->count + l.wireframe->EdgeSets->count +
                    l.wireframe->TrimLoops->count,
                0)
          << n;
      ASSERT_EQ(l.wireframe->PolyLineCount(), 2);  // the record's counts
    }
  }
}

TEST(WireframeDamage, EveryPrefixOfAModelWireframeFileFailsCleanlyOrReads) {
  struct Case {
    int version;
    Form form;
  };
  for (const Case& k : {Case{37, Form::Binary}, Case{37, Form::Text}, Case{27, Form::Binary}, Case{29, Form::Text}}) {
    SCOPED_TRACE(k.version);
    WireframeModelFiles files = DamageFiles(k.version, k.form);
    modelfile::FaultIntersectionPart part;
    part.id = 65;
    part.hasStub = true;
    part.stub = {900, 301};
    part.trimLoopId = 401;
    AddSampleGeobodyLineWork(files);
    files.wireframeFile.faultIntersections.push_back(part);
    if (k.version < 28) {
      files.wireframeFile.legacyPolyLines = files.sideFiles[900].polyLines;
      files.wireframeFile.legacyTrimVertexes = files.sideFiles[900].trimVertexes;
    }
    LoadedWireframeModel l(files);
    ASSERT_NE(l.model, nullptr);
    const std::string path = std::string(l.model->MainPath) + ".wireframe";
    const std::string whole = modelfile::WriteModelWireframeFile(files.wireframeFile);
    for (size_t n = 0; n < whole.size(); ++n) {
      modelfile::WriteBytes(whole.substr(0, n), path);
      int16_t read = 0;
      const std::string thrown = ThrownText([&] { read = l.model->LoadWireframes(); });
      ASSERT_TRUE(read == 0 || !thrown.empty() || (k.form == Form::Text && n + 1 == whole.size())) << n;
      // What a failed read left stays consistent: an unload and a reread work.
      l.model->UnloadWireframes();
      ASSERT_EQ(l.model->Wireframes->Count, 0);
    }
    modelfile::WriteBytes(whole, path);
    ASSERT_EQ(l.model->LoadWireframes(), 1);
    // Before 28 the sample's three surfaces and its geobody take their edge sets into wireframes of their own;
    // at 29 the intersection copies the loop its entry names into a wireframe of its first section.
    EXPECT_EQ(l.model->Wireframes->Count, k.version < 28 ? 4 : k.version < 30 ? 2 : 1);
  }
}

// A count far beyond what the rest of the file holds is refused before it
// drives an allocation; a negative one is an empty list.
TEST(WireframeDamage, HostileCountsAndLengthsAreRefusedByTheBytesLeft) {
  const int64_t huge = int64_t(1) << 60;
  const std::string node = D(0) + D(0) + D(0);
  struct Case {
    const char* name;
    std::string body;  // after the save counter
    const char* refused;  // the message's text; null when the file loads
  };
  const Case cases[] = {
      {"poly lines", I(huge), "Damaged file"},
      {"negative poly lines", I(-5) + I(0) + I(0) + I(0) + Eod(), nullptr},
      {"nodes", I(1) + I(1) + I(0) + I(0) + I(0) + I(0) + Eod() + I(huge), "Damaged file"},
      // Room for 40 bytes, not for 40 nodes: refused before the first node is read.
      {"nodes past their least size", I(1) + I(1) + I(0) + I(0) + I(0) + I(0) + Eod() + I(40) + std::string(100, '\0'),
       "the poly line node count of 40 needs more than the 100 bytes left"},
      {"UV attachments", I(1) + I(1) + I(0) + I(0) + I(0) + I(0) + Eod() + I(1) + I(27) + node + I(huge),
       "Damaged file"},
      {"BUG attachments", I(1) + I(1) + I(0) + I(0) + I(0) + I(0) + Eod() + I(1) + I(27) + node + I(0) + I(huge),
       "Damaged file"},
      {"UVT attachments", I(1) + I(1) + I(0) + I(0) + I(0) + I(0) + Eod() + I(1) + I(27) + node + I(0) + I(0) + I(huge),
       "Damaged file"},
      {"trim vertexes", I(0) + I(huge), "Damaged file"},
      {"poly line stubs", I(0) + I(1) + node + I(0) + I(0) + I(0) + Eod() + I(1) + I(huge), "Damaged file"},
      {"edge sets", I(0) + I(0) + I(huge), "Damaged file"},
      {"boundary loops", I(0) + I(0) + I(1) + I(1) + I(0) + I(0) + I(huge), "Damaged file"},
      {"loop class", I(0) + I(0) + I(0) + I(1) + I(1) + I(huge), "Damaged file"},
      {"trim edges", I(0) + I(0) + I(0) + I(1) + I(1) + I(0) + I(0) + I(0) + I(huge), "Damaged file"},
      {"trim loops", I(0) + I(0) + I(0) + I(huge), "Damaged file"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LoadedWireframeModel l(SampleWireframeFiles());
    ASSERT_NE(l.wireframe, nullptr);
    l.WriteSideFile(900, std::string("\x25Rescue Wireframe File", 22) + I(0) + k.body);
    const std::string thrown = ThrownText([&] { l.wireframe->Load(); });
    if (k.refused != nullptr) {
      EXPECT_NE(thrown.find(k.refused), std::string::npos) << thrown;
      EXPECT_EQ(l.wireframe->Loaded, 0);
    } else {
      EXPECT_EQ(thrown, "");
    }
  }
}

TEST(WireframeDamage, HostileCountsOfTheModelWireframeFileAndOldMainFiles) {
  const int64_t huge = int64_t(1) << 60;
  // The sample's surfaces' parts without stubs: the horizon surface's, the
  // section's with its property's, the reference surface's (its geobody has no volume).
  const std::string horizonPart = I(0) + Eod();
  const std::string parts = horizonPart + I(0) + I(0) + Eod() + Eod() + I(0) + Eod();
  const std::string bodies[] = {I(huge), I(0) + horizonPart + I(0) + I(huge), I(0) + parts + I(huge)};
  for (const std::string& body : bodies) {
    LoadedWireframeModel l(SampleWireframeFiles());
    ASSERT_NE(l.model, nullptr);
    modelfile::WriteBytes(std::string("\x25Rescue Wireframe File", 22) + I4(0) + body,
                          std::string(l.model->MainPath) + ".wireframe");
    const std::string thrown = ThrownText([&] { l.model->LoadWireframes(); });
    EXPECT_NE(thrown.find("Damaged file"), std::string::npos) << thrown;
  }
  for (bool polyLines : {true, false}) {
    modelfile::Model m = SampleModel(13, Form::Binary);
    (polyLines ? m.counts.legacyPolyLines : m.counts.legacyTrimVertexes) = INT32_MAX;  // 4-byte integers
    TempDir dir;
    auto opened = WriteAndOpen(dir, m);
    EXPECT_TRUE(opened->threw);
    EXPECT_NE(opened->thrown.find("Damaged file"), std::string::npos) << opened->thrown;
  }
}

// Line work is walked by loops, never by recursion over its connections: a
// chain of poly lines far longer than a stack could follow loads, and every
// end resolves.
TEST(WireframeDamage, ALongChainOfConnectedPolyLinesLoadsAndResolvesWithoutRecursion) {
  const int64_t n = 30000;
  WireframeModelFiles files = SampleWireframeFiles();
  modelfile::WireframeSideFile& side = files.sideFiles[900];
  side = modelfile::WireframeSideFile{};
  side.form = files.model.form;
  side.ints = modelfile::StoredIntEncoding(files.model.trailer);
  for (int64_t i = 0; i < n; ++i) {
    modelfile::PolyLine line;
    line.id = 1 + i;
    line.start = {900, 100001 + i};
    line.end = {900, 100002 + i};
    side.polyLines.push_back(line);
    modelfile::TrimVertex vertex;
    vertex.id = 100001 + i;
    vertex.polyLines = {{900, i}, {900, 1 + i}};
    side.trimVertexes.push_back(vertex);
  }
  LoadedWireframeModel l(files);
  ASSERT_NE(l.wireframe, nullptr);
  ASSERT_EQ(l.wireframe->Load(), 1);
  int64_t resolved = 0;
  for (int64_t i = 0; i < n; ++i) {
    RescuePolyLine* line = l.wireframe->PolyLines->items[i];
    if (line->GetStartTrimVertex() != nullptr) ++resolved;
    if (line->GetEndTrimVertex() != nullptr) ++resolved;
  }
  EXPECT_EQ(resolved, 2 * n - 1);  // the last line's end names no vertex
}

}  // namespace
