// The records a model is described by, for the writer of main model files
// (ModelFileWriter.h). Plain structs: every field is written as given.
#ifndef MODEL_FILE_RECORDS_H
#define MODEL_FILE_RECORDS_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace modelfile {

// One value inside a tagged item, in the item forms of an extension block.
struct ItemValue {
  enum class Kind { String, Int, UInt, Int64, Byte, UShort, Short, Float };
  Kind kind = Kind::Int;
  std::string text;     // String
  int64_t integer = 0;  // every integer kind
  float real = 0;       // Float

  static ItemValue String(const std::string& text);
  static ItemValue Int(int32_t value);
  static ItemValue UInt(uint32_t value);
  static ItemValue Int64(int64_t value);
  static ItemValue Byte(uint8_t value);
  static ItemValue UShort(uint16_t value);
  static ItemValue Short(int16_t value);
  static ItemValue Float(float value);
};

// A tagged item of a version-37 record: the tag line and one extension block.
struct TaggedItem {
  std::string tag;
  std::vector<ItemValue> values;
};

// A (type code, id) pair: history inputs and outputs, logical-order entries.
struct Reference {
  int64_t typeCode = 0;
  int64_t id = 0;
};

struct CoordinateSystemAxis {
  int64_t id = 0;
  std::string name;
  std::string unitOfMeasure;
  std::vector<TaggedItem> items;
};

struct Vertex;

struct CoordinateSystem {
  int64_t id = 0;  // stored from version 20
  std::string name;
  int64_t orientation = 0;
  std::array<CoordinateSystemAxis, 3> axes;
  std::vector<Vertex> originVertex;  // empty, or the one origin vertex
  // Projection fields, stored from version 6.
  int64_t inSys = 0, inZone = 0, inUnit = 0, inSpheroid = 0;
  double semiMajorAxis = 0, eccentricityOrSemiMinorAxis = 0, standardLat = 0, secondLat = 0;
  double centralLong = 0, latOrigin = 0, falseEasting = 0, falseNorthing = 0;
  bool hasEpsgId = false;  // version 37: an "epsgId" item first
  int32_t epsgId = 0;
  std::vector<TaggedItem> items;  // version 37: further items
};

struct Vertex {
  std::string name;
  double x = 0, y = 0, z = 0;
  std::vector<CoordinateSystem> coordinateSystem;  // empty, or the vertex's own system
  std::vector<TaggedItem> items;
};

struct PropertyGroup;

struct Unit {
  int64_t id = 0;
  std::string name;
  // Neighbour ids of files before version 30; the event ids from version 25.
  int64_t nextHorizonId = 0, previousHorizonId = 0;
  int64_t nextEventDescrId = 0, previousEventDescrId = 0;
  int64_t propertyGroupCount = 0;  // written in place of the number of groups when not 0
  std::vector<TaggedItem> items;
  std::vector<PropertyGroup> propertyGroups{};
};

struct BlockUnitHorizonSurface;

struct Horizon {
  int64_t id = 0;
  std::string name;
  int64_t firstUnitId = 0, secondUnitId = 0;              // before version 30
  int64_t firstEventDescrId = 0, secondEventDescrId = 0;  // versions 28 and 29
  int64_t surfaceCount = 0;  // written in place of the number of surfaces when not 0
  std::vector<TaggedItem> items;
  std::vector<BlockUnitHorizonSurface> surfaces{};
};

// A neighbour of an event description in files of versions 26 to 29.
struct EventNeighbour {
  int64_t presence = 0;  // 0: none; any other value is written and followed by the record
  int64_t recordId = 0;
  int64_t horizonId = 0;
  int64_t eventDescrId = 0;
};

struct EventDescr {
  int64_t id = 0;
  std::string name;  // from version 25
  EventNeighbour next, previous;
  std::vector<int64_t> sectionIds;
  std::vector<TaggedItem> items;
};

struct History {
  int64_t id = 0;
  std::string changeDescription, parsableDescription, timeStamp;
  std::vector<int64_t> parentIds;
  std::vector<Reference> inputs, outputs;
  std::vector<TaggedItem> items;
};

