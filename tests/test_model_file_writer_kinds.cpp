// The fixture writer's records of wellbores, lookups, colour tables,
// geobodies and fault intersections, the geobody volumes' parts of the model
// wireframe file, and its side files (colour-table, document, property,
// triplet and mesh files),
// checked against lines and bytes written out by hand from the layouts.
// Nothing here calls the library.
#include <gtest/gtest.h>

#include <string>

#include "ModelFileWriter.h"
#include "ModelTestKit.h"
#include "RecordTestKit.h"

using namespace modelfile;
using recordtest::BigEndian;

namespace {

#define BYTES(literal) std::string(literal, sizeof(literal) - 1)

// A text model of version 37 with no kinds but those under test.
Model Bare(int version = 37) {
  Model m;
  m.version = version;
  m.form = Form::Text;
  m.name = "M";
  m.coordinateSystem.axes = {SampleAxis(1, "X", "m"), SampleAxis(2, "Y", "m"), SampleAxis(3, "Z", "m")};
  return m;
}

TEST(ModelFileWriterKinds, Version37TextRecordsOfAWellboreALookupAndAColourTable) {
  Model m = Bare();
  const Model sample = SampleModel(37, Form::Text);
  m.wellbores = sample.wellbores;
  m.lookups = sample.lookups;
  m.colorTables = sample.colorTables;
  const std::string start =
      "Rescue Model File Version 37\n0\nM\n; Coordinate System\n0\n\n0\n"
      "; Coordinate system axis\n1\nX\nm\nEOD\n; Coordinate system axis\n2\nY\nm\nEOD\n"
      "; Coordinate system axis\n3\nZ\nm\nEOD\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\nEOD\n"
      "0\n0\n0\n";  // units, blocks, horizons
  const std::string wellbore =
      "1\n"
      "; Grid\n70\n0\n1\n; Grid Axis\n503\n0\n3\n0\n0\nEOD\nEOD\n"
      "71\n; Triplet Array\n-999\n72\nEOD\nWell A\n"
      "1\n"
      "timeStamp\n1\n22\n2001-02-03T04:05:06 Z\nEOD\n"
      "; Grid\n73\n0\n1\n; Grid Axis\n0\n0\n3\n0\n0\nEOD\nEOD\n"
      "3\n2\n1.5\n1\n2\n"  // a run of two values, then one
      "1\n74\n40\nfacies\nFACIES\nnone\n0\n75\nEOD\n255\n91\nEOD\n"
      "1\n9999\n1\n2\n3\nEOD\n"
      "EOD\n";
  const std::string lookup =
      "1\n; Lookup\n91\nFacies\n3\n"
      "37\n; Lookup String\n92\nSand\nEOD\n"
      "38\n; Lookup Table\n93\n2\n0\n1\n2.5\n3\nEOD\n"
      "0\nEOD\n";
  const std::string rest =
      "0\n"            // model property groups
      "0\n"            // histories
      "1\n7\nRainbow\n; Color Table\n95\n4\nEOD\nEOD\n"
      "0\n0\n0\n0\n"   // geobodies, event descriptions, fault intersections, rotation
      "0\n0\n0\n"      // global geometries, their property groups, reservoirs
      "0\nEOD\nEOD\n";  // logical order, the model's items
  EXPECT_EQ(WriteModelFile(m), start + wellbore + "0\n" /* sections */ + "0\n" /* reference surfaces */ + lookup +
                                   "0\n" /* name/value pairs */ + rest);
}

TEST(ModelFileWriterKinds, SamplingValuesArePlainAtVersion15AndCodedFrom16) {
  for (int version : {15, 16}) {
    Model m = Bare(version);
    m.form = Form::Binary;
    m.trailer.codeVersion = "36.9";  // 4-byte integers
    m.wellbores = {SampleWellbore(version)};
    const std::string bytes = WriteModelFile(m);
    const std::string plain = BYTES("\x00\x00\x00\x03" "\x3f\xc0\x00\x00" "\x3f\xc0\x00\x00" "\x40\x00\x00\x00");
    const std::string coded = BYTES("\x00\x00\x00\x03" "\x02\x3f\xc0\x00\x00" "\x01\x40\x00\x00\x00");
    EXPECT_EQ(bytes.find(version == 15 ? plain : coded) != std::string::npos, true) << version;
    EXPECT_EQ(bytes.find(version == 15 ? coded : plain), std::string::npos) << version;
  }
}

TEST(ModelFileWriterKinds, LongRunsAndLiteralGroupsTakeTheirCountCodes) {
  Model m = Bare(37);
  m.form = Form::Binary;
  m.trailer = {"37.0", 1, 0, 255, 0, ""};  // 4-byte run counts and integers
  PropertyFile file;
  file.values.assign(300, 5.0);        // a run longer than 250
  for (int i = 0; i < 3; ++i) file.values.push_back(i);  // three literals
  const std::string five = BYTES("\x40\xa0\x00\x00");
  EXPECT_EQ(WritePropertyFile(m, file),
            BYTES("\x02" "Rescue Property File") + BYTES("\x00\x00\x00\x00") + BYTES("\x00\x00\x01\x2f") +
                BYTES("\xff\x00\x00\x01\x2c") + five + BYTES("\xfd\x03") + BigEndian(0, 4) +
                BigEndian(0x3f800000, 4) + BigEndian(0x40000000, 4) + BYTES("\x00\x16" "abracadabra jump jump\x00"));
}

TEST(ModelFileWriterKinds, ColourTableFilesInBothFormsAndBeforeVersion15) {
  ColorTableFile file;
  file.saveCounter = 7;
  ColorTableEntry entry;
  entry.firstColorFlag = 2;  // written as given
  entry.first = {"Red", {1, 0, 0}, {}};
  entry.firstFlag = 1;
  entry.firstValue = 0.5f;
  entry.secondValue = 2;
  file.entries = {entry};
  Model m = Bare(37);
  EXPECT_EQ(WriteColorTableFile(m, file),
            "Rescue Color Table File Version 1\n7\n1\n2\nRed\n1\n0\n0\nEOD\n0\n1\n0.5\n0\n2\nEOD\n"
            "abracadabra jump jump\n");
  m = Bare(14);
  m.form = Form::Binary;
  m.trailer.codeVersion = "36.9";
  EXPECT_EQ(WriteColorTableFile(m, file),
            BYTES("\x01" "Rescue Color Table File") + BYTES("\x00\x00\x00\x07") + BYTES("\x00\x00\x00\x01") +
                BYTES("\x00\x00\x00\x02") +  // the colour holds nothing before version 15
                BYTES("\x00\x00\x00\x00") + BYTES("\x00\x01") + BYTES("\x3f\x00\x00\x00") + BYTES("\x00\x00") +
                BYTES("\x40\x00\x00\x00") + BYTES("\x00\x16" "abracadabra jump jump\x00"));
}

TEST(ModelFileWriterKinds, DocumentFilesEndEachDocumentWithItsItems) {
  DocumentFile file;
  file.saveCounter = 5;
  Document document;
  document.id = 201;
  document.storedValue = 7;
  document.nameFlag = 1;
  document.name = "beta one";
  document.strings = {"x", ""};
  file.documents = {document};
  Model m = Bare(30);  // no version gate: the items and "EOD" are there all the same
  EXPECT_EQ(WriteDocumentFile(m, file),
            "Rescue Document File Version 1\n5\n1\n201\n7\n1\n8\nbeta+one\n2\n1\nx\n0\nEOD\n");
  m.form = Form::Binary;
  EXPECT_EQ(WriteDocumentFile(m, file),
            BYTES("\x01" "Rescue Document File") + BigEndian(5, 8) + BigEndian(1, 8) + BigEndian(201, 8) +
                BigEndian(7, 8) + BigEndian(1, 8) + BigEndian(8, 8) + BYTES("\x00\x09" "beta one\x00") +
                BigEndian(2, 8) + BigEndian(1, 8) + BYTES("\x00\x02" "x\x00") + BigEndian(0, 8) +
                BYTES("\x00\x04" "EOD\x00"));
}

TEST(ModelFileWriterKinds, PropertyAndTripletFiles) {
  Model m = Bare(37);
  PropertyFile bytes;
  bytes.typeCode = 40;
  bytes.saveCounter = 3;
  bytes.values = {255, 255, 1};  // never coded
  EXPECT_EQ(WritePropertyFile(m, bytes),
            "Rescue Property File Version 2\n3\n3\n255\n255\n1\nabracadabra jump jump\n");
  PropertyFile old;
  old.version = 1;  // neither a save counter nor coded values
  old.values = {2, 2};
  EXPECT_EQ(WritePropertyFile(m, old), "Rescue Property File Version 1\n2\n2\n2\nabracadabra jump jump\n");
  TripletFile trajectory;
  trajectory.saveCounter = 1;
  trajectory.x = {1, 2};
  trajectory.y = {0, 0};
  trajectory.quadruplet = true;
  trajectory.md = {5};
  EXPECT_EQ(WriteTripletFile(m, trajectory),
            "Rescue Triplet File Version 3\n1\n2\n253\n2\n1\n2\n2\n2\n0\n0\n0\nEOD\n1\n1\n5\nEOD\n"
            "abracadabra jump jump\n");
}

// A geobody whose part is bounded by one volume of one surface, named, coloured and touching a block unit.
Geobody OneVolumeGeobody() {
  Geobody geobody;
  geobody.id = 651;
  geobody.name = "Salt dome";
  GeobodyPart part;
  part.id = 653;
  part.propertyGroupIds = {652};
  part.volumes = {{657, {{658, 6, 601, 3, {}}}, {}, {}}};
  part.blockUnitIds = {701};
  part.colorFlag = 1;
  part.color = {"Orange", {1, 0.5f, 0}, {}};
  geobody.parts = {part};
  return geobody;
}

TEST(ModelFileWriterKinds, GeobodiesHoldAPropertyListBefore28AndAColourFrom22) {
  const Geobody geobody = OneVolumeGeobody();
  const std::string head = "; RescueGeobody\n651\n9\nSalt+dome\n0\n1\n; RescueGeobodyPart\n653\n1\n652\n0\n1\n"
                           "; RescueGeobodyVolume\n657\n1\n; RescueGeobodySurface\n658\n6\n601\n3\n";
  EXPECT_EQ(WriteGeobodyRecord(geobody, Form::Text, 21, {}), head + "0\n1\n701\n");
  EXPECT_EQ(WriteGeobodyRecord(geobody, Form::Text, 22, {}), head + "0\n1\n701\n1\nOrange\n1\n0.5\n0\n");
  const std::string id8 = BigEndian(651, 8);
  EXPECT_EQ(WriteGeobodyRecord(geobody, Form::Binary, 37, {}),
            id8 + BigEndian(9, 8) + BYTES("\x00\x0a" "Salt dome\x00") + BigEndian(0, 8) + BigEndian(1, 8) +
                BigEndian(653, 8) + BigEndian(1, 8) + BigEndian(652, 8) + BigEndian(0, 8) + BigEndian(1, 8) +
                BigEndian(657, 8) + BigEndian(1, 8) + BigEndian(658, 8) + BigEndian(6, 8) + BigEndian(601, 8) +
                BigEndian(3, 8) + BYTES("\x00\x04" "EOD\x00") +      // the surface
                BYTES("\x00\x04" "EOD\x00") +                         // the volume
                BigEndian(1, 8) + BigEndian(701, 8) + BigEndian(1, 8) +  // no property list from 28
                BYTES("\x00\x07" "Orange\x00") + BigEndian(0x3f800000, 4) + BigEndian(0x3f000000, 4) +
                BigEndian(0, 4) + BYTES("\x00\x04" "EOD\x00") +       // the colour
                BYTES("\x00\x04" "EOD\x00") + BYTES("\x00\x04" "EOD\x00"));  // the part, the geobody
  EXPECT_EQ(WriteFaultIntersectionRecord({661, 601, 602, {{"x", {ItemValue::Int(1)}}}}, Form::Text, 37, {}),
            "; FaultIntersection\n661\n601\n602\nx\n1\n2\n1\nEOD\n");
}

TEST(ModelFileWriterKinds, GeobodyVolumePartsHoldEdgeSetsBefore28AndStubsFrom) {
  GeobodyVolumeWireframePart part;
  part.edgeSets = {EdgeSet{}};
  part.stubs = {{900, 301}};
  part.surfaces = {{EdgeSet{}, 1, {900, 302}}, {EdgeSet{}, -1, {900, 303}}};
  // Before 28 the edge sets (empty records, 0 boundary and 0 interior loops), whole.
  EXPECT_EQ(WriteGeobodyVolumeWireframePartRecord(part, Form::Text, 27, {}),
            "1\n; edge set\n0\n0\n; edge set\n0\n0\n; edge set\n0\n0\n");
  // From 28 the stubs, and a stub after each surface's flag above 0.
  EXPECT_EQ(WriteGeobodyVolumeWireframePartRecord(part, Form::Binary, 28, {}),
            BigEndian(1, 8) + BigEndian(900, 8) + BigEndian(301, 8) + BigEndian(1, 8) + BigEndian(900, 8) +
                BigEndian(302, 8) + BigEndian(-1, 8));
  ModelWireframeFile file;
  file.form = Form::Text;
  file.version = 28;
  file.headerVersion = 28;
  file.geobodyVolumes = {part};
  EXPECT_EQ(WriteModelWireframeFile(file), "Rescue Wireframe File Version 28\n0\n0\n"  // the counter, no wireframes
                                           "1\n900\n301\n1\n900\n302\n-1\n0\n");
}

// Every flag and count as given: a legacy value of three, a vertex flag of 2
// with nothing after it, a child under the second flag, a count of 7 faces
// over the one face given.
TEST(ModelFileWriterKinds, TSurfFilesWriteTheirFlagsCountsAndLegacyValuesAsGiven) {
  TSurfFile file;
  file.saveCounter = 3;
  file.vertexes = {{9, 1.5f, 0, -2, {5, 6, 7}, {}}};
  file.faces = {{{0, -1, 4}, {}}};
  file.faceCount = 7;
  OctTreeNode leaf;
  leaf.vertexFlag = 1;
  leaf.vertexes = {0};
  OctTreeNode root;
  root.values = {1, 0, 0, 0, 0, 2};
  root.vertexFlag = 2;
  root.vertexes = {3};
  root.childFlags = {0, 1, 0, 0, 0, 0, 0, 0};
  root.children = {leaf};
  file.nodes = {root};
  Model m = Bare(31);
  EXPECT_EQ(WriteTSurfFile(m, file),
            "Rescue TSurf File Version 1\n3\n"
            "1\n9\n1.5\n0\n-2\n5\n6\n7\n"
            "7\n0\n-1\n4\n"
            "1\n1\n0\n0\n0\n0\n2\n2\n0\n1\n"
            "0\n0\n0\n0\n0\n0\n1\n1\n0\n0\n0\n0\n0\n0\n0\n0\n0\n"
            "0\n0\n0\n0\n0\n0\n"
            "abracadabra jump jump\n");
  m = Bare(37);
  m.form = Form::Binary;
  m.trailer.codeVersion = "37.0";
  file.vertexes[0].items = {{"x", {ItemValue::Int(1)}}};
  file.nodes = {leaf};
  file.faceCount.reset();
  file.endMarker = false;
  const std::string eod = BYTES("\x00\x04" "EOD\x00");
  EXPECT_EQ(WriteTSurfFile(m, file),
            BYTES("\x01" "Rescue TSurf File") + BigEndian(3, 4) + BigEndian(1, 8) + BigEndian(9, 8) +
                BYTES("\x3f\xc0\x00\x00" "\x00\x00\x00\x00" "\xc0\x00\x00\x00") +  // no legacy value
                BYTES("\x00\x02" "x\x00") + BigEndian(4, 8) + BigEndian(1, 4) + eod +
                BigEndian(1, 8) + BigEndian(0, 8) + BigEndian(static_cast<uint64_t>(-1), 8) + BigEndian(4, 8) + eod +
                BigEndian(1, 8) + std::string(24, '\0') + BigEndian(1, 8) + BigEndian(1, 8) + BigEndian(0, 8) +
                std::string(64, '\0') + eod + eod);
}

}  // namespace
