// The fixture writer of main model files, checked against bytes and lines
// written out by hand from the file layout, so that the writer and the model
// reader cannot share a misreading of it. Nothing here uses the library.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "ModelFileWriter.h"

using namespace modelfile;

namespace {

// A byte string from a literal that may hold zero bytes.
#define BYTES(literal) std::string(literal, sizeof(literal) - 1)

std::string Zeros(size_t n) { return std::string(n, '\0'); }

CoordinateSystemAxis Axis(int64_t id, const char* name, const char* unit) { return {id, name, unit, {}}; }

// The model of the gate tables: name "M", coordinate system "C" (id 9) with
// axes 1, 2, 3 and no origin vertex, save counter 7, rotation 0.5.
Model GateModel(int version) {
  Model m;
  m.version = version;
  m.form = Form::Text;
  m.saveCounter = 7;
  m.name = "M";
  m.coordinateSystem.id = 9;
  m.coordinateSystem.name = "C";
  m.coordinateSystem.axes = {Axis(1, "X", "m"), Axis(2, "Y", "m"), Axis(3, "Z", "m")};
  m.rotation = 0.5f;
  return m;
}

// The lines of GateModel up to the end of its coordinate system.
std::string GateModelStart(int v) {
  std::string s = (v < 12 ? "File Version " : "Rescue Model File Version ") + std::to_string(v) + "\n";
  if (v >= 14) s += "7\n";
  s += "M\n; Coordinate System\n";
  if (v >= 20) s += "9\n";
  s += "C\n0\n";
  const char* eod = v >= 37 ? "EOD\n" : "";
  s += std::string("; Coordinate system axis\n1\nX\nm\n") + eod;
  s += std::string("; Coordinate system axis\n2\nY\nm\n") + eod;
  s += std::string("; Coordinate system axis\n3\nZ\nm\n") + eod;
  s += "0\n";                                                         // no origin vertex
  if (v >= 6) s += "0\n0\n0\n0\n" "0\n0\n0\n0\n0\n0\n0\n0\n";        // projection fields
  s += eod;
  return s;
}

}  // namespace

TEST(ModelFileWriter, TextVersion12Model) {
  Model m;
  m.version = 12;
  m.form = Form::Text;
  m.saveCounter = 9;  // no save counter before version 14
  m.name = "Field A";
  CoordinateSystem& cs = m.coordinateSystem;
  cs.id = 77;  // no id before version 20
  cs.name = "Local";
  cs.orientation = 1;
  cs.axes = {Axis(101, "X", "m"), Axis(102, "Y", "m"), Axis(103, "Z", "ft")};
  Vertex origin;
  origin.name = "Origin";
  origin.x = 1000.5;
  origin.y = -2000.25;
  origin.z = 1.0 / 3.0;
  cs.originVertex.push_back(origin);
  cs.inSys = 2;
  cs.inZone = 31;
  cs.inSpheroid = 5;
  cs.semiMajorAxis = 6378137;
  cs.eccentricityOrSemiMinorAxis = 1e20;
  cs.standardLat = -0.5;
  cs.hasEpsgId = true;  // items only from version 37
  m.units = {{11, "Upper", 21, 20, 99, 98, 0, {}}};
  m.horizons = {{20, "Top", 0, 11, 97, 96, 0, {}}, {21, "Base", 11, 0, 0, 0, 0, {}}};
  m.nameValuePairs = {{"Owner", "Ann"}, {"Zone", ""}};
  // None of these belong in a version 12 file.
  m.histories = {History{}};
  m.eventDescriptions = {EventDescr{}};
  m.reservoirs = {Reservoir{}};
  m.logicalOrder = {{4, 11}};
  m.rotation = 3;
  m.items = {{"documents", {ItemValue::Int64(5)}}};
  m.trailer.codeVersion = "36.2";

  EXPECT_EQ(WriteModelFile(m),
            "Rescue Model File Version 12\n"
            "Field A\n"
            "; Coordinate System\n"
            "Local\n"
            "1\n"
            "; Coordinate system axis\n101\nX\nm\n"
            "; Coordinate system axis\n102\nY\nm\n"
            "; Coordinate system axis\n103\nZ\nft\n"
            "1\n"  // origin vertex present
            "; Vertex\n"
            "Origin\n"
            "1000.5\n"
            "-2000.25\n"
            "0.333333333333333\n"
            "0\n"  // the vertex has no coordinate system
            "2\n31\n0\n5\n"
            "6378137\n1e+20\n-0.5\n0\n0\n0\n0\n0\n"
            "1\n"  // units
            "; Unit\n11\nUpper\n21\n20\n0\n"
            "0\n"  // blocks
            "2\n"  // horizons
            "20\nTop\n0\n11\n0\n"
            "21\nBase\n11\n0\n0\n"
            "0\n"     // wellbores
            "0\n"     // sections
            "0\n0\n"  // legacy poly lines, trim vertexes
            "0\n0\n"  // reference surfaces, lookups
            "2\n5\nOwner\n3\nAnn\n4\nZone\n0\n\n"
            "0\n"  // model property groups
            "written by code version 36.2");
}