struct Reservoir {
  int64_t id = 0;
  std::string name;
  std::vector<int64_t> objectIds;
  std::vector<TaggedItem> items;
};

struct NameValue {
  std::string name, value;
};

// ---- line work ----------------------------------------------------------------------------------
// Each record is written with the fields the version asked stores; a field a
// version lacks is left out, whatever it holds.

// A wireframe stub record: the wireframe id, then the target id.
struct Stub {
  int64_t wireframeId = 0;
  int64_t targetId = 0;
};

struct NodeUV {
  float u = 0, v = 0;
  int64_t surfaceId = 0;
  std::vector<TaggedItem> items;
};

struct NodeBUG {
  int64_t integer = 0;
  float value = 0;
  int64_t geometryId = 0;
  std::vector<TaggedItem> items;
};

struct NodeUVT {
  float u = 0, v = 0;
  int64_t firstId = 0, secondId = 0;
  std::vector<TaggedItem> items;
};

// Before version 7 the coordinates are stored as floats.
struct PolyLineNode {
  int64_t kind = 27;      // from version 27, before the node; 66 is followed by withIdValue
  int64_t withIdValue = 0;
  double x = 0, y = 0, z = 0;
  std::vector<NodeUV> uvs;
  std::vector<NodeBUG> bugs;  // from version 23
  std::vector<NodeUVT> uvts;  // from version 30
  std::vector<TaggedItem> items;
};

struct PolyLine {
  int64_t id = 0;
  Stub start, end;  // before version 28 only the target ids
  std::string codeVersionLine;  // written after the stubs when not empty (versions 28 to 36 of code 37.0 to 37.4)
  std::vector<PolyLineNode> nodes;
  std::vector<TaggedItem> items;
};

struct TrimVertex {
  PolyLineNode node;
  int64_t id = 0;
  std::vector<Stub> polyLines;  // before version 23 the target ids; from version 28 the stubs
  std::vector<TaggedItem> items;
};

struct TrimEdge {
  int64_t id = 0;     // from version 29
  Stub polyLine;      // before version 28 only the target id
  Stub start, end;    // from version 29
  int64_t value = 0;
  std::vector<TaggedItem> items;
};

struct TrimLoop {
  int64_t id = 0;         // from version 24
  std::string loopClass;  // from version 23
  int64_t faceHint = -1;  // from version 28
  int64_t secondValue = 0;  // from version 29
  std::vector<TrimEdge> edges;
  std::vector<TaggedItem> items;
};

// Before version 6 the edges of the first boundary and the first interior loop.
struct EdgeSet {
  int64_t id = 0;                          // from version 28
  int64_t ownerTypeCode = 0, ownerId = 0;  // from version 29
  std::vector<TrimLoop> boundaryLoops, interiorLoops;
  std::vector<TaggedItem> items;
};

// A record of the model wireframe file.
struct WireframeRecord {
  int64_t id = 0;
  int64_t ownerTypeCode = 0, ownerId = 0;
  int64_t trimVertexCount = 0, polyLineCount = 0, edgeSetCount = 0, trimLoopCount = 0;
  std::array<float, 10> values{};  // from version 29
  std::vector<TaggedItem> items;
};

// An entry of the fault intersections' part of the model wireframe file.
struct FaultIntersectionPart {
  int64_t id = 0;
  // Before version 30: the legacy trim-loop id, led by 1 and a stub in versions 28 and 29 when hasStub.
  // From version 30: a flag, 1 with hasStub, then the stub.
  bool hasStub = false;
  Stub stub;
  int64_t trimLoopId = 0;
  std::vector<TaggedItem> items;  // from version 30
};

// ---- lookups and colours (ModelFileWriterLookups.cpp) ----

// An entry of a lookup: code 37 a text, 38 a table of value pairs; any other
// code (0 for an empty entry) is written alone.
struct LookupItem {
  int64_t typeCode = 0;
  int64_t id = 0;
  std::string translation;  // 37
  int64_t rows = 0;         // 38: written as given
  std::vector<float> pairs;  // 38: the translation floats, written as given
  std::vector<TaggedItem> items;
};

