// The line-work records byte by byte in both forms, over the versions that
// change them: each hand-written fixture is what the test-side writer gives,
// what the reader takes field by field to its end, and, for the records the
// library writes, what it writes back.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "RescueContext.h"
#include "RescuePolyLine.h"
#include "RescueString.h"
#include "RescueTrim.h"
#include "RescueWireframe.h"
#include "RescueWireframeStub.h"
#include "RecordTestKit.h"
#include "SurfaceTestKit.h"
#include "TestFiles.h"
#include "WireframeTestKit.h"

using modelfile::Form;
using namespace wirebytes;

namespace {

// The fixtures are kept as std::string, so a written record's bytes are copied into one before
// they are compared.
std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Everything a record reads or writes against: the form, the version read and the version written,
// the code version, and a next id. Both versions start equal, so a record written back uses its
// own layout until a test sets FileVersion to 37.
struct RecordContext {
  RescueContext context;
  // The code version defaults to 37.6. The poly-line cases lower the minor number to 4 or 5, which
  // decides whether the reader expects a code-version line in a file of version 30.
  RecordContext(bool binary, int version, int major = 37, int minor = 6) {
    context.BinaryFlag = binary ? 1 : 0;
    context.ReadFileVersion = version;
    context.FileVersion = version;
    context.CodeVersionMajor = major;
    context.CodeVersionMinor = minor;
    // A record of a version that stores no id takes this value. That is why the trim-edge,
    // trim-loop and edge-set cases expect 1000 for those versions.
    context.NextId = 1000;
  }
};

// Reads one record of the kind from the bytes and expects it to take them all.
template <typename T>
std::unique_ptr<T> ReadAll(RescueContext* c, const std::string& bytes) {
  // The record's constructor reads straight from the stream. Comparing the stream position with
  // the fixture's size afterwards checks that every field was consumed and that the fixture holds
  // nothing the reader skipped.
  TempStream in(bytes);
  std::unique_ptr<T> record(new T(c, in.get()));
  EXPECT_EQ(in.Position(), static_cast<long>(bytes.size())) << "the record stops early";
  return record;
}

// Writes the record through the context's current FileVersion and BinaryFlag into a fresh temp
// stream and returns those bytes as a string.
template <typename T>
std::string Written(T* record, RescueContext* c) {
  TempStream out;
  record->Write(c, out.get());
  return AsText(out.Contents());
}

// A missing string, or one with no text, reads as "". This lets EXPECT_STREQ compare loop classes
// of versions that store none.
const char* Text(const RescueString* s) { return s != nullptr && s->text != nullptr ? s->text : ""; }

// ---- poly lines --------------------------------------------------------------------------------

modelfile::PolyLine SamplePolyLine() {
  // The ends are pairs of a wireframe id and a vertex id. Files before 28 store only 11 and 12, so
  // the read start stub then names wireframe 0.
  modelfile::PolyLine p;
  p.id = 5;
  p.start = {9, 11};
  p.end = {9, 12};
  modelfile::PolyLineNode node;
  node.x = 1.5;
  node.y = -2;
  node.z = 3.25;
  p.nodes = {node};
  return p;
}

// Each case gives both forms of one poly-line record at one file version and code minor version.
// startWireframe is what the read start stub must hold.
struct PolyLineCase {
  const char* name;
  int version;
  int codeMinor;
  std::string binary;
  std::string text;
  int64_t startWireframe;  // 0 for the ids of old files
  bool writesBack;         // the writer gives the same bytes
};

// Three doubles, then a zero UV count and a zero BUG count. The layouts of 30 and later add a
// third zero count, for the UVT list.
const std::string kNodeBinary26 = D(1.5) + D(-2) + D(3.25) + I(0) + I(0);
const std::string kNodeText26 = "; PolyLineNode\n1.5\n-2\n3.25\n0\n0\n";
const std::string kNodeBinary30 = kNodeBinary26 + I(0);
const std::string kNodeText30 = kNodeText26 + "0\n";

// Counted from the ids: version 26 stores the end vertex ids and then the node count (1) before
// the node. Version 27 puts four zeros between them and a 27 after the count. From 28 each end is
// a wireframe-and-vertex pair. Version 37 marks the end of the ends and the end of the record with
// EOD. The 30-by-37.4 case holds the "3" line and is not written back.
const PolyLineCase kPolyLineCases[] = {
    {"Version26", 26, 6, I(5) + I(11) + I(12) + I(1) + kNodeBinary26,
     "; PolyLine\n5\n11\n12\n1\n" + kNodeText26, 0, true},
    {"Version27", 27, 6, I(5) + I(11) + I(12) + I(0) + I(0) + I(0) + I(0) + I(1) + I(27) + kNodeBinary26,
     "; PolyLine\n5\n11\n12\n0\n0\n0\n0\n1\n27\n" + kNodeText26, 0, true},
    // Only files of 28 or later have the line those code versions wrote.
    {"Version27ByCode37_4", 27, 4, I(5) + I(11) + I(12) + I(0) + I(0) + I(0) + I(0) + I(1) + I(27) + kNodeBinary26,
     "; PolyLine\n5\n11\n12\n0\n0\n0\n0\n1\n27\n" + kNodeText26, 0, true},
    {"Version28", 28, 6, I(5) + I(9) + I(11) + I(9) + I(12) + I(1) + I(27) + kNodeBinary26,
     "; PolyLine\n5\n9\n11\n9\n12\n1\n27\n" + kNodeText26, 9, true},
    {"Version30ByCode37_4", 30, 4, I(5) + I(9) + I(11) + I(9) + I(12) + S("3") + I(1) + I(27) + kNodeBinary30,
     "; PolyLine\n5\n9\n11\n9\n12\n3\n1\n27\n" + kNodeText30, 9, false},
    {"Version30ByCode37_5", 30, 5, I(5) + I(9) + I(11) + I(9) + I(12) + I(1) + I(27) + kNodeBinary30,
     "; PolyLine\n5\n9\n11\n9\n12\n1\n27\n" + kNodeText30, 9, true},
    {"Version37", 37, 6, I(5) + I(9) + I(11) + I(9) + I(12) + Eod() + I(1) + I(27) + kNodeBinary30 + Eod(),
     "; PolyLine\n5\n9\n11\n9\n12\nEOD\n1\n27\n" + kNodeText30 + "EOD\n", 9, true},
};

class PolyLineRecords : public testing::TestWithParam<PolyLineCase> {};

// Each case is checked three ways in both forms: the test-side writer gives the fixture, the
// library reads all of it, and, where writesBack holds, the library writes the same bytes again.
TEST_P(PolyLineRecords, ReadAndWrittenAsLaidOut) {
  const PolyLineCase& k = GetParam();
  for (bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    const std::string& bytes = binary ? k.binary : k.text;
    modelfile::PolyLine witness = SamplePolyLine();
    // The witness carries the line for both code-4 cases, yet the writer puts it out only where
    // the fixture shows it. That means 30 by 37.4 gets S("3"), while 27 by 37.4 does not.
    if (k.codeMinor < 5 && k.version < 37) witness.codeVersionLine = "3";
    EXPECT_EQ(modelfile::WritePolyLineRecord(witness, binary ? Form::Binary : Form::Text, k.version), bytes);

    RecordContext rc(binary, k.version, 37, k.codeMinor);
    auto polyLine = ReadAll<RescuePolyLine>(&rc.context, bytes);
    EXPECT_EQ(polyLine->Id, 5);
    // Expected to be 0 for versions 26 and 27, which store no wireframe id, and 9 from 28 on.
    EXPECT_EQ(polyLine->StartStub->WireframeId, k.startWireframe);
    EXPECT_EQ(polyLine->StartStub->TargetId, 11);
    EXPECT_EQ(polyLine->EndStub->TargetId, 12);
    ASSERT_EQ(polyLine->Nodes->count, 1);
    EXPECT_EQ(polyLine->Nodes->items[0]->Y, -2);
    if (k.writesBack) {
      EXPECT_EQ(Written(polyLine.get(), &rc.context), bytes);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, PolyLineRecords, testing::ValuesIn(kPolyLineCases),
                         [](const testing::TestParamInfo<PolyLineCase>& info) { return std::string(info.param.name); });

// At version 28 the node count is followed by a kind for the node. With kind 66 the 44 after the
// node is consumed by the reader, as ReadAll's position check shows, but it gives no second node.
TEST(PolyLineNodeList, AKindOf66IsFollowedByAValueThatIsDropped) {
  modelfile::PolyLine witness = SamplePolyLine();
  witness.nodes[0].kind = 66;
  witness.nodes[0].withIdValue = 44;
  const std::string bytes = I(5) + I(9) + I(11) + I(9) + I(12) + I(1) + I(66) + kNodeBinary26 + I(44);
  EXPECT_EQ(modelfile::WritePolyLineRecord(witness, Form::Binary, 28), bytes);
  RecordContext rc(true, 28);
  auto polyLine = ReadAll<RescuePolyLine>(&rc.context, bytes);
  EXPECT_EQ(polyLine->Nodes->count, 1);
}

// ---- nodes and attachments ---------------------------------------------------------------------

TEST(PolyLineNodeRecords, ANodeOfVersion6IsReadAsFloatsAndWrittenAt37InFull) {
  // Each case is one node with no attachments at one version.
  struct Case {
    int version;
    std::string binary, text;
  };
  // Binary files of version 5 or earlier hold the floats as doubles; from 7
  // the coordinates are doubles, from 23 a BUG count follows the UV count.
  const Case cases[] = {{5, D(1.5) + D(-2) + D(3.25) + I(0), "; PolyLineNode\n1.5\n-2\n3.25\n0\n"},
                        {6, F(1.5f) + F(-2) + F(3.25f) + I(0), "; PolyLineNode\n1.5\n-2\n3.25\n0\n"},
                        {7, D(1.5) + D(-2) + D(3.25) + I(0), "; PolyLineNode\n1.5\n-2\n3.25\n0\n"},
                        {22, D(1.5) + D(-2) + D(3.25) + I(0), "; PolyLineNode\n1.5\n-2\n3.25\n0\n"},
                        {23, D(1.5) + D(-2) + D(3.25) + I(0) + I(0), "; PolyLineNode\n1.5\n-2\n3.25\n0\n0\n"}};
  // Rewritten at 37 the same node gains all three zero counts and an EOD, whatever version it was
  // read from.
  const std::string at37Binary = D(1.5) + D(-2) + D(3.25) + I(0) + I(0) + I(0) + Eod();
  const std::string at37Text = "; PolyLineNode\n1.5\n-2\n3.25\n0\n0\n0\nEOD\n";
  modelfile::PolyLineNode witness;
  witness.x = 1.5;
  witness.y = -2;
  witness.z = 3.25;
  for (const Case& c : cases) {
    for (bool binary : {true, false}) {
      SCOPED_TRACE(std::to_string(c.version) + (binary ? " binary" : " text"));
      const std::string& bytes = binary ? c.binary : c.text;
      EXPECT_EQ(modelfile::WritePolyLineNodeRecord(witness, binary ? Form::Binary : Form::Text, c.version), bytes);
      RecordContext rc(binary, c.version);
      auto node = ReadAll<RescuePolyLineNode>(&rc.context, bytes);
      EXPECT_EQ(node->X, 1.5);
      EXPECT_EQ(node->Z, 3.25);
      EXPECT_EQ(node->UVs, nullptr);
      EXPECT_EQ(node->BUGs, nullptr);
      EXPECT_EQ(node->UVTs, nullptr);
      // Written at its own version it stays as it was read.
      EXPECT_EQ(Written(node.get(), &rc.context), bytes);
      // Switching the write version after reading shows the node keeps no trace of its read
      // layout: the writer follows FileVersion alone.
      rc.context.FileVersion = 37;
      EXPECT_EQ(Written(node.get(), &rc.context), binary ? at37Binary : at37Text);
      // Writing the empty counts does not create the attachment lists.
      EXPECT_EQ(node->UVs, nullptr);
    }
  }
}

// One attachment of each kind. In the 37 layout each list is a count, then each item's fields
// closed by EOD, and the node ends with its own EOD. UV is two floats and a surface id, BUG an
// int, a float and a geometry id, UVT two floats and two ids.
TEST(PolyLineNodeRecords, AttachmentsOfEachKindKeepTheirValuesAndStoredIds) {
  modelfile::PolyLineNode witness;
  witness.x = 1;
  witness.uvs = {{0.5f, 0.25f, 61, {}}};
  witness.bugs = {{7, 2.5f, 29, {}}};
  witness.uvts = {{1, 2, 3, 0, {}}};
  const std::string binaryBytes = D(1) + D(0) + D(0) + I(1) + F(0.5f) + F(0.25f) + I(61) + Eod() + I(1) + I(7) +
                                  F(2.5f) + I(29) + Eod() + I(1) + F(1) + F(2) + I(3) + I(0) + Eod() + Eod();
  const std::string textBytes =
      "; PolyLineNode\n1\n0\n0\n1\n; PolyLineNodeUV\n0.5\n0.25\n61\nEOD\n1\n; PolyLineNodeBUG\n7\n2.5\n29\nEOD\n"
      "1\n; PolyLineNodeUVT\n1\n2\n3\n0\nEOD\nEOD\n";
  for (bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    const std::string& bytes = binary ? binaryBytes : textBytes;
    EXPECT_EQ(modelfile::WritePolyLineNodeRecord(witness, binary ? Form::Binary : Form::Text, 37), bytes);
    RecordContext rc(binary, 37);
    auto node = ReadAll<RescuePolyLineNode>(&rc.context, bytes);
    ASSERT_NE(node->UVs, nullptr);
    ASSERT_NE(node->BUGs, nullptr);
    ASSERT_NE(node->UVTs, nullptr);
    EXPECT_EQ(node->UVs->items[0]->V, 0.25f);
    EXPECT_EQ(node->UVs->items[0]->SurfaceId, 61);
    EXPECT_EQ(node->BUGs->items[0]->Integer, 7);
    EXPECT_EQ(node->BUGs->items[0]->GeometryId, 29);
    EXPECT_EQ(node->UVTs->items[0]->FirstId, 3);
    EXPECT_EQ(node->UVTs->items[0]->SecondId, 0);
    // Nothing resolves without surfaces and geometries: the stored ids are written.
    node->Relink(static_cast<RescueModel*>(nullptr));
    EXPECT_EQ(Written(node.get(), &rc.context), bytes);
    // Older versions carry BUG attachments from 23 and UVT attachments from 30 only.
    const std::string uv = binary ? D(1) + D(0) + D(0) + I(1) + F(0.5f) + F(0.25f) + I(61)
                                  : "; PolyLineNode\n1\n0\n0\n1\n; PolyLineNodeUV\n0.5\n0.25\n61\n";
    const std::string bug = binary ? I(1) + I(7) + F(2.5f) + I(29) : "1\n; PolyLineNodeBUG\n7\n2.5\n29\n";
    const std::string uvt = binary ? I(1) + F(1) + F(2) + I(3) + I(0) : "1\n; PolyLineNodeUVT\n1\n2\n3\n0\n";
    // Below 37 no EOD is written. The BUG list first appears at 23, so 22 gives only the UV part,
    // and the UVT list first appears at 30.
    const std::pair<int, std::string> older[] = {{22, uv}, {23, uv + bug}, {29, uv + bug}, {30, uv + bug + uvt}};
    for (const auto& [version, written] : older) {
      rc.context.FileVersion = version;
      EXPECT_EQ(Written(node.get(), &rc.context), written) << "at " << version;
    }
  }
}

// Resolved, a UV attachment names its IJ surface, or before version 23 the surface holding it.
TEST(PolyLineNodeRecords, AResolvedUVAttachmentWritesTheIdItsVersionNames) {
  // The attachment is read with stored surface id 61 and then pointed by hand at an IJ surface
  // 601. Only at 22 does a surface 600 get to own that IJ surface.
  RecordContext rc(false, 37);
  auto uv = ReadAll<RescuePolyLineNodeUV>(&rc.context, "; PolyLineNodeUV\n0.5\n0.25\n61\nEOD\n");
  TestSurface surface(&rc.context);
  surface.Id = 600;
  TestIJSurface ij(&rc.context);
  ij.Id = 601;
  uv->IJSurface = &ij;
  const auto written = [&](int version) {
    rc.context.FileVersion = version;
    return Written(uv.get(), &rc.context);
  };
  // At 37 the resolved IJ surface's id replaces the stored 61.
  EXPECT_EQ(written(37), "; PolyLineNodeUV\n0.5\n0.25\n601\nEOD\n");
  // Before 23 the id written is that of the surface holding the IJ surface. With none set, the
  // stored id is kept.
  EXPECT_EQ(written(22), "; PolyLineNodeUV\n0.5\n0.25\n61\n");  // its owning surface is not known
  ij.Surface = &surface;
  EXPECT_EQ(written(22), "; PolyLineNodeUV\n0.5\n0.25\n600\n");
}

// ---- trim vertexes -----------------------------------------------------------------------------

struct TrimVertexCase {
  // stubs is the number of poly-line stubs the read vertex must hold. writesBack says whether the
  // library's write gives the fixture again.
  const char* name;
  int version;
  std::string binary, text;
  int64_t stubs;
  bool writesBack;
};

// A vertex is its node record, then its id 77, then (from 28, or below 23) a counted list of
// poly-line references. At 20 the node has one count and the list holds bare line ids. At 25 there
// is no list at all. From 28 each reference is a wireframe-and-line pair, and 37 closes both node
// and vertex with EOD.
const TrimVertexCase kTrimVertexCases[] = {
    // The ids of poly lines before 23 are dropped, so they are written back as none.
    {"Version20", 20, D(4) + D(0) + D(0) + I(0) + I(77) + I(2) + I(101) + I(102),
     "; Trim Vertex\n; PolyLineNode\n4\n0\n0\n0\n77\n2\n101\n102\n", 0, false},
    {"Version25", 25, D(4) + D(0) + D(0) + I(0) + I(0) + I(77),
     "; Trim Vertex\n; PolyLineNode\n4\n0\n0\n0\n0\n77\n", 0, true},
    {"Version28", 28, D(4) + D(0) + D(0) + I(0) + I(0) + I(77) + I(2) + I(9) + I(101) + I(9) + I(102),
     "; Trim Vertex\n; PolyLineNode\n4\n0\n0\n0\n0\n77\n2\n9\n101\n9\n102\n", 2, true},
    {"Version37", 37, D(4) + D(0) + D(0) + I(0) + I(0) + I(0) + Eod() + I(77) + I(1) + I(9) + I(101) + Eod(),
     "; Trim Vertex\n; PolyLineNode\n4\n0\n0\n0\n0\n0\nEOD\n77\n1\n9\n101\nEOD\n", 1, true},
};

class TrimVertexRecords : public testing::TestWithParam<TrimVertexCase> {};

TEST_P(TrimVertexRecords, ReadAndWrittenAsLaidOut) {
  const TrimVertexCase& k = GetParam();
  modelfile::TrimVertex witness;
  witness.node.x = 4;
  witness.id = 77;
  witness.polyLines = {{9, 101}, {9, 102}};
  // The 37 fixture holds one reference, so the witness is cut to one there. Every other version
  // keeps both.
  witness.polyLines.resize(k.version == 37 ? 1 : 2);
  for (bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    const std::string& bytes = binary ? k.binary : k.text;
    EXPECT_EQ(modelfile::WriteTrimVertexRecord(witness, binary ? Form::Binary : Form::Text, k.version), bytes);
    RecordContext rc(binary, k.version);
    auto vertex = ReadAll<RescueTrimVertex>(&rc.context, bytes);
    EXPECT_EQ(vertex->Id, 77);
    EXPECT_EQ(vertex->X, 4);
    // Read on its own, with nothing relinked, the vertex already reports the trim-vertex code.
    EXPECT_EQ(vertex->isA, R_TRIM_VERTEX);
    ASSERT_EQ(vertex->PolyLineStubs->count, k.stubs);
    if (k.stubs > 0) {
      EXPECT_EQ(vertex->PolyLineStubs->items[0]->TargetId, 101);
    }
    if (k.writesBack) {
      EXPECT_EQ(Written(vertex.get(), &rc.context), bytes);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, TrimVertexRecords, testing::ValuesIn(kTrimVertexCases),
                         [](const testing::TestParamInfo<TrimVertexCase>& info) { return std::string(info.param.name); });

// ---- trim edges --------------------------------------------------------------------------------

struct TrimEdgeCase {
  // binaryAt37 and textAt37 are the bytes the read edge gives when written again at 37. endStubs
  // says whether the record itself stored start and end stubs.
  const char* name;
  int version;
  std::string binary, text;
  int64_t id;  // 1000: the context's next id, for versions that store none
  int64_t polyLineWireframe;
  bool endStubs;
  std::string binaryAt37, textAt37;
};

// At 27 the edge is the line id, two zeros and the value. At 28 it is the line's wireframe id, the
// line id and the value. From 29 it begins with its own id and holds start and end pairs. The 37
// layout is that of 29 plus EOD, so older edges gain id 1000 and zero pairs.
const TrimEdgeCase kTrimEdgeCases[] = {
    {"Version27", 27, I(41) + I(0) + I(0) + I(3), "; Trim Edge\n41\n0\n0\n3\n", 1000, 0, false,
     I(1000) + I(0) + I(41) + I(0) + I(0) + I(0) + I(0) + I(3) + Eod(),
     "; Trim Edge\n1000\n0\n41\n0\n0\n0\n0\n3\nEOD\n"},
    // Written at 37 it gains two empty end stubs of its own.
    {"Version28", 28, I(9) + I(41) + I(3), "; Trim Edge\n9\n41\n3\n", 1000, 9, false,
     I(1000) + I(9) + I(41) + I(0) + I(0) + I(0) + I(0) + I(3) + Eod(),
     "; Trim Edge\n1000\n9\n41\n0\n0\n0\n0\n3\nEOD\n"},
    {"Version29", 29, I(77) + I(9) + I(41) + I(9) + I(11) + I(9) + I(12) + I(3),
     "; Trim Edge\n77\n9\n41\n9\n11\n9\n12\n3\n", 77, 9, true,
     I(77) + I(9) + I(41) + I(9) + I(11) + I(9) + I(12) + I(3) + Eod(),
     "; Trim Edge\n77\n9\n41\n9\n11\n9\n12\n3\nEOD\n"},
};

class TrimEdgeRecords : public testing::TestWithParam<TrimEdgeCase> {};

TEST_P(TrimEdgeRecords, ReadAndWrittenAsLaidOut) {
  const TrimEdgeCase& k = GetParam();
  modelfile::TrimEdge witness;
  witness.id = 77;
  witness.polyLine = {9, 41};
  witness.start = {9, 11};
  witness.end = {9, 12};
  witness.value = 3;
  for (bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    const std::string& bytes = binary ? k.binary : k.text;
    EXPECT_EQ(modelfile::WriteTrimEdgeRecord(witness, binary ? Form::Binary : Form::Text, k.version), bytes);
    RecordContext rc(binary, k.version);
    auto edge = ReadAll<RescueTrimEdge>(&rc.context, bytes);
    EXPECT_EQ(edge->Id, k.id);
    EXPECT_EQ(edge->PolyLineStub->WireframeId, k.polyLineWireframe);
    EXPECT_EQ(edge->PolyLineStub->TargetId, 41);
    EXPECT_EQ(edge->Value, 3);
    // Only the version-29 record stores end stubs, so only it creates them, and it owns them, as
    // read.
    EXPECT_EQ(edge->StartStub != nullptr, k.endStubs);
    EXPECT_EQ(edge->StartOwned, k.endStubs ? 1 : 0);
    // Every row is written back, including the ones that dropped 9, 11 and 12 on reading.
    EXPECT_EQ(Written(edge.get(), &rc.context), bytes);
    rc.context.FileVersion = 37;
    // The empty pairs come from the end stubs the write creates when the edge has none.
    EXPECT_EQ(Written(edge.get(), &rc.context), binary ? k.binaryAt37 : k.textAt37);
    ASSERT_NE(edge->StartStub, nullptr);
    EXPECT_EQ(edge->StartOwned, 1);  // made for the write, so the edge deletes it
    EXPECT_EQ(edge->EndOwned, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, TrimEdgeRecords, testing::ValuesIn(kTrimEdgeCases),
                         [](const testing::TestParamInfo<TrimEdgeCase>& info) { return std::string(info.param.name); });

// ---- trim loops --------------------------------------------------------------------------------

struct TrimLoopCase {
  // faceHint reads -1 and secondValue 0 when the version stores neither. id is 1000 when no id is
  // stored.
  const char* name;
  int version;
  std::string binary, text;
  int64_t id;
  const char* loopClass;
  int64_t faceHint, secondValue;
};

const std::string kEdgeBinary22 = I(41) + I(3);
const std::string kEdgeText22 = "; Trim Edge\n41\n3\n";

// Layouts build up by version. 22 is an edge count and edges, each a line id and a value. 23 puts
// the class string first (its text form gives the length, 5, before "Outer"). 24 puts the id
// before the class. 28 adds the face hint 2 after the class. 29 adds the second value 6. From 28
// the edges take their own version's layout.
const TrimLoopCase kTrimLoopCases[] = {
    {"Version22", 22, I(1) + kEdgeBinary22, "; trim loop\n1\n" + kEdgeText22, 1000, "", -1, 0},
    {"Version23", 23, Str("Outer") + I(1) + kEdgeBinary22, "; trim loop\n5\nOuter\n1\n" + kEdgeText22, 1000,
     "Outer", -1, 0},
    {"Version24", 24, I(88) + Str("Outer") + I(1) + kEdgeBinary22, "; trim loop\n88\n5\nOuter\n1\n" + kEdgeText22,
     88, "Outer", -1, 0},
    {"Version28", 28, I(88) + Str("Outer") + I(2) + I(1) + I(9) + I(41) + I(3),
     "; trim loop\n88\n5\nOuter\n2\n1\n; Trim Edge\n9\n41\n3\n", 88, "Outer", 2, 0},
    {"Version29", 29,
     I(88) + Str("Outer") + I(2) + I(6) + I(1) + I(77) + I(9) + I(41) + I(9) + I(11) + I(9) + I(12) + I(3),
     "; trim loop\n88\n5\nOuter\n2\n6\n1\n; Trim Edge\n77\n9\n41\n9\n11\n9\n12\n3\n", 88, "Outer", 2, 6},
};

class TrimLoopRecords : public testing::TestWithParam<TrimLoopCase> {};

TEST_P(TrimLoopRecords, ReadAndWrittenAsLaidOut) {
  const TrimLoopCase& k = GetParam();
  modelfile::TrimEdge edge;
  edge.id = 77;
  edge.polyLine = {9, 41};
  edge.start = {9, 11};
  edge.end = {9, 12};
  edge.value = 3;
  modelfile::TrimLoop witness;
  witness.id = 88;
  witness.loopClass = "Outer";
  witness.faceHint = 2;
  witness.secondValue = 6;
  witness.edges = {edge};
  for (bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    const std::string& bytes = binary ? k.binary : k.text;
    EXPECT_EQ(modelfile::WriteTrimLoopRecord(witness, binary ? Form::Binary : Form::Text, k.version), bytes);
    RecordContext rc(binary, k.version);
    auto loop = ReadAll<RescueTrimLoop>(&rc.context, bytes);
    EXPECT_EQ(loop->Id, k.id);
    EXPECT_STREQ(Text(loop->LoopClass), k.loopClass);
    EXPECT_EQ(loop->FaceHint, k.faceHint);
    EXPECT_EQ(loop->SecondValue, k.secondValue);
    EXPECT_EQ(loop->TrimEdges->count, 1);
    // Write-back is checked only where the record stored its id. Rows reading the context's 1000
    // are skipped.
    if (k.id != 1000) {
      EXPECT_EQ(Written(loop.get(), &rc.context), bytes);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, TrimLoopRecords, testing::ValuesIn(kTrimLoopCases),
                         [](const testing::TestParamInfo<TrimLoopCase>& info) { return std::string(info.param.name); });

// ---- edge sets ---------------------------------------------------------------------------------

TEST(EdgeSetRecords, AVersion5EdgeSetWrapsItsTwoEdgeListsInLoops) {
  // At version 5 an edge set is two counted edge lists, with no ids or loop records. The reader
  // wraps each list in a loop: one boundary loop of two edges and one interior loop of none.
  modelfile::TrimEdge edge;
  edge.polyLine = {0, 41};
  edge.value = 3;
  modelfile::TrimLoop boundary;
  boundary.edges = {edge, edge};
  modelfile::EdgeSet witness;
  witness.boundaryLoops = {boundary};
  witness.interiorLoops = {modelfile::TrimLoop{}};
  const std::string binaryBytes = I(2) + kEdgeBinary22 + kEdgeBinary22 + I(0);
  const std::string textBytes = "; edge set\n2\n" + kEdgeText22 + kEdgeText22 + "0\n";
  for (bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    const std::string& bytes = binary ? binaryBytes : textBytes;
    EXPECT_EQ(modelfile::WriteEdgeSetRecord(witness, binary ? Form::Binary : Form::Text, 5), bytes);
    RecordContext rc(binary, 5);
    auto edgeSet = ReadAll<RescueEdgeSet>(&rc.context, bytes);
    // Just read, the edge set reports the tombstone code. Only a relink turns it into an edge set.
    EXPECT_EQ(edgeSet->isA, R_TOMBSTONE);
    ASSERT_EQ(edgeSet->BoundaryLoops->count, 1);
    ASSERT_EQ(edgeSet->InteriorLoops->count, 1);
    RescueTrimLoop* loop = edgeSet->BoundaryLoops->items[0];
    EXPECT_EQ(loop->TrimEdges->count, 2);
    // The wrapping loops get the defaults of versions that store no face hint and no class.
    EXPECT_EQ(loop->FaceHint, -1);
    EXPECT_STREQ(Text(loop->LoopClass), "");
    EXPECT_EQ(edgeSet->InteriorLoops->items[0]->TrimEdges->count, 0);
    EXPECT_EQ(Written(edgeSet.get(), &rc.context), bytes);

    // The first relink makes it an edge set of its wireframe; a second changes nothing.
    const std::string record = binary ? I(1) + I(0) + I(0) + I(0) + I(0) + I(0) + I(0) : "1\n0\n0\n0\n0\n0\n0\n";
    auto first = ReadAll<RescueWireframe>(&rc.context, record);
    auto second = ReadAll<RescueWireframe>(&rc.context, record);
    // The relink sets the edge set's wireframe and its code, and links loop to edge set, loop to
    // wireframe and edge to loop.
    edgeSet->Relink(first.get());
    EXPECT_EQ(edgeSet->isA, R_EDGE_SET);
    EXPECT_EQ(edgeSet->Wireframe, first.get());
    EXPECT_EQ(loop->EdgeSet, edgeSet.get());
    EXPECT_EQ(loop->Wireframe, first.get());
    EXPECT_EQ(loop->TrimEdges->items[0]->TrimLoop, loop);
    // An edge set already bound to a wireframe keeps it, and so do its loops, even when relinked
    // against another.
    edgeSet->Relink(second.get());
    EXPECT_EQ(edgeSet->Wireframe, first.get());
    EXPECT_EQ(loop->Wireframe, first.get());
  }
}

// One boundary loop 88 and one interior loop 89 around an edge set 301 owned by 6/600. Each case
// also checks that both loops are found by id.
TEST(EdgeSetRecords, LaterVersionsStoreIdOwnerAndLoops) {
  struct Case {
    int version;
    std::string binary, text;
    int64_t id, ownerId;
  };
  // A boundary loop 88 and an interior loop 89, in the layouts of 28, 29 and 37.
  const auto loop28 = [](int64_t id, const char* loopClass, int64_t hint) {
    return I(id) + Str(loopClass) + I(hint) + I(0);
  };
  const auto loopText28 = [](int64_t id, const std::string& loopClass, int64_t hint) {
    return "; trim loop\n" + std::to_string(id) + "\n" + std::to_string(loopClass.size()) + "\n" + loopClass + "\n" +
           std::to_string(hint) + "\n0\n";
  };
  const auto loop29 = [](int64_t id, const char* loopClass, int64_t hint) {
    return I(id) + Str(loopClass) + I(hint) + I(0) + I(0);
  };
  const auto loopText29 = [&](int64_t id, const std::string& loopClass, int64_t hint) {
    return loopText28(id, loopClass, hint) + "0\n";
  };
  // At 6 the loops are bare empty edge counts and the id is the context's. 28 adds the set's id
  // and the loops' ids, classes and hints. 29 adds the owner type and owner id after the set's id
  // and a second value to each loop. 37 closes each loop and the set with EOD.
  const Case cases[] = {
      {6, I(1) + I(0) + I(1) + I(0), "; edge set\n1\n; trim loop\n0\n1\n; trim loop\n0\n", 1000, 0},
      {28, I(301) + I(1) + loop28(88, "Outer", 2) + I(1) + loop28(89, "Inner", 3),
       "; edge set\n301\n1\n" + loopText28(88, "Outer", 2) + "1\n" + loopText28(89, "Inner", 3), 301, 0},
      {29, I(301) + I(6) + I(600) + I(1) + loop29(88, "Outer", 2) + I(1) + loop29(89, "Inner", 3),
       "; edge set\n301\n6\n600\n1\n" + loopText29(88, "Outer", 2) + "1\n" + loopText29(89, "Inner", 3), 301, 600},
      {37,
       I(301) + I(6) + I(600) + I(1) + loop29(88, "Outer", 2) + Eod() + I(1) + loop29(89, "Inner", 3) + Eod() + Eod(),
       "; edge set\n301\n6\n600\n1\n" + loopText29(88, "Outer", 2) + "EOD\n1\n" + loopText29(89, "Inner", 3) +
           "EOD\nEOD\n",
       301, 600},
  };
  modelfile::TrimLoop loop;
  loop.id = 88;
  loop.loopClass = "Outer";
  loop.faceHint = 2;
  modelfile::TrimLoop inner;
  inner.id = 89;
  inner.loopClass = "Inner";
  inner.faceHint = 3;
  modelfile::EdgeSet witness;
  witness.id = 301;
  witness.ownerTypeCode = 6;
  witness.ownerId = 600;
  witness.boundaryLoops = {loop};
  witness.interiorLoops = {inner};
  for (const Case& c : cases) {
    for (bool binary : {true, false}) {
      SCOPED_TRACE(std::to_string(c.version) + (binary ? " binary" : " text"));
      const std::string& bytes = binary ? c.binary : c.text;
      EXPECT_EQ(modelfile::WriteEdgeSetRecord(witness, binary ? Form::Binary : Form::Text, c.version), bytes);
      RecordContext rc(binary, c.version);
      auto edgeSet = ReadAll<RescueEdgeSet>(&rc.context, bytes);
      EXPECT_EQ(edgeSet->Id, c.id);
      EXPECT_EQ(edgeSet->OwnerId, c.ownerId);
      // An owner type of 6 is expected only where the owner id 600 was stored, which is from 29.
      // Otherwise both read as 0.
      EXPECT_EQ(edgeSet->OwnerTypeCode, c.ownerId != 0 ? 6 : 0);
      ASSERT_EQ(edgeSet->BoundaryLoops->count, 1);
      ASSERT_EQ(edgeSet->InteriorLoops->count, 1);
      RescueTrimLoop* boundary = edgeSet->BoundaryLoops->items[0];
      RescueTrimLoop* interior = edgeSet->InteriorLoops->items[0];
      EXPECT_STREQ(Text(boundary->LoopClass), c.version >= 23 ? "Outer" : "");
      EXPECT_STREQ(Text(interior->LoopClass), c.version >= 23 ? "Inner" : "");
      // Loops of either kind are found by their ids.
      EXPECT_EQ(edgeSet->FindTrimLoop(boundary->Id), boundary);
      EXPECT_EQ(edgeSet->FindTrimLoop(interior->Id), interior);
      EXPECT_EQ(edgeSet->FindTrimLoop(90), nullptr);
      EXPECT_EQ(Written(edgeSet.get(), &rc.context), bytes);
    }
  }
}

// ---- wireframe records -------------------------------------------------------------------------

TEST(WireframeRecords, CountsTenFloatsAndItemsByVersion) {
  // Head fields in stored order: id 900, owner type 20, owner id 7777, then counts 3, 2, 1, 0. The
  // checks below show these as trim vertexes, poly lines, edge sets and loops. Ten floats follow
  // from 29, and 37 adds a counted item list and EOD.
  struct Case {
    int version;
    std::string binary, text;
  };
  std::string floatsBinary, floatsText;
  for (int i = 0; i < 10; ++i) {
    floatsBinary += F(0.5f * static_cast<float>(i));
    char line[32];
    // %.9g writes each of 0, 0.5, ..., 4.5 in its shortest form, as the text fixture holds them.
    snprintf(line, sizeof line, "%.9g\n", 0.5 * i);
    floatsText += line;
  }
  const std::string head = I(900) + I(20) + I(7777) + I(3) + I(2) + I(1) + I(0);
  const std::string headText = "900\n20\n7777\n3\n2\n1\n0\n";
  const Case cases[] = {{28, head, headText},
                        {29, head + floatsBinary, headText + floatsText},
                        {36, head + floatsBinary, headText + floatsText},
                        {37, head + floatsBinary + S("note") + I(0) + Eod(), headText + floatsText + "note\n0\n0\nEOD\n"}};
  modelfile::WireframeRecord witness{900, 20, 7777, 3, 2, 1, 0, {}, {}};
  for (int i = 0; i < 10; ++i) witness.values[i] = 0.5f * static_cast<float>(i);
  for (const Case& c : cases) {
    for (bool binary : {true, false}) {
      SCOPED_TRACE(std::to_string(c.version) + (binary ? " binary" : " text"));
      const std::string& bytes = binary ? c.binary : c.text;
      modelfile::WireframeRecord w = witness;
      if (c.version == 37) w.items = {{"note", {}}};
      EXPECT_EQ(modelfile::WriteWireframeRecord(w, binary ? Form::Binary : Form::Text, c.version), bytes);
      RecordContext rc(binary, c.version);
      auto wireframe = ReadAll<RescueWireframe>(&rc.context, bytes);
      EXPECT_EQ(wireframe->Id, 900);
      EXPECT_EQ(wireframe->OwnerTypeCode, 20);
      EXPECT_EQ(wireframe->OwnerId, 7777);
      // Values[9] is 9 × 0.5 = 4.5 where the floats were stored, and 0.0 at 28, which has none.
      EXPECT_EQ(wireframe->Values[9], c.version > 28 ? 4.5f : 0.0f);
      // The second stored count is the poly lines'.
      EXPECT_EQ(wireframe->PolyLineCount(), 2);
      EXPECT_EQ(wireframe->TrimVertexCount(), 3);
      EXPECT_EQ(wireframe->EdgeSetCount(), 1);
      EXPECT_EQ(wireframe->TrimLoopCount(), 0);
      // Reading the record sets only the counts. The lists are not filled until the wireframe is
      // loaded, so slot 0 is null and Loaded and Stamp stay 0.
      EXPECT_EQ(wireframe->PolyLines->At(0), nullptr);
      EXPECT_EQ(wireframe->Loaded, 0);
      EXPECT_EQ(wireframe->Stamp, 0u);
    }
  }
}

// ---- stubs -------------------------------------------------------------------------------------

TEST(StubRecords, AStubIsItsTwoIdsAndIsWrittenAsStoredWhetherResolvedOrNot) {
  // A stub record is the wireframe id (here 0) and the target id (5). Unresolved, with no model,
  // it finds no edge set, and both Write and WriteReference give the two stored ids unchanged.
  for (bool binary : {true, false}) {
    RecordContext rc(binary, 37);
    const std::string bytes = binary ? I(0) + I(5) : "0\n5\n";
    auto stub = ReadAll<RescueEdgeSetStub>(&rc.context, bytes);
    EXPECT_EQ(stub->isA, R_EDGE_SET_STUB);
    EXPECT_EQ(stub->Stamp, -1);
    EXPECT_EQ(stub->GetEdgeSet(nullptr, 1), nullptr);
    EXPECT_EQ(Written(stub.get(), &rc.context), bytes);
    TempStream out;
    stub->WriteReference(&rc.context, out.get());
    EXPECT_EQ(AsText(out.Contents()), bytes);
  }
}

// Each of the four stub kinds is read from the same two ints, wireframe id 1 and target id 2. Each
// answers yes only to its own stub code among the four, and yes to the wireframe-stub and object
// codes.
TEST(StubRecords, EveryKindAnswersItsCodesAndTheStubCodes) {
  RecordContext rc(true, 37);
  const std::string bytes = I(1) + I(2);
  auto edgeSet = ReadAll<RescueEdgeSetStub>(&rc.context, bytes);
  auto polyLine = ReadAll<RescuePolyLineStub>(&rc.context, bytes);
  auto trimVertex = ReadAll<RescueTrimVertexStub>(&rc.context, bytes);
  auto trimLoop = ReadAll<RescueTrimLoopStub>(&rc.context, bytes);
  const RescueWireframeStub* stubs[] = {edgeSet.get(), polyLine.get(), trimVertex.get(), trimLoop.get()};
  const int32_t codes[] = {R_EDGE_SET_STUB, R_POLY_LINE_STUB, R_TRIM_VERTEX_STUB, R_TRIM_LOOP_STUB};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(stubs[i]->isA, codes[i]);
    for (int32_t code : codes) EXPECT_EQ(stubs[i]->IsA(code), code == codes[i] ? 1 : 0);
    EXPECT_EQ(stubs[i]->IsA(R_WIREFRAME_STUB), 1);
    EXPECT_EQ(stubs[i]->IsA(R_OBJECT), 1);
    // The target id is the second stored int.
    EXPECT_EQ(stubs[i]->GetTargetId(), 2);
  }
}

}  // namespace