TEST(ModelFileWriter, TextVersion29Model) {
  Model m;
  m.version = 29;
  m.form = Form::Text;
  m.saveCounter = 3;
  m.name = "B";
  m.coordinateSystem.id = 5;
  m.coordinateSystem.name = "CS";
  m.coordinateSystem.axes = {Axis(6, "X", "m"), Axis(7, "Y", "m"), Axis(8, "Z", "m")};
  m.units = {{10, "U1", 21, 20, 30, 0, 0, {}}};
  m.horizons = {{20, "H0", 0, 10, 0, 0, 0, {}}, {21, "H1", 10, 0, 30, 0, 0, {}}};
  History h;
  h.id = 40;
  h.changeDescription = "Rescue Creator Record: a/b";
  h.parsableDescription = "<vendor>ACME</vendor>";
  h.parentIds = {41};
  h.inputs = {{4, 10}};
  h.outputs = {{5, 20}, {63, 30}};
  m.histories = {h};
  EventDescr e;
  e.id = 30;
  e.name = "Erosion 1";
  e.next = {1, 900, 21, 0};
  e.sectionIds = {6, 7};
  m.eventDescriptions = {e};
  m.rotation = 0.1f;
  m.reservoirs = {{50, "R one", {10, 20}, {}}};
  m.logicalOrder = {{4, 10}};  // built by the reader before version 30, never stored
  m.trailer.codeVersion = "29.1";

  EXPECT_EQ(WriteModelFile(m),
            "Rescue Model File Version 29\n"
            "3\n"
            "B\n"
            "; Coordinate System\n5\nCS\n0\n"
            "; Coordinate system axis\n6\nX\nm\n"
            "; Coordinate system axis\n7\nY\nm\n"
            "; Coordinate system axis\n8\nZ\nm\n"
            "0\n"
            "0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n"
            "1\n; Unit\n10\nU1\n21\n20\n30\n0\n0\n"
            "0\n"
            "2\n"
            "20\nH0\n0\n10\n0\n0\n0\n"
            "21\nH1\n10\n0\n30\n0\n0\n"
            "0\n0\n"        // wellbores, sections
            "0\n0\n"        // reference surfaces, lookups
            "0\n"           // no name/value pairs
            "0\n"           // model property groups
            "1\n"           // histories
            "; RescueHistory\n40\n"
            "30\nRescue+Creator+Record%3a+a%2fb\n"
            "31\n%3cvendor%3eACME%3c%2fvendor%3e\n"
            "0\n"           // empty time stamp: its length alone
            "1\n41\n"       // parents
            "1\n4\n10\n"    // inputs
            "2\n5\n20\n63\n30\n"
            "0\n"           // colour tables
            "0\n"           // geobodies
            "1\n"           // event descriptions
            "; EventDescr\n30\n9\nErosion+1\n"
            "1\n; RescueEvent\n900\n21\n0\n"
            "0\n"           // no previous neighbour
            "2\n6\n7\n"
            "0\n"           // fault intersections
            "0.100000001\n"
            "0\n"           // global geometries
            "0\n"           // global geometry property groups
            "1\n; Reservoir\n50\n5\nR+one\n2\n10\n20\n"
            "written by code version 29.1");
}