struct Lookup {
  int64_t id = 0;
  std::string name;
  std::vector<LookupItem> entries;
  std::vector<TaggedItem> items;
};

struct Color {
  std::string name;  // from version 15, with the components
  float components[3] = {0, 0, 0};
  std::vector<TaggedItem> items;
};

// A colour table's record in the model's colour-table list.
struct ColorTable {
  int64_t id = 0;
  int64_t recordCount = 0;
  std::vector<TaggedItem> items;
};

struct ColorTableListEntry {
  std::string name;
  std::optional<int64_t> nameLength;  // written in place of the name's length when set
  ColorTable table;
};

// One entry of a "Rescue Color Table File".
struct ColorTableEntry {
  int64_t firstColorFlag = 0, secondColorFlag = 0;  // written as given; a colour follows any value but 0
  Color first, second;
  int16_t firstFlag = 0, secondFlag = 0;
  float firstValue = 0, secondValue = 0;
};

struct ColorTableFile {
  int version = 1;
  int32_t saveCounter = 0;
  std::vector<ColorTableEntry> entries;
  bool endMarker = true;
};

// ---- documents (ModelFileWriterDocuments.cpp) ----

struct Document {
  int64_t id = 0;
  int64_t storedValue = 0;
  int64_t nameFlag = 0;  // written as given; a name follows exactly 1
  std::string name;
  std::vector<std::string> strings;
  std::vector<TaggedItem> items;  // every document record ends with items, at any version
};

struct DocumentFile {
  int version = 1;
  int64_t saveCounter = 0;
  std::vector<Document> documents;
};

// ---- grids, arrays and wellbores (ModelFileWriterWellbores.cpp) ----

struct GridAxis {
  int64_t coordinateSystemAxisId = 0;
  int64_t lowBound = 0, count = 0;
  float origin = 0, step = 0;
  std::vector<TaggedItem> items;
};

struct Grid {
  int64_t id = 0;
  int64_t orientation = 0;
  std::vector<GridAxis> axes;
  std::vector<TaggedItem> items;
};

// The record of a triplet or quadruplet array; before version 14 the
// coordinates stand in it, from version 14 its id.
struct TripletArray {
  int64_t id = 0;
  float missingValue = 0;
  std::vector<float> x, y, z;  // inline, before version 14
  std::vector<TaggedItem> items;
};

// A value array's record; the type code picks the null value's and the
// inline values' form: 40 bytes, 41 16-bit values, 75 ints, 51 and 52 two
// and three floats (with no inline values), any other floats.
struct ValueArray {
  int64_t typeCode = 43;
  std::string propertyName, propertyType, unitOfMeasure;
  int16_t cellCentered = 0;  // from version 5
  int64_t id = 0;            // from version 12
  std::vector<TaggedItem> items;
  double nullValue = 0;
  std::vector<float> nullComponents;  // 51 and 52: the null vector, 0 for components not given
  int64_t lookupId = 0;              // byte and 16-bit arrays
  std::vector<double> inlineValues;  // before version 12
};

struct WellboreProperty {
  int64_t id = 0;                 // from version 20
  int64_t storedTypeCode = 43;    // from version 5, written as given
  ValueArray array;               // its typeCode gives its record's form
  std::vector<TaggedItem> items;
};

struct WellboreSampling {
  std::vector<TaggedItem> items;  // version 37: first in the record
  Grid grid;
  std::optional<int64_t> valueCount;  // written in place of the number of values when set
  std::vector<float> values;  // run-length coded above version 15
  std::vector<WellboreProperty> properties;
};

struct WellboreSurface {
  int64_t surfaceId = 0;
  float values[3] = {0, 0, 0};
  std::vector<TaggedItem> items;
};

struct Wellbore {
  Grid grid;
  int64_t id = 0;
  TripletArray trajectory;
  std::string name;
  std::vector<WellboreSampling> samplings;
  std::vector<WellboreSurface> surfaces;
  std::vector<TaggedItem> items;
};

// ---- properties, property groups and data containers (ModelFileWriterProperties.cpp) ----

// Each field is written from the version its reader takes it from; before
// version 20 the record stores no owner kind and is read as kind 1 (a block
// unit's geometry), whatever ownerKind holds.
struct Property {
  int64_t id = 0;             // from version 11
  int16_t storedFlag = 0;     // from version 21
  int64_t ownerKind = 1;      // from version 20: 1 to 4
  int64_t gridLocation = 0;   // from version 27; surface properties (kind 3) also in versions 21 to 26
  int16_t triangulated = 0;   // kind 3
  int64_t surfaceCode = 3;    // kind 3, from version 21
  int64_t storedTypeCode = 43;  // from version 5, written as given
  int64_t ijSurfaceId = 0;    // kind 3, from version 23
  ValueArray array;           // its typeCode gives its record's form
  int64_t ownerGeometryId = 0;  // from version 18, kinds other than 3 and 4
  int64_t colorTableFlag = 0;   // from version 20, written as given; a record follows exactly 1
  ColorTable colorTable;
  std::vector<TaggedItem> items;
};

struct TimeStep {
  int64_t id = 0;
  std::string name;
  int16_t storedFlag = 0;  // from version 21
  std::vector<int64_t> propertyIds;
  std::optional<int64_t> propertyCount;  // written in place of the number of ids when set
  std::vector<TaggedItem> items;  // version 37, such as "lgrBag"
};

struct PropertyGroup {
  int64_t id = 0;
  std::string name;
  int16_t storedFlag = 0;  // from version 21
  int64_t ownerId = 0;
  std::vector<TimeStep> timeSteps;   // from version 11
  std::vector<Property> properties;  // before version 11
  std::optional<int64_t> listCount;  // written in place of the number of steps or properties when set
  std::vector<TaggedItem> items;
};

struct ModelPropertyGroup {
  int64_t id = 0;
  std::string name;
  int16_t storedFlag = 0;  // from version 21
  std::vector<int64_t> memberIds;
  std::vector<TaggedItem> items;
};

// A container's record: no id, no comment and no items of its own.
struct DataContainer {
  Grid grid;
  std::vector<NameValue> pairs;
  std::vector<Property> properties;
  std::vector<PropertyGroup> groups;
  std::optional<int64_t> pairCount;  // when set, written alone in place of the pairs
  // Written in place of the number of properties or groups when set; the records still follow.
  std::optional<int64_t> propertyCount, groupCount;
};

// A "Rescue Data Container File", read under the main file's version.
struct DataContainerFile {
  int version = 1;
  int64_t saveCounter = 0;
  std::vector<DataContainer> containers;
  std::optional<int64_t> containerCount;  // written in place of the number of containers when set
  bool endMarker = true;
};

// A "Rescue Property File": the body holds the values in the form of the
// element kind (40 bytes, 41 16-bit values, 75 ints, any other floats), float
// and int values run-length coded from version 2.
struct PropertyFile {
  int version = 2;
  int32_t saveCounter = 0;
  int64_t typeCode = 43;
  std::vector<double> values;
};

// A "Rescue Triplet File" of version 3 without a cell table; the measured
// depths follow for a quadruplet (from main-file version 30).
struct TripletFile {
  int32_t saveCounter = 0;
  std::vector<float> x, y, z;
  bool quadruplet = false;
  std::vector<float> md;
};

// ---- surfaces (ModelFileWriterSurfaces.cpp) ----

// Before version 23 the record stores no id.
struct IJSurface {
  int64_t id = 0;
  Grid grid;
  TripletArray nodes;
  std::vector<TaggedItem> items;  // version 37, such as "faceStatus"
};

struct TriangulatedSurface {
  int64_t id = 0;
  std::vector<TaggedItem> items;  // version 37, such as "faceStatus"
};