TEST(ModelFileWriter, BinaryVersion37ModelWithEightByteIntegers) {
  Model m;
  m.version = 37;
  m.form = Form::Binary;
  m.saveCounter = 2;
  m.name = "C";
  CoordinateSystem& cs = m.coordinateSystem;
  cs.id = 4294967297;  // above 2^32: only an 8-byte integer holds it
  cs.name = "K";
  cs.orientation = 3;
  cs.axes = {Axis(2, "E", "m"), Axis(3, "N", "m"), Axis(4, "D", "m")};
  Vertex origin;
  origin.name = "O";
  origin.x = 1.0;
  origin.y = -2.0;
  origin.z = 0.5;
  cs.originVertex.push_back(origin);
  cs.inSys = 1;
  cs.semiMajorAxis = 2.0;
  cs.hasEpsgId = true;
  cs.epsgId = 23031;
  m.units = {{10, "U", 0, 0, 0, 0, 0, {}}};
  m.horizons = {{20, "H", 0, 0, 0, 0, 0, {}}};
  m.nameValuePairs = {{"k", "v"}};
  History h;
  h.id = 60;
  h.changeDescription = "ab";
  h.timeStamp = "t";
  h.outputs = {{2, 1}};
  m.histories = {h};
  EventDescr e;
  e.id = 30;
  e.name = "E";
  m.eventDescriptions = {e};
  m.rotation = 1.5f;
  m.reservoirs = {{50, "R", {10}, {}}};
  m.logicalOrder = {{5, 20}, {4, 10}, {63, 30}};
  m.items = {{"documents", {ItemValue::Int64(0x123456789)}},
             {"zz", {ItemValue::String("abc"), ItemValue::Int(7)}}};
  m.trailer.codeVersion = "37.0";
  m.trailer.runCountMark = 0;
  m.trailer.intMark = 255;  // integers as the run counts: 8 bytes, big-endian

  const std::string eod = BYTES("\x00\x04" "EOD\x00");
  const std::string zero = Zeros(8);
  auto id = [](const char* low) { return Zeros(7) + std::string(low, 1); };
  const std::string expected =
      BYTES("\x25" "Rescue Model File") +
      BYTES("\x00\x00\x00\x02") +                      // save counter
      BYTES("\x00\x02" "C\x00") +                      // name
      // Coordinate system.
      BYTES("\x00\x00\x00\x01\x00\x00\x00\x01") +      // id
      BYTES("\x00\x02" "K\x00") + id("\x03") +
      id("\x02") + BYTES("\x00\x02" "E\x00") + BYTES("\x00\x02" "m\x00") + eod +
      id("\x03") + BYTES("\x00\x02" "N\x00") + BYTES("\x00\x02" "m\x00") + eod +
      id("\x04") + BYTES("\x00\x02" "D\x00") + BYTES("\x00\x02" "m\x00") + eod +
      id("\x01") +                                     // origin vertex present
      BYTES("\x00\x02" "O\x00") +
      BYTES("\x3f\xf0\x00\x00\x00\x00\x00\x00") +      // 1.0
      BYTES("\xc0\x00\x00\x00\x00\x00\x00\x00") +      // -2.0
      BYTES("\x3f\xe0\x00\x00\x00\x00\x00\x00") +      // 0.5
      zero + eod +                                     // no coordinate system of its own
      id("\x01") + zero + zero + zero +                // InSys .. InSpheroid
      BYTES("\x40\x00\x00\x00\x00\x00\x00\x00") +      // 2.0
      Zeros(7 * 8) +
      BYTES("\x00\x07" "epsgId\x00") + id("\x04") + BYTES("\x00\x00\x59\xf7") + eod +
      // Units, blocks, horizons, wellbores, sections.
      id("\x01") + id("\x0a") + BYTES("\x00\x02" "U\x00") + zero + eod +
      zero +
      id("\x01") + id("\x14") + BYTES("\x00\x02" "H\x00") + zero + eod +
      zero + zero +
      zero + zero +                                    // reference surfaces, lookups
      id("\x01") + id("\x01") + BYTES("\x00\x02" "k\x00") + id("\x01") + BYTES("\x00\x02" "v\x00") +
      zero +                                           // model property groups
      // Histories.
      id("\x01") + id("\x3c") +
      id("\x02") + BYTES("\x00\x03" "ab\x00") +
      zero +                                           // empty parsable description
      id("\x01") + BYTES("\x00\x02" "t\x00") +
      zero + zero +                                    // parents, inputs
      id("\x01") + id("\x02") + id("\x01") + eod +
      zero + eod +                                     // colour-table list
      zero +                                           // geobodies
      id("\x01") + id("\x1e") + id("\x01") + BYTES("\x00\x02" "E\x00") + zero + eod +
      zero +                                           // fault intersections
      BYTES("\x3f\xc0\x00\x00") +                      // rotation 1.5
      zero + zero +                                    // global geometries, their property groups
      id("\x01") + id("\x32") + id("\x01") + BYTES("\x00\x02" "R\x00") + id("\x01") + id("\x0a") + eod +
      id("\x03") + id("\x05") + id("\x14") + id("\x04") + id("\x0a") + id("\x3f") + id("\x1e") + eod +
      // The model's tagged items.
      BYTES("\x00\x0a" "documents\x00") + id("\x08") + BYTES("\x00\x00\x00\x01\x23\x45\x67\x89") +
      BYTES("\x00\x03" "zz\x00") + id("\x0b") + BYTES("\x00\x00\x00\x03" "abc" "\x00\x00\x00\x07") +
      eod +
      // Trailer: W1 at 22 bytes before the text, W2 at 12.
      Zeros(10) + BYTES("\xff") + Zeros(11) + "written by code version 37.0";
  EXPECT_EQ(WriteModelFile(m), expected);
}

TEST(ModelFileWriter, BinaryVersion4WithFourByteIntegers) {
  Model m;
  m.version = 4;
  m.form = Form::Binary;
  m.name = "Old";
  m.coordinateSystem.name = "L";
  m.coordinateSystem.orientation = 2;
  m.coordinateSystem.axes = {Axis(1, "X", "m"), Axis(2, "Y", "m"), Axis(3, "Z", "m")};
  Vertex origin;
  origin.name = "V";
  origin.x = 0.25;
  origin.z = -1;
  m.coordinateSystem.originVertex.push_back(origin);
  m.coordinateSystem.semiMajorAxis = 9;  // no projection fields before version 6
  m.units = {{7, "U", 9, 8, 0, 0, 0, {}}};
  m.horizons = {{8, "H", 0, 7, 0, 0, 0, {}}};
  m.nameValuePairs = {{"a", "b"}};       // from version 8
  m.trailer.codeVersion = "36.9";        // below 37: 4-byte integers whatever the marks say
  m.trailer.intMark = 0;

  const std::string expected =
      BYTES("\x04") +                                  // version, no title
      BYTES("\x00\x04" "Old\x00") +
      BYTES("\x00\x02" "L\x00") + BYTES("\x00\x00\x00\x02") +
      BYTES("\x00\x00\x00\x01") + BYTES("\x00\x02" "X\x00") + BYTES("\x00\x02" "m\x00") +
      BYTES("\x00\x00\x00\x02") + BYTES("\x00\x02" "Y\x00") + BYTES("\x00\x02" "m\x00") +
      BYTES("\x00\x00\x00\x03") + BYTES("\x00\x02" "Z\x00") + BYTES("\x00\x02" "m\x00") +
      BYTES("\x00\x00\x00\x01") + BYTES("\x00\x02" "V\x00") +
      BYTES("\x3f\xd0\x00\x00\x00\x00\x00\x00") + Zeros(8) + BYTES("\xbf\xf0\x00\x00\x00\x00\x00\x00") +
      Zeros(4) +                                       // the vertex has no coordinate system
      BYTES("\x00\x00\x00\x01") + BYTES("\x00\x00\x00\x07") + BYTES("\x00\x02" "U\x00") +
      BYTES("\x00\x00\x00\x09") + BYTES("\x00\x00\x00\x08") + Zeros(4) +
      Zeros(4) +                                       // blocks
      BYTES("\x00\x00\x00\x01") + BYTES("\x00\x00\x00\x08") + BYTES("\x00\x02" "H\x00") +
      Zeros(4) + BYTES("\x00\x00\x00\x07") + Zeros(4) +
      Zeros(4 * 4) +                                   // wellbores, sections, legacy poly lines, trim vertexes
      Zeros(22) + "written by code version 36.9";
  EXPECT_EQ(WriteModelFile(m), expected);
}