// The mesh of a triangulated surface, in its "Rescue TSurf File". The body is
// read under the main file's version.
struct TSurfVertex {
  int64_t id = 0;
  float x = 0, y = 0, z = 0;
  std::vector<int64_t> legacy = {0};  // before version 32, written as given
  std::vector<TaggedItem> items;      // version 37
};

struct TSurfFace {
  std::array<int64_t, 3> vertexes{};  // list indexes; vertex ids before version 23
  std::vector<TaggedItem> items;      // version 37
};

struct OctTreeNode {
  std::array<float, 6> values{};
  int64_t vertexFlag = 0;  // written as given; the vertex list indexes follow exactly 1
  std::vector<int64_t> vertexes;
  std::optional<int64_t> vertexCount;  // written in place of the number of indexes when set
  std::array<int64_t, 8> childFlags{};  // written as given; each flag of exactly 1 takes the next child
  std::vector<OctTreeNode> children;
  std::vector<TaggedItem> items;  // version 37
};

struct TSurfFile {
  int version = 1;
  int32_t saveCounter = 0;
  std::vector<TSurfVertex> vertexes;
  std::vector<TSurfFace> faces;
  std::vector<OctTreeNode> nodes;
  // Written in place of the number of vertexes, faces or nodes when set; the records still follow.
  std::optional<int64_t> vertexCount, faceCount, nodeCount;
  std::vector<TaggedItem> items;  // version 37
  bool endMarker = true;
};

// The part every surface record begins with; each field from the version its reader takes it from.
struct SurfacePart {
  IJSurface legacyIJSurface;  // before version 23
  EdgeSet legacyEdgeSet;      // versions 9 to 12
  int64_t surfaceType = 0;    // from version 10
  int64_t colorFlag = 0;      // from version 15, written as given; a colour follows exactly 1
  Color color;
  std::vector<Property> properties;          // from version 20
  std::vector<PropertyGroup> propertyGroups;  // from version 20
  int64_t triangulatedFlag = 0;  // from version 20, written as given; a record follows exactly 1
  TriangulatedSurface triangulated;
  std::vector<IJSurface> ijSurfaces;  // from version 23
  // Written in place of the number of properties, groups or IJ surfaces when set; the records still follow.
  std::optional<int64_t> propertyCount, groupCount, ijSurfaceCount;
  std::vector<TaggedItem> items;  // version 37, such as "properties"
};

struct Section {
  SurfacePart surface;
  int64_t id = 0;
  std::string name;
  int16_t faultFlag = 0;     // before version 6
  int64_t surfaceType = 0;   // versions 6 to 9
  std::vector<TaggedItem> items;
};

struct ReferenceSurface {
  SurfacePart surface;
  int64_t id = 0;
  std::vector<TaggedItem> items;
};

struct BlockUnitHorizonSurface {
  SurfacePart surface;
  EdgeSet legacyEdgeSet;  // before version 6
  int64_t id = 0;
  int64_t firstBlockUnitId = 0, secondBlockUnitId = 0;
  std::vector<TaggedItem> items;
};

// A property's part of the model wireframe file.
struct PropertyWireframePart {
  std::vector<Stub> trimLoopStubs;  // from version 28
  std::vector<TrimLoop> trimLoops;  // before version 28
  std::vector<TaggedItem> items;
};

// A surface's part of the model wireframe file.
struct SurfaceWireframePart {
  EdgeSet edgeSet;   // before version 28
  int64_t stubFlag = 0;  // from version 28, written as given; a stub follows any value above 0
  Stub stub;
  std::vector<PropertyWireframePart> properties;  // from version 20, one per property of the surface
  std::vector<TaggedItem> items;
};

// ---- geometries (ModelFileWriterGeometries.cpp) ----

struct GeometryUnit {
  int64_t id = 0;
  int64_t reference = 0, topLayer = 0, bottomLayer = 0;
  std::vector<TaggedItem> items;
};

struct PillarLink {
  int64_t i = 0, j = 0, extra = 0;
  float threshold = 0;
  std::vector<TaggedItem> items;
};