TEST(ModelFileWriter, BinaryVersion11WithoutTrailer) {
  Model m;
  m.version = 11;
  m.form = Form::Binary;
  m.name = "Eleven";
  m.coordinateSystem.name = "L";
  m.coordinateSystem.axes = {Axis(1, "X", "m"), Axis(2, "Y", "m"), Axis(3, "Z", "m")};
  m.coordinateSystem.falseNorthing = 10;
  m.nameValuePairs = {{"a", "b"}};

  // No trailer: integers in 8 bytes, as a fresh reading context takes them.
  const std::string expected =
      BYTES("\x0b") +                                  // version 11: still no title
      BYTES("\x00\x07" "Eleven\x00") +
      BYTES("\x00\x02" "L\x00") + Zeros(8) +
      BYTES("\x00\x00\x00\x00\x00\x00\x00\x01") + BYTES("\x00\x02" "X\x00") + BYTES("\x00\x02" "m\x00") +
      BYTES("\x00\x00\x00\x00\x00\x00\x00\x02") + BYTES("\x00\x02" "Y\x00") + BYTES("\x00\x02" "m\x00") +
      BYTES("\x00\x00\x00\x00\x00\x00\x00\x03") + BYTES("\x00\x02" "Z\x00") + BYTES("\x00\x02" "m\x00") +
      Zeros(8) +                                       // no origin vertex
      Zeros(4 * 8) + Zeros(7 * 8) + BYTES("\x40\x24\x00\x00\x00\x00\x00\x00") +
      Zeros(9 * 8) +                                   // units .. lookups
      BYTES("\x00\x00\x00\x00\x00\x00\x00\x01") +
      BYTES("\x00\x00\x00\x00\x00\x00\x00\x01") + BYTES("\x00\x02" "a\x00") +
      BYTES("\x00\x00\x00\x00\x00\x00\x00\x01") + BYTES("\x00\x02" "b\x00") +
      Zeros(8);                                        // model property groups
  EXPECT_EQ(WriteModelFile(m), expected);
}

TEST(ModelFileWriter, HeadersOfEachFormAndVersion) {
  struct Case {
    Form form;
    int version;
    std::string start;
  };
  const Case cases[] = {
      {Form::Text, 4, "File Version 4\nM\n"},
      {Form::Text, 10, "File Version 10\nM\n"},
      {Form::Text, 11, "File Version 11\nM\n"},  // a form no reader accepts
      {Form::Text, 12, "Rescue Model File Version 12\nM\n"},
      {Form::Text, 14, "Rescue Model File Version 14\n7\nM\n"},
      {Form::Text, 37, "Rescue Model File Version 37\n7\nM\n"},
      {Form::Binary, 4, BYTES("\x04\x00\x02M\x00")},
      {Form::Binary, 11, BYTES("\x0b\x00\x02M\x00")},
      {Form::Binary, 12, BYTES("\x0cRescue Model File\x00\x02M\x00")},
      {Form::Binary, 14, BYTES("\x0eRescue Model File\x00\x00\x00\x07\x00\x02M\x00")},
      {Form::Binary, 38, BYTES("\x26Rescue Model File\x00\x00\x00\x07\x00\x02M\x00")},
  };
  for (const Case& c : cases) {
    Model m = GateModel(c.version);
    m.form = c.form;
    EXPECT_EQ(WriteModelFile(m).substr(0, c.start.size()), c.start) << "version " << c.version;
  }
}

// Every list count set to a distinct number shows which sections a version holds, in their order.
TEST(ModelFileWriter, SectionsFollowTheVersionGates) {
  struct Case {
    int version;
    std::string sections;  // after the coordinate system
  };
  // units 0, blocks 3, horizons 0, wellbores 12, sections 6 in every version; then
  // poly lines 26 and trim vertexes 23 (< 14); reference surfaces 34, lookups 35 (>= 5);
  // name/value pairs (>= 8); model property groups 45 (>= 11); histories, colour tables 53,
  // geobodies 55 (>= 20); event descriptions, fault intersections 65 (>= 24);
  // rotation (>= 25); global geometries 29 (>= 28); their property groups 10 and
  // reservoirs (>= 29); the logical order (>= 30); the model's items (37).
  const Case cases[] = {
      {4, "0\n3\n0\n12\n6\n26\n23\n"},
      {5, "0\n3\n0\n12\n6\n26\n23\n34\n35\n"},
      {7, "0\n3\n0\n12\n6\n26\n23\n34\n35\n"},
      {8, "0\n3\n0\n12\n6\n26\n23\n34\n35\n0\n"},
      {10, "0\n3\n0\n12\n6\n26\n23\n34\n35\n0\n"},
      {11, "0\n3\n0\n12\n6\n26\n23\n34\n35\n0\n45\n"},
      {13, "0\n3\n0\n12\n6\n26\n23\n34\n35\n0\n45\n"},
      {14, "0\n3\n0\n12\n6\n34\n35\n0\n45\n"},
      {19, "0\n3\n0\n12\n6\n34\n35\n0\n45\n"},
      {20, "0\n3\n0\n12\n6\n34\n35\n0\n45\n0\n53\n55\n"},
      {23, "0\n3\n0\n12\n6\n34\n35\n0\n45\n0\n53\n55\n"},
      {24, "0\n3\n0\n12\n6\n34\n35\n0\n45\n0\n53\n55\n0\n65\n"},
      {25, "0\n3\n0\n12\n6\n34\n35\n0\n45\n0\n53\n55\n0\n65\n0.5\n"},
      {27, "0\n3\n0\n12\n6\n34\n35\n0\n45\n0\n53\n55\n0\n65\n0.5\n"},
      {28, "0\n3\n0\n12\n6\n34\n35\n0\n45\n0\n53\n55\n0\n65\n0.5\n29\n"},
      {29, "0\n3\n0\n12\n6\n34\n35\n0\n45\n0\n53\n55\n0\n65\n0.5\n29\n10\n0\n"},
      {30, "0\n3\n0\n12\n6\n34\n35\n0\n45\n0\n53\n55\n0\n65\n0.5\n29\n10\n0\n0\n"},
      {36, "0\n3\n0\n12\n6\n34\n35\n0\n45\n0\n53\n55\n0\n65\n0.5\n29\n10\n0\n0\n"},
      {37, "0\n3\n0\n12\n6\n34\n35\n0\n45\n0\n53\nEOD\n55\n0\n65\n0.5\n29\n10\n0\n0\nEOD\nEOD\n"},
  };
  for (const Case& c : cases) {
    Model m = GateModel(c.version);
    OtherCounts& n = m.counts;
    n.blocks = 3;
    n.wellbores = 12;
    n.sections = 6;
    n.legacyPolyLines = 26;
    n.legacyTrimVertexes = 23;
    n.referenceSurfaces = 34;
    n.lookups = 35;
    n.modelPropertyGroups = 45;
    n.colorTables = 53;
    n.geobodies = 55;
    n.faultIntersections = 65;
    n.globalGeometries = 29;
    n.globalGeometryPropertyGroups = 10;
    EXPECT_EQ(WriteModelFile(m), GateModelStart(c.version) + c.sections) << "version " << c.version;
  }
}