// A position of the pillar table: its kind, then the record of kinds 1 to 5;
// 0 and any other kind are written alone. The values of kinds 1 to 4 are
// written as given (their count is the reader's to know), run-length coded in
// side files of version 2 or more; a pillar's z arrays are always coded.
struct Column {
  int64_t kind = 0;
  std::vector<float> values;   // 1: a z per level; 3: the x, the y, then the z of the levels; 4: 24 per level
  float top[3] = {0, 0, 0};    // 2
  float bottom[3] = {0, 0, 0};  // 2
  std::vector<float> innerZ;    // 2
  std::vector<std::array<float, 3>> controlPoints;  // 5
  std::vector<std::array<float, 3>> coefficients;   // 5: twice the count written, those of x first
  std::optional<int64_t> coefficientCount;          // 5: written in place of half the triples when set
  std::vector<PillarLink> link1, link2;             // 5: empty, or the one link
  int16_t vertical = 0;                             // 5
  int64_t levelCount = 0;                           // 5
  std::vector<std::vector<float>> zArrays;          // 5: from version 35 their count first; before, the first alone
  std::vector<TaggedItem> items;
};

struct SurfaceCell {
  int64_t ijSurfaceId = 0, first = 0, second = 0, intValue = 0;
  int64_t valueCount = 0;     // written as given; eight floats follow exactly 8
  std::vector<float> values;  // written when the count is 8
  std::vector<TaggedItem> items;
};

struct WellboreCell {
  int64_t wellboreId = 0, cellIndex = 0;
  std::vector<TaggedItem> items;
};

struct SurfaceToGrid {
  int64_t id = 0, ijSurfaceId = 0;
  std::vector<int64_t> first, second;  // the count written is that of first
  std::vector<TaggedItem> items;       // version 37, such as "properties"
};

struct CellPair {
  int64_t i1 = 0, j1 = 0, k1 = 0, i2 = 0, j2 = 0, k2 = 0;
  int64_t face1 = 0, face2 = 0;  // from version 33
};

struct StairSteppedFault {
  int64_t id = 0, ijSurfaceId = 0;
  std::vector<CellPair> pairs;
  std::vector<TaggedItem> items;  // version 37: "lgrIDs", "properties"
};

// Arrays of 64-bit values; an optional one is led by its presence flag.
struct ParametricMap {
  int64_t n = 0, m = 0;
  std::vector<int64_t> n1, n4, n5, m1;
  std::optional<std::vector<int64_t>> n2, n3, m2, m3, m4;
  std::vector<TaggedItem> items;
};

struct InterfaceSurface {
  int16_t flag = 0;
  int64_t n = 0, m = 0;
  std::vector<int64_t> n1, n4, n5, n6, m1, m2, m5;
  std::optional<std::vector<int64_t>> n2, n3, m3, m4;
  std::vector<TaggedItem> items;
};

// Five groups of a count and an extra value, with their arrays: three float
// arrays and two integer arrays in the first two, then one, four and one.
struct UnstructuredGrid {
  int64_t counts[5] = {0, 0, 0, 0, 0};
  int64_t extras[5] = {0, 0, 0, 0, 0};
  std::vector<float> floats[3];
  std::vector<int64_t> ints[8];
};

struct RadialGrid {
  int64_t maxK = 0, maxJ = 0, maxI = 0;
  int16_t jFlag = 0;
  std::vector<float> x, y, z;               // coded
  std::vector<std::vector<float>> kArrays;  // none, or the four (coded)
  std::vector<TaggedItem> items;
};