// The neighbour fields of units, horizons and event descriptions across the versions that change them.
TEST(ModelFileWriter, FrameworkRecordsFollowTheVersionGates) {
  struct Case {
    int version;
    std::string sections;  // after the coordinate system
  };
  const std::string neighbours = "1\n; RescueEvent\n900\n21\n0\n1\n; RescueEvent\n901\n0\n32\n";
  const std::string middle = "0\n0\n0\n0\n0\n0\n0\n0\n0\n";  // wellbores .. geobodies
  const Case cases[] = {
      {24, "1\n; Unit\n10\nU\n21\n20\n0\n0\n1\n20\nH\n10\n11\n0\n" + middle +
               "1\n; EventDescr\n30\n1\n6\n0\n"},
      {25, "1\n; Unit\n10\nU\n21\n20\n31\n32\n0\n0\n1\n20\nH\n10\n11\n0\n" + middle +
               "1\n; EventDescr\n30\n1\nE\n1\n6\n0\n0.5\n"},
      {26, "1\n; Unit\n10\nU\n21\n20\n31\n32\n0\n0\n1\n20\nH\n10\n11\n0\n" + middle +
               "1\n; EventDescr\n30\n1\nE\n" + neighbours + "1\n6\n0\n0.5\n"},
      {28, "1\n; Unit\n10\nU\n21\n20\n31\n32\n0\n0\n1\n20\nH\n10\n11\n31\n32\n0\n" + middle +
               "1\n; EventDescr\n30\n1\nE\n" + neighbours + "1\n6\n0\n0.5\n0\n"},
      {30, "1\n; Unit\n10\nU\n0\n0\n1\n20\nH\n0\n" + middle + "1\n; EventDescr\n30\n1\nE\n1\n6\n0\n0.5\n0\n0\n0\n0\n"},
  };
  for (const Case& c : cases) {
    Model m = GateModel(c.version);
    m.units = {{10, "U", 21, 20, 31, 32, 0, {}}};
    m.horizons = {{20, "H", 10, 11, 31, 32, 0, {}}};
    EventDescr e;
    e.id = 30;
    e.name = "E";
    e.next = {1, 900, 21, 0};
    e.previous = {1, 901, 0, 32};
    e.sectionIds = {6};
    m.eventDescriptions = {e};
    EXPECT_EQ(WriteModelFile(m), GateModelStart(c.version) + c.sections) << "version " << c.version;
  }
}

// Stored integers take the width and byte order that the trailer gives a reader.
TEST(ModelFileWriter, StoredIntegersFollowTheTrailer) {
  struct Case {
    const char* codeVersion;
    uint8_t w1, w1Companion, w2, w2Companion;
    std::string coordinateSystemId;  // id 0x01020304
  };
  const Case cases[] = {
      {"", 0, 0, 0, 0, BYTES("\x00\x00\x00\x00\x01\x02\x03\x04")},
      {"36.9", 0, 0, 0, 0, BYTES("\x01\x02\x03\x04")},
      {"37.0", 0, 0, 1, 0, BYTES("\x01\x02\x03\x04")},
      {"37.0", 0, 0, 0, 0, BYTES("\x00\x00\x00\x00\x01\x02\x03\x04")},
      {"37.0", 0, 0, 4, 0, BYTES("\x04\x03\x02\x01\x00\x00\x00\x00")},
      {"37.0", 0, 0, 4, 1, BYTES("\x04\x03\x02\x01")},
      {"37.0", 1, 0, 255, 0, BYTES("\x01\x02\x03\x04")},
      {"37.0", 4, 1, 255, 0, BYTES("\x04\x03\x02\x01")},
      {"37.0", 4, 0, 255, 0, BYTES("\x04\x03\x02\x01\x00\x00\x00\x00")},
      {"37.0", 0, 0, 7, 0, BYTES("\x00\x00\x00\x00\x01\x02\x03\x04")},
      {"37", 0, 0, 1, 0, BYTES("\x01\x02\x03\x04")},
  };
  for (const Case& c : cases) {
    Model m = GateModel(20);
    m.form = Form::Binary;
    m.coordinateSystem.id = 0x01020304;
    m.trailer = {c.codeVersion, c.w1, c.w1Companion, c.w2, c.w2Companion, ""};
    const std::string bytes = WriteModelFile(m);
    // Version, title, save counter and the name "M" come first.
    const size_t idAt = 1 + 17 + 4 + 4;
    EXPECT_EQ(bytes.substr(idAt, c.coordinateSystemId.size()), c.coordinateSystemId) << c.codeVersion;
    if (*c.codeVersion == '\0') continue;
    std::string tail = Zeros(22);
    tail[0] = static_cast<char>(c.w1);
    tail[4] = static_cast<char>(c.w1Companion);
    tail[10] = static_cast<char>(c.w2);
    tail[14] = static_cast<char>(c.w2Companion);
    tail += std::string("written by code version ") + c.codeVersion;
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail) << c.codeVersion;
  }
}

TEST(ModelFileWriter, RefusesWhatTheFileCannotHold) {
  Model m = GateModel(20);
  m.form = Form::Binary;
  m.trailer.codeVersion = "36.9";
  m.coordinateSystem.id = 2147483648LL;
  EXPECT_THROW(WriteModelFile(m), std::invalid_argument);
  m.coordinateSystem.id = -2147483648LL;
  EXPECT_THROW(WriteModelFile(m), std::invalid_argument);
  m.coordinateSystem.id = 2147483647LL;
  EXPECT_NO_THROW(WriteModelFile(m));
  m.name = std::string(65535, 'n');  // with its zero, one byte too many for the 16-bit length
  EXPECT_THROW(WriteModelFile(m), std::invalid_argument);
  m.name.pop_back();
  EXPECT_NO_THROW(WriteModelFile(m));
}

// Each item value kind in both forms of an extension block.
TEST(ModelFileWriter, TaggedItemValues) {
  Model m = GateModel(37);
  m.items = {{"all",
              {ItemValue::String("abc"), ItemValue::Int(-7), ItemValue::UInt(4000000000u),
               ItemValue::Int64(-1), ItemValue::Byte(200), ItemValue::UShort(65535),
               ItemValue::Short(-2), ItemValue::Float(0.1f)}}};
  // Text: item count, length, then one line per item; a 64-bit item keeps its low 32 bits.
  const std::string lines = "abc\n-7\n4000000000\n4294967295\n200\n65535\n-2\n0.100000001\n";
  const std::string text = WriteModelFile(m);
  const std::string textTail = "all\n8\n" + std::to_string(lines.size()) + "\n" + lines + "EOD\n";
  ASSERT_GE(text.size(), textTail.size());
  EXPECT_EQ(text.substr(text.size() - textTail.size()), textTail);

  m.form = Form::Binary;
  m.trailer = {"37.0", 0, 0, 1, 0, ""};  // 4-byte integers
  const std::string binaryTail =
      BYTES("\x00\x04" "all\x00") + BYTES("\x00\x00\x00\x1c") +
      BYTES("\x00\x00\x00\x03" "abc") + BYTES("\xff\xff\xff\xf9") + BYTES("\xee\x6b\x28\x00") +
      BYTES("\xff\xff\xff\xff") + BYTES("\xc8") + BYTES("\xff\xff") + BYTES("\xff\xfe") +
      BYTES("\x3d\xcc\xcc\xcd") + BYTES("\x00\x04" "EOD\x00") + Zeros(10) + BYTES("\x01") + Zeros(11) +
      "written by code version 37.0";
  const std::string binary = WriteModelFile(m);
  ASSERT_GE(binary.size(), binaryTail.size());
  EXPECT_EQ(binary.substr(binary.size() - binaryTail.size()), binaryTail);
}

TEST(ModelFileWriter, EscapesTextValues) {
  EXPECT_EQ(EscapeForText("a b/c.d"), "a+b%2fc.d");
  EXPECT_EQ(EscapeForText("\x41\xe9"), "A%e9");
  EXPECT_EQ(EscapeForText("+%;"), "%2b%25%3b");
  EXPECT_EQ(EscapeForText(""), "");
}