// A geometry's data: its whole record before version 14, else the body of its
// side file; each field from the version its reader takes it from.
struct GeometryData {
  float missingValue = 0;
  bool structured = true;  // the geometry's refinement grid type is 0
  int64_t ni = 0, nj = 0, nk = 0;
  std::vector<Column> columns;  // j fastest; as many as given
  std::vector<SurfaceCell> surfaceCells;
  std::vector<WellboreCell> wellboreCells;
  std::vector<int64_t> kLayerValues;  // from version 5
  int64_t topSurfaceId = 0, bottomSurfaceId = 0;
  float topOffset = 0, bottomOffset = 0, kLayerThickness = 0;
  int64_t lapType = 0;
  int64_t statusCount = 0;     // from version 14: the status bits, 2 to a value
  std::vector<uint32_t> statusWords;  // written as given
  std::optional<int32_t> saveCounter;  // written after the status when set (side files before version 3)
  int64_t colorFlag = 0;  // versions 15 to 21, written as given; a colour follows exactly 1
  Color color;
  std::vector<SurfaceToGrid> surfaceToGrids;  // from version 20
  std::vector<StairSteppedFault> faults;      // from version 30
  std::vector<ParametricMap> map;             // from version 33: none or one
  std::vector<InterfaceSurface> interfaces;
  std::vector<UnstructuredGrid> unstructured;  // none or one
  std::vector<RadialGrid> radial;              // none or one
  std::vector<TaggedItem> items;
};

struct Geometry {
  int64_t id = 0;  // from version 14
  Grid grid;       // from version 14
  std::vector<GeometryUnit> units;    // from version 28
  std::vector<Property> properties;   // from version 28
  int64_t referenceId = 0, lgrType = 0, lgrGridType = 0;  // from version 33
  int64_t parent[6] = {0, 0, 0, 0, 0, 0};
  // Written as coded floats before version 36, as coded doubles from it.
  std::vector<double> xWeights, yWeights, zWeights;
  std::vector<Geometry> lgrs;
  std::vector<TaggedItem> items;  // version 37, such as "referenceName"
  GeometryData data;              // the record before version 14
};

// ---- geobodies and fault intersections (ModelFileWriterGeobodies.cpp) ----

// A typed reference to another object of the model.
struct GeobodySurface {
  int64_t id = 0;
  int64_t targetType = 0, targetId = 0;
  int64_t storedInt = 0;
  std::vector<TaggedItem> items;
};

struct GeobodyVolume {
  int64_t id = 0;
  std::vector<GeobodySurface> surfaces;
  std::optional<int64_t> surfaceCount;  // written in place of the number of surfaces when set
  std::vector<TaggedItem> items;
};

struct GeobodyPart {
  int64_t id = 0;
  std::vector<int64_t> propertyGroupIds;
  std::vector<Geometry> geometries;
  std::vector<GeobodyVolume> volumes;
  std::vector<Property> properties;  // before version 28, each naming its geometry
  std::vector<int64_t> blockUnitIds;
  int64_t colorFlag = 0;  // from version 22, written as given; a colour follows exactly 1
  Color color;
  // Written in place of the number of volumes or block-unit ids when set; what is given still follows.
  std::optional<int64_t> volumeCount, blockUnitCount;
  std::vector<TaggedItem> items;
};

struct Geobody {
  int64_t id = 0;
  std::string name;
  std::vector<PropertyGroup> propertyGroups;
  std::vector<GeobodyPart> parts;
  std::optional<int64_t> partCount;  // written in place of the number of parts when set
  std::vector<TaggedItem> items;
};

struct FaultIntersection {
  int64_t id = 0;
  int64_t firstSectionId = 0, secondSectionId = 0;
  std::vector<TaggedItem> items;
};

// A geobody surface's part of the model wireframe file.
struct GeobodySurfaceWireframePart {
  EdgeSet edgeSet;        // before version 28
  int64_t stubFlag = 0;   // from version 28, written as given; a stub follows any value above 0
  Stub stub;
};

// A geobody volume's part of the model wireframe file: its edge sets, then its surfaces' parts.
struct GeobodyVolumeWireframePart {
  std::vector<EdgeSet> edgeSets;  // before version 28
  std::vector<Stub> stubs;        // from version 28
  std::vector<GeobodySurfaceWireframePart> surfaces;  // one per surface of the volume
};

// A "Rescue Geometry File": the body is read under the main file's version.
struct GeometryFile {
  int version = 3;
  int32_t saveCounter = 0;  // after the header from version 3
  GeometryData data;
  bool endMarker = true;
};

}  // namespace modelfile

#endif
