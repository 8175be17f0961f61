// Writes the example model set: one binary and one text model, each in a model
// directory of its own (<dir>/Example/Example.bin, <dir>/ExampleText/ExampleText.txt),
// so that either directory can be opened by name, with the side files their
// records name: the wellbore's trajectory and property values, the colour
// table's entries, the document list, the surfaces' node coordinates and the
// fault's throw values, the reference surface's mesh with its dip values,
// the line work of the sections' and a block unit's wireframes, the global
// and block units' geometries' data and their properties' values. Its units
// and the model hold property groups with time steps; a fault and a boundary
// section, a reference surface and two horizon surfaces hold IJ surfaces, and
// the sections their edge sets; a block of two block units lies between the
// horizon surfaces, its macro volumes bounded by the sections; a geobody lies
// against the fault, which meets the boundary.
//
// Every coordinate is stored relative to the coordinate system's origin
// vertex, which keeps the stored floats exact, and every value array carries
// the minimum and maximum of its values.
//
// The objects fit together as in a field's model: the cell geometries lie
// between the horizons that bound their units, the well goes down through the
// reservoir where its radial refinement lies, the sections stand steep, and
// the block's geometries lie side by side between the fault and the boundary.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "ExampleField.h"
#include "ModelFileWriter.h"
#include "RescueArray.h"
#include "RescueContext.h"
#include "RescueProperty.h"

namespace {

using namespace modelfile;
using namespace example;

// ---- value arrays ----

// The values of every array of the example, by array id; each goes to the
// property file "<main>.<id>".
std::map<int64_t, PropertyFile> ExampleValues() {
  std::map<int64_t, PropertyFile> files;
  auto add = [&](int64_t id, int64_t typeCode, std::vector<double> values) {
    PropertyFile& file = files[id];
    file.typeCode = typeCode;
    file.values = std::move(values);
  };
  add(75, 43, {0.25, 0.5, 0.125, 0});        // the well's porosity
  add(77, 75, {1, 1, 2, -1});                // its zones, the last one null
  add(79, 40, {1, 3, 255, 1});               // its facies codes, the third one null
  add(605, 43, {12.5, 10, 7.5, 15, 11, 8});  // the fault's throw
  add(677, 43, {2.5, 4});                    // the mesh's dips
  add(115, 43, {0.6, 0.7, 0.65, 0.8});       // the field grid's net to gross
  // One cell value for each block-unit geometry's property (116 to 119).
  for (int64_t id = 116; id <= 119; ++id) add(id, 43, {0.2 + 0.05 * static_cast<double>(id - 116)});
  return files;
}

// The bounds the library computes for values of the given kind: its own array,
// read from the record this writer writes, with the values in memory.
template <typename A>
std::pair<typename A::T, typename A::T> LibraryBounds(const ValueArray& record, const std::vector<double>& values) {
  using T = typename A::T;
  Property holder;
  holder.storedTypeCode = record.typeCode;
  holder.array = record;
  const std::string bytes = WritePropertyRecord(holder, Form::Text, 37);
  std::unique_ptr<FILE, int (*)(FILE*)> stream(tmpfile(), fclose);
  if (!stream || fwrite(bytes.data(), 1, bytes.size(), stream.get()) != bytes.size())
    throw std::runtime_error("cannot hold the record of array " + std::to_string(record.id));
  rewind(stream.get());
  RescueContext context;
  context.ReadFileVersion = context.FileVersion = 37;
  RescueProperty property(&context, stream.get());
  A* array = dynamic_cast<A*>(property.ValueArray);
  if (array == nullptr) throw std::runtime_error("array " + std::to_string(record.id) + " reads as another kind");
  array->Values = static_cast<T*>(malloc(values.size() * sizeof(T) + 1));
  for (size_t i = 0; i < values.size(); ++i) array->Values[i] = static_cast<T>(values[i]);
  array->ValueLength = static_cast<int64_t>(values.size());
  array->ComputeMinMax(nullptr, 2);
  return {array->MinValue, array->MaxValue};
}

// The array's minimum and maximum items, as a writer stores them once it has
// computed them: clean, in the form of the array's element kind.
void SetMinMax(ValueArray& array, const std::vector<double>& values) {
  std::vector<ItemValue> bounds;
  if (array.typeCode == 75) {
    const auto b = LibraryBounds<RescueArrayInt>(array, values);
    bounds = {ItemValue::Int(b.first), ItemValue::Int(b.second)};
  } else if (array.typeCode == 40) {
    const auto b = LibraryBounds<RescueArrayByte>(array, values);
    bounds = {ItemValue::Byte(b.first), ItemValue::Byte(b.second)};
  } else {
    const auto b = LibraryBounds<RescueArrayFloat>(array, values);
    bounds = {ItemValue::Float(b.first), ItemValue::Float(b.second)};
  }
  array.items = {{"dirtyMinMax", {ItemValue::Short(0)}}, {"minMax", bounds}};
}

constexpr int64_t kDocumentsId = 90;
constexpr int64_t kNodes = 4;

Grid WellGrid(int64_t id, int64_t axisId) {
  Grid grid;
  grid.id = id;
  grid.axes = {{axisId, 0, kNodes, 0, 0, {}}};
  return grid;
}

WellboreProperty WellProperty(int64_t id, int64_t typeCode, const char* name, double nullValue) {
  WellboreProperty property;
  property.id = id;
  property.storedTypeCode = typeCode;
  property.array.typeCode = typeCode;
  property.array.propertyName = name;
  property.array.propertyType = name;
  property.array.unitOfMeasure = typeCode == 43 ? "frac" : "none";
  property.array.id = id + 1;
  property.array.nullValue = nullValue;
  property.array.lookupId = typeCode == 40 ? 60 : 0;
  return property;
}

// A well of four stations down the depth axis (its trajectory in
// WriteSideFiles), sampled twice: its logs at four measured depths, two in the
// Upper Sand, one in the Lower Sand and one under the reservoir, where the
// zone is null.
Wellbore ExampleWellbore() {
  Wellbore well;
  well.grid = WellGrid(71, 4);
  well.id = 70;
  well.trajectory.id = 72;
  well.trajectory.missingValue = -999;
  well.name = "Well 1";
  WellboreSampling logs;
  logs.items = {{"timeStamp", {ItemValue::String("2026-01-10T08:00:00 Z")}}};
  logs.grid = WellGrid(73, 0);
  logs.values = {1961, 1971, 1991, 2016};
  logs.properties = {WellProperty(74, 43, "Porosity", -999), WellProperty(76, 75, "Zone", -1)};
  WellboreSampling core;
  core.items = {{"timeStamp", {ItemValue::String("2026-01-12T08:00:00 Z")}}};
  core.grid = WellGrid(80, 0);
  core.properties = {WellProperty(78, 40, "Facies", 255)};
  well.samplings = {logs, core};
  return well;
}

// ---- surfaces ----

constexpr int64_t kFaultWireframeId = 650, kBoundaryWireframeId = 660;
constexpr int64_t kMeshId = 670;  // the reference surface's triangulated surface; its vertexes 671 to 674

// Its grid (id + 1) of 3 x 2 nodes, both axes counted from 1: over the
// easting and northing axes, or for a section along its strike (northing) and
// down its dip (depth); its nodes (id + 2) in a triplet file.
IJSurface ExampleIJSurface(int64_t id, bool section) {
  IJSurface ij;
  ij.id = id;
  ij.grid.id = id + 1;
  ij.grid.axes = {{section ? 3 : 2, 1, 3, 0, 0, {}}, {section ? 4 : 3, 1, 2, 0, 0, {}}};
  ij.nodes.id = id + 2;
  ij.nodes.missingValue = -999;
  return ij;
}

// A surface part of one IJ surface (its id is the surface's + 1); that of a
// fault or a boundary (types 1 and 3) is a section's.
SurfacePart ExampleSurfacePart(int64_t surfaceId, int64_t surfaceType) {
  SurfacePart part;
  part.surfaceType = surfaceType;
  part.ijSurfaces = {ExampleIJSurface(surfaceId + 1, surfaceType == 1 || surfaceType == 3)};
  return part;
}

// "Main Fault" carries the throw (604, of array 605) on its IJ surface, named
// by the time step 607 of its group 606; "East Boundary" bounds the field.
// The reference surface lies above the Top Reservoir, the horizon surfaces
// on the Top and the Base Reservoir.
void AddSurfaces(Model& m) {
  Section fault;
  fault.surface = ExampleSurfacePart(kFaultId, 1);
  fault.surface.colorFlag = 1;
  fault.surface.color = {"Red", {1, 0, 0}, {}};
  Property throwProperty = ExampleProperty(604, 3, 605, "Throw", "LENGTH", "m", -999);
  throwProperty.ijSurfaceId = kFaultId + 1;
  fault.surface.properties = {throwProperty};
  PropertyGroup throws;
  throws.id = 606;
  throws.name = "Fault throws";
  throws.timeSteps = {{607, "2026", 0, {604}, std::nullopt, {}}};
  fault.surface.propertyGroups = {throws};
  fault.id = kFaultId;
  fault.name = "Main Fault";
  Section boundary;
  boundary.surface = ExampleSurfacePart(kBoundaryId, 3);
  boundary.id = kBoundaryId;
  boundary.name = "East Boundary";
  m.sections = {fault, boundary};
  ReferenceSurface reference;
  reference.surface = ExampleSurfacePart(kReferenceId, 0);
  reference.id = kReferenceId;
  // Its mesh carries the dip of each face (676, of array 677).
  reference.surface.triangulatedFlag = 1;
  reference.surface.triangulated.id = kMeshId;
  Property dip = ExampleProperty(676, 3, 677, "Dip", "ANGLE", "deg", -999);
  dip.gridLocation = 1;
  dip.triangulated = 1;
  reference.surface.properties = {dip};
  m.referenceSurfaces = {reference};
  // Between the block units of the block (AddBlocks).
  BlockUnitHorizonSurface top;
  top.surface = ExampleSurfacePart(kTopSurfaceId, 4);
  top.id = kTopSurfaceId;
  top.firstBlockUnitId = 700;
  top.secondBlockUnitId = 701;
  BlockUnitHorizonSurface base = top;
  base.surface = ExampleSurfacePart(kBaseSurfaceId, 4);
  base.id = kBaseSurfaceId;
  base.firstBlockUnitId = 701;
  base.secondBlockUnitId = 0;
  m.horizons[0].surfaces = {top};
  m.horizons[2].surfaces = {base};
}

PolyLineNode NodeAt(const Point& p) {
  PolyLineNode node;
  node.x = p.x;
  node.y = p.y;
  node.z = p.z;
  return node;
}

// A section's wireframe (its id W): the poly line W + 1 from trim vertex
// W + 2 at one end of the trace to W + 3 at the other, through its midpoint,
// and the edge set W + 4 whose boundary loop W + 5 is the edge W + 6 on that
// line.
WireframeSideFile SectionLineWork(Form form, int64_t w, int64_t ownerId, const Point& from, const Point& to) {
  WireframeSideFile file;
  file.form = form;
  file.saveCounter = 1;
  PolyLine line;
  line.id = w + 1;
  line.start = {w, w + 2};
  line.end = {w, w + 3};
  line.nodes = {NodeAt({(from.x + to.x) / 2, (from.y + to.y) / 2, (from.z + to.z) / 2})};
  file.polyLines = {line};
  TrimVertex start;
  start.id = w + 2;
  start.node = NodeAt(from);
  start.polyLines = {{w, w + 1}};
  TrimVertex end = start;
  end.id = w + 3;
  end.node = NodeAt(to);
  file.trimVertexes = {start, end};
  EdgeSet edgeSet;
  edgeSet.id = w + 4;
  edgeSet.ownerTypeCode = 6;
  edgeSet.ownerId = ownerId;
  edgeSet.boundaryLoops = {{w + 5, "Fault trace", -1, 0, {{w + 6, {w, w + 1}, {w, w + 2}, {w, w + 3}, 1, {}}}, {}}};
  file.edgeSets = {edgeSet};
  return file;
}

// A section's trace on the Top Reservoir from the field's south edge to its north edge.
WireframeSideFile SectionTrace(Form form, int64_t w, int64_t ownerId, float east) {
  return SectionLineWork(form, w, ownerId, OnSection(east, 0, TopReservoir(east, 0)),
                         OnSection(east, kFieldNorth, TopReservoir(east, kFieldNorth)));
}

// ---- blocks ----

constexpr int64_t kBlockId = 680, kUpperBlockUnitId = 700, kLowerBlockUnitId = 701;
constexpr int64_t kBlockUnitWireframeId = 690;
constexpr int64_t kUpperVolumeId = 720, kLowerVolumeId = 730;

// The block unit's wireframe (its id W): the poly line W + 1 from trim vertex
// W + 2 on the fault to W + 3 on the boundary along the north edge of the
// upper block unit's top, and the edge sets W + 4 and W + 7 of the volume's
// two horizons, each of one boundary loop (W + 5, W + 8) of one edge (W + 6,
// W + 9) on that line.
WireframeSideFile BlockUnitLineWork(Form form, int64_t w) {
  WireframeSideFile file =
      SectionLineWork(form, w, kUpperVolumeId, {kFaultEast, kFieldNorth, TopReservoir(kFaultEast, kFieldNorth)},
                      {kBoundaryEast, kFieldNorth, TopReservoir(kBoundaryEast, kFieldNorth)});
  file.edgeSets[0].ownerTypeCode = 44;
  file.edgeSets[0].boundaryLoops[0].loopClass = "Top outline";
  EdgeSet base = file.edgeSets[0];
  base.id = w + 7;
  base.boundaryLoops = {{w + 8, "Base outline", -1, 0, {{w + 9, {w, w + 1}, {w, w + 2}, {w, w + 3}, 1, {}}}, {}}};
  file.edgeSets.push_back(base);
  return file;
}

// The nodes of a map surface at that depth below the Top Reservoir: the
// field's corners and the midpoints of its south and north edges.
TripletFile MapNodes(float below) {
  TripletFile nodes;
  for (float y : {0.0f, kFieldNorth})
    for (float x : {0.0f, kFieldEast / 2, kFieldEast}) {
      nodes.x.push_back(x);
      nodes.y.push_back(y);
      nodes.z.push_back(TopReservoir(x, y) + below);
    }
  return nodes;
}

// The nodes of a section: along its strike from the field's south edge to its
// north edge, and down its dip from 1900 m to 2050 m, 3 m deeper in the north
// as the horizons are, well above the Top Reservoir and below the Base.
TripletFile SectionNodes(float east) {
  TripletFile nodes;
  for (float z : {1900.0f, 2050.0f})
    for (float y : {0.0f, kFieldNorth / 2, kFieldNorth}) {
      const Point p = OnSection(east, y, z + y / 100);
      nodes.x.push_back(p.x);
      nodes.y.push_back(p.y);
      nodes.z.push_back(p.z);
    }
  return nodes;
}

float ReferenceDepth(double x, double y) { return TopReservoir(x, y) - kReferenceAbove; }

// The reference surface's mesh: the corners of the field, two faces on the
// diagonal, and one octree node over all four vertexes holding their extent.
TSurfFile ExampleMesh() {
  TSurfFile mesh;
  mesh.saveCounter = 1;
  mesh.vertexes = {{671, 0, 0, ReferenceDepth(0, 0), {}, {}},
                   {672, kFieldEast, 0, ReferenceDepth(kFieldEast, 0), {}, {}},
                   {673, kFieldEast, kFieldNorth, ReferenceDepth(kFieldEast, kFieldNorth), {}, {}},
                   {674, 0, kFieldNorth, ReferenceDepth(0, kFieldNorth), {}, {}}};
  mesh.faces = {{{0, 1, 2}, {}}, {{0, 2, 3}, {}}};
  OctTreeNode node;
  node.values = {0, kFieldEast, 0, kFieldNorth, ReferenceDepth(0, 0), ReferenceDepth(kFieldEast, kFieldNorth)};
  node.vertexFlag = 1;
  node.vertexes = {0, 1, 2, 3};
  mesh.nodes = {node};
  return mesh;
}

// Each file as "<main>.<id>".
bool WriteBeside(const std::string& main, const std::vector<std::pair<int64_t, std::string>>& files) {
  for (const auto& file : files) {
    const std::string path = main + "." + std::to_string(file.first);
    if (!WriteBytes(file.second, path)) {
      fprintf(stderr, "cannot write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}

// The side files the records name, beside the main file.
bool WriteSideFiles(const Model& m, const std::string& main) {
  // From the well head straight down to 1194 m, then on a slant of 15 m east
  // and 36 m north over 760 m to the Top Reservoir at the well's place, and
  // straight down through the reservoir to 26 m under its base.
  TripletFile trajectory;
  trajectory.x = {kWellX - 15, kWellX - 15, kWellX, kWellX};
  trajectory.y = {kWellY - 36, kWellY - 36, kWellY, kWellY};
  trajectory.z = {0, 1194, TopReservoir(kWellX, kWellY), 2030};
  trajectory.quadruplet = true;
  trajectory.md = {0, 1194, 1194 + 761, 1194 + 761 + 76};
  ColorTableFile colors;
  ColorTableEntry sand;
  sand.firstColorFlag = 1;
  sand.first = {"Yellow", {1, 1, 0}, {}};
  sand.firstValue = 1;
  ColorTableEntry shale = sand;
  shale.first = {"Grey", {0.5f, 0.5f, 0.5f}, {}};
  shale.firstValue = 3;
  colors.entries = {sand, shale, ColorTableEntry{}};
  DocumentFile documents;
  Document report;
  report.id = 91;
  report.nameFlag = 1;
  report.name = "Well report";
  report.strings = {"Drilled 2025", "Logged 2026"};
  Document photos;
  photos.id = 92;
  photos.nameFlag = 1;
  photos.name = "Core photos";
  documents.documents = {report, photos};
  std::vector<std::pair<int64_t, std::string>> files = {
      {72, WriteTripletFile(m, trajectory)},
      {65, WriteColorTableFile(m, colors)},
      {kDocumentsId, WriteDocumentFile(m, documents)},
  };
  for (const auto& values : ExampleValues()) files.push_back({values.first, WritePropertyFile(m, values.second)});
  const std::pair<int64_t, TripletFile> surfaces[] = {{kFaultId, SectionNodes(kFaultEast)},
                                                      {kBoundaryId, SectionNodes(kBoundaryEast)},
                                                      {kReferenceId, MapNodes(-kReferenceAbove)},
                                                      {kTopSurfaceId, MapNodes(0)},
                                                      {kBaseSurfaceId, MapNodes(2 * kUnitThickness)}};
  for (const auto& surface : surfaces) files.push_back({surface.first + 3, WriteTripletFile(m, surface.second)});
  files.push_back({kMeshId, WriteTSurfFile(m, ExampleMesh())});
  files.push_back(
      {kFaultWireframeId, WriteWireframeSideFile(SectionTrace(m.form, kFaultWireframeId, kFaultId, kFaultEast))});
  files.push_back({kBoundaryWireframeId,
                   WriteWireframeSideFile(SectionTrace(m.form, kBoundaryWireframeId, kBoundaryId, kBoundaryEast))});
  files.push_back({kBlockUnitWireframeId, WriteWireframeSideFile(BlockUnitLineWork(m.form, kBlockUnitWireframeId))});
  return WriteBeside(main, files);
}

// Groups of the two units and one of the model's global geometries, with
// time steps, and two model property groups over them. The units' steps name
// properties of their block units (AddBlocks); the step of the global
// geometries lists the field grid's property and, through its pair (130, 0),
// the field grid itself.
void AddPropertyGroups(Model& m) {
  PropertyGroup porosity;
  porosity.id = 100;
  porosity.name = "Porosity runs";
  porosity.ownerId = kUpperBlockUnitId;
  porosity.timeSteps = {{101, "2025", 0, {110, 111}, std::nullopt, {}}, {102, "2026", 0, {112}, std::nullopt, {}}};
  PropertyGroup saturation;
  saturation.id = 103;
  saturation.name = "Saturation";
  saturation.ownerId = kLowerBlockUnitId;
  saturation.timeSteps = {{104, "Initial", 0, {113}, std::nullopt, {}}};
  m.units[0].propertyGroups = {porosity};
  m.units[1].propertyGroups = {saturation};
  PropertyGroup averages;
  averages.id = 120;
  averages.name = "Field averages";
  averages.timeSteps = {{121, "2025", 0, {114}, std::nullopt,
                         {{"lgrBag", {ItemValue::Int64(1), ItemValue::Int64(130), ItemValue::Int64(0)}}}}};
  m.globalGeometryPropertyGroups = {averages};
  m.modelPropertyGroups = {{140, "All runs", 0, {100, 103, 120}, {}}, {141, "Upper only", 0, {100}, {}}};
}

// "Central block", between the fault and the boundary: the upper block unit
// 700 in "Upper Sand" below "Top Reservoir", of three geometries side by side
// (west, middle, east) holding the porosity properties 110 to 112 that the
// unit's group names, coloured "Sand"; its volume 720 lies on both sections
// with a side on each and has the edge sets of its horizons in the block
// unit's wireframe. The lower block unit 701 in "Lower Sand" between the two
// horizon surfaces, of one geometry holding the saturation 113, with the
// volume 730 of one side on the boundary.
void AddBlocks(Model& m) {
  BlockUnit upper;
  upper.id = kUpperBlockUnitId;
  upper.blockId = kBlockId;
  upper.unitId = 10;
  upper.firstHorizonSurfaceId = kTopSurfaceId;
  upper.propertyGroupIds = {100};
  upper.geometries = {BlockUnitGeometry(702, "Upper west", 110, "Porosity 2025", kFaultEast, 130, 0),
                      BlockUnitGeometry(704, "Upper middle", 111, "Porosity 2025", 130, 170, 0),
                      BlockUnitGeometry(706, "Upper east", 112, "Porosity 2026", 170, kBoundaryEast, 0)};
  MacroVolume upperVolume;
  upperVolume.id = kUpperVolumeId;
  upperVolume.sectionIds = {kFaultId, kBoundaryId};
  BlockUnitSide onFault;
  onFault.id = kUpperVolumeId + 1;
  onFault.sectionId = kFaultId;
  BlockUnitSide onBoundary = onFault;
  onBoundary.id = kUpperVolumeId + 2;
  onBoundary.sectionId = kBoundaryId;
  upperVolume.sides = {onFault, onBoundary};
  upper.macroVolumes = {upperVolume};
  upper.colorFlag = 1;
  upper.color = {"Sand", {0.9f, 0.8f, 0.4f}, {}};
  BlockUnit lower;
  lower.id = kLowerBlockUnitId;
  lower.blockId = kBlockId;
  lower.unitId = 11;
  lower.firstHorizonSurfaceId = kTopSurfaceId;
  lower.secondHorizonSurfaceId = kBaseSurfaceId;
  lower.propertyGroupIds = {103};
  lower.geometries = {
      BlockUnitGeometry(708, "Lower", 113, "Water saturation", kFaultEast, kBoundaryEast, kUnitThickness)};
  lower.geometries[0].properties[0].array.propertyType = "SATURATION";
  MacroVolume lowerVolume;
  lowerVolume.id = kLowerVolumeId;
  lowerVolume.sectionIds = {kBoundaryId};
  onBoundary.id = kLowerVolumeId + 1;
  lowerVolume.sides = {onBoundary};
  lower.macroVolumes = {lowerVolume};
  Block block;
  block.id = kBlockId;
  block.name = "Central block";
  block.blockUnits = {upper, lower};
  m.blocks = {block};
}

// The data of every geometry and refinement.
bool WriteGeometryFiles(const Model& m, const std::string& main) {
  std::vector<const Geometry*> geometries;
  for (const Geometry& g : m.globalGeometries) {
    geometries.push_back(&g);
    for (const Geometry& lgr : g.lgrs) geometries.push_back(&lgr);
  }
  for (const Block& block : m.blocks)
    for (const BlockUnit& unit : block.blockUnits)
      for (const Geometry& g : unit.geometries) geometries.push_back(&g);
  std::vector<std::pair<int64_t, std::string>> files;
  for (const Geometry* g : geometries) files.push_back({g->id, WriteGeometryFile(m, {3, 1, g->data, true})});
  return WriteBeside(main, files);
}

// ---- geobodies and fault intersections ----

constexpr int64_t kGeobodyId = 760, kIntersectionId = 770;

// "Salt Dome": one coloured part bounded by a volume whose one surface lies on
// the main fault; the main fault meets the east boundary.
void AddGeobodies(Model& m) {
  Geobody dome;
  dome.id = kGeobodyId;
  dome.name = "Salt Dome";
  GeobodyPart part;
  part.id = kGeobodyId + 1;
  part.volumes = {{kGeobodyId + 2, {{kGeobodyId + 3, 6, kFaultId, 0, {}}}, {}, {}}};
  part.colorFlag = 1;
  part.color = {"Salt", {0.9f, 0.9f, 1}, {}};
  dome.parts = {part};
  m.geobodies = {dome};
  m.faultIntersections = {{kIntersectionId, kFaultId, kBoundaryId, {}}};
}

// Every value array of the model gets the bounds of its values.
void SetArrayBounds(Model& m) {
  const std::map<int64_t, PropertyFile> values = ExampleValues();
  auto bound = [&](ValueArray& array) { SetMinMax(array, values.at(array.id).values); };
  auto boundAll = [&](std::vector<Property>& properties) {
    for (Property& property : properties) bound(property.array);
  };
  std::function<void(Geometry&)> boundGeometry = [&](Geometry& g) {
    boundAll(g.properties);
    for (Geometry& lgr : g.lgrs) boundGeometry(lgr);
  };
  for (Wellbore& well : m.wellbores)
    for (WellboreSampling& sampling : well.samplings)
      for (WellboreProperty& property : sampling.properties) bound(property.array);
  for (Section& section : m.sections) boundAll(section.surface.properties);
  for (ReferenceSurface& surface : m.referenceSurfaces) boundAll(surface.surface.properties);
  for (Horizon& horizon : m.horizons)
    for (BlockUnitHorizonSurface& surface : horizon.surfaces) boundAll(surface.surface.properties);
  for (Geometry& g : m.globalGeometries) boundGeometry(g);
  for (Block& block : m.blocks)
    for (BlockUnit& unit : block.blockUnits)
      for (Geometry& g : unit.geometries) boundGeometry(g);
}

Model ExampleModel(Form form) {
  Model m;
  m.version = 37;
  m.form = form;
  m.saveCounter = 1;
  m.name = form == Form::Binary ? "Example" : "Example Text";

  CoordinateSystem& cs = m.coordinateSystem;
  cs.id = 1;
  cs.name = "ED50 UTM 31N";
  cs.orientation = 0;
  cs.axes[0] = {2, "Easting", "m", {}};
  cs.axes[1] = {3, "Northing", "m", {}};
  cs.axes[2] = {4, "Depth", "m", {}};
  Vertex origin;
  origin.name = "Origin";
  origin.x = 452000.5;
  origin.y = 6780000.25;
  origin.z = 0;
  cs.originVertex.push_back(origin);
  cs.inZone = 31;
  cs.semiMajorAxis = 6378388;
  cs.eccentricityOrSemiMinorAxis = 0.0819918899790298;
  cs.centralLong = 3;
  cs.falseEasting = 500000;
  cs.hasEpsgId = true;
  cs.epsgId = 23031;

  // Top Reservoir, Upper Sand, Intra Shale, Channel Erosion, Lower Sand, Base Reservoir, Late Faulting.
  m.units = {{10, "Upper Sand", 0, 0, 0, 0, 0, {}}, {11, "Lower Sand", 0, 0, 0, 0, 0, {}}};
  m.horizons = {{20, "Top Reservoir", 0, 0, 0, 0, 0, {}},
                {21, "Intra Shale", 0, 0, 0, 0, 0, {}},
                {22, "Base Reservoir", 0, 0, 0, 0, 0, {}}};
  EventDescr erosion;
  erosion.id = 30;
  erosion.name = "Channel Erosion";
  EventDescr faulting;
  faulting.id = 31;
  faulting.name = "Late Faulting";
  m.eventDescriptions = {erosion, faulting};
  m.logicalOrder = {{5, 20}, {4, 10}, {5, 21}, {63, 30}, {4, 11}, {5, 22}, {63, 31}};

  Reservoir reservoir;
  reservoir.id = 40;
  reservoir.name = "Main Reservoir";
  reservoir.objectIds = {10, 11};
  m.reservoirs = {reservoir};

  m.nameValuePairs = {{"Field", "Example Field"}, {"Preferred User Orientation", "IJK"}};

  History creator;
  creator.id = 50;
  creator.changeDescription = "Rescue Creator Record: example model set";
  creator.parsableDescription =
      "<vendor>Quorvane</vendor><version>37.6</version><date>2026-01-15T09:30:00 Z</date><user>example</user>";
  creator.timeStamp = "2026-01-15T09:30:00 Z";
  creator.outputs = {{20, 1}};
  m.histories = {creator};

  // Codes 37, 38 and 37, an empty entry and one of a code with no meaning.
  Lookup facies;
  facies.id = 60;
  facies.name = "Facies codes";
  LookupItem sand{37, 61, "Sand", 0, {}, {}};
  LookupItem ranges{38, 62, "", 3, {0, 0.1f, 1, 0.2f, 2, 0.3f}, {}};
  LookupItem shale{37, 63, "Shale", 0, {}, {}};
  LookupItem empty;
  LookupItem unknown;
  unknown.typeCode = 99;
  facies.entries = {sand, ranges, shale, empty, unknown};
  m.lookups = {facies};

  ColorTableListEntry colors;
  colors.name = "Facies colours";
  colors.table.id = 65;
  colors.table.recordCount = 3;
  m.colorTables = {colors};

  m.wellbores = {ExampleWellbore()};
  AddPropertyGroups(m);
  AddSurfaces(m);
  AddBlocks(m);
  AddGeometries(m);
  AddGeobodies(m);
  SetArrayBounds(m);
  m.items = {{"documents", {ItemValue::Int64(kDocumentsId)}}};

  m.rotation = 12.5f;
  // Code version 37.6 with both width marks saying 8-byte big-endian integers.
  m.trailer.codeVersion = "37.6";
  m.trailer.runCountMark = 0;
  m.trailer.intMark = 255;
  return m;
}

// Five wireframes: 70 with line work of every element kind in its side file,
// 71 with a record only, whose owners are not among the example's objects,
// those of the two sections, whose parts name their edge sets, and the upper
// block unit's, whose volume's part names its edge sets; the sides' parts
// name their sections' edge sets.
ModelWireframeFile ExampleWireframeFile(const Model& m) {
  ModelWireframeFile file;
  file.form = m.form;
  file.saveCounter = 1;
  file.wireframes = {{70, 7, 80, 2, 2, 1, 1, {}, {}},
                     {71, 34, 81, 0, 1, 0, 0, {}, {}},
                     {kFaultWireframeId, 6, kFaultId, 2, 1, 1, 0, {}, {}},
                     {kBoundaryWireframeId, 6, kBoundaryId, 2, 1, 1, 0, {}, {}},
                     {kBlockUnitWireframeId, 7, kUpperBlockUnitId, 2, 1, 2, 0, {}, {}}};
  for (const Block& block : m.blocks)
    for (const BlockUnit& unit : block.blockUnits)
      for (const MacroVolume& volume : unit.macroVolumes) {
        MacroVolumeWireframePart part;
        if (volume.id == kUpperVolumeId) {
          part.firstHorizonFlag = part.secondHorizonFlag = 1;
          part.firstHorizonStub = {kBlockUnitWireframeId, kBlockUnitWireframeId + 4};
          part.secondHorizonStub = {kBlockUnitWireframeId, kBlockUnitWireframeId + 7};
        }
        for (const BlockUnitSide& side : volume.sides) {
          const int64_t wireframe = side.sectionId == kFaultId ? kFaultWireframeId : kBoundaryWireframeId;
          SideWireframePart sidePart;
          sidePart.stubFlag = 1;
          sidePart.stub = {wireframe, wireframe + 4};
          part.sides.push_back(sidePart);
        }
        file.macroVolumes.push_back(part);
      }
  // Every surface has its part, in the order of the main file's lists.
  for (const Horizon& horizon : m.horizons)
    for (size_t i = 0; i < horizon.surfaces.size(); ++i) file.horizonSurfaces.emplace_back();
  for (const Section& section : m.sections) {
    SurfaceWireframePart part;
    const int64_t wireframe = section.id == kFaultId ? kFaultWireframeId : kBoundaryWireframeId;
    part.stubFlag = 1;
    part.stub = {wireframe, wireframe + 4};
    part.properties.resize(section.surface.properties.size());
    file.sections.push_back(part);
  }
  for (const ReferenceSurface& surface : m.referenceSurfaces) {
    file.referenceSurfaces.emplace_back();
    file.referenceSurfaces.back().properties.resize(surface.surface.properties.size());
  }
  // The geobody's volume has no edge set, nor has its surface.
  for (const Geobody& geobody : m.geobodies)
    for (const GeobodyPart& part : geobody.parts)
      for (const GeobodyVolume& volume : part.volumes) {
        GeobodyVolumeWireframePart volumePart;
        volumePart.surfaces.resize(volume.surfaces.size());
        file.geobodyVolumes.push_back(volumePart);
      }
  return file;
}

WireframeSideFile ExampleLineWork(Form form) {
  WireframeSideFile file;
  file.form = form;
  file.saveCounter = 1;
  FillSampleLineWork(file, 70);
  // Its lines lie on the Intra Shale at the well, their ends either side of their nodes.
  const auto intraShale = [](float x) { return NodeAt({x, kWellY, TopReservoir(x, kWellY) + kUnitThickness}); };
  for (PolyLine& line : file.polyLines) {
    for (PolyLineNode& node : line.nodes) {
      node = intraShale(kWellX);
      node.uvs = {{0.25f, 0.75f, 90, {}}};
      node.bugs = {{3, 0.5f, 91, {}}};
      node.uvts = {{0.5f, 0.5f, 92, 0, {}}};
    }
  }
  for (TrimVertex& vertex : file.trimVertexes) vertex.node = intraShale(vertex.id == 201 ? kWellX - 10 : kWellX + 10);
  file.edgeSets[0].ownerTypeCode = 7;
  file.edgeSets[0].ownerId = 80;
  file.trimLoops[0].loopClass = "Fault trace";
  return file;
}

bool WriteInModelDirectory(const std::string& dir, const std::string& name, const char* extension,
                           const Model& model) {
  const std::filesystem::path modelDir = std::filesystem::path(dir) / name;
  std::error_code error;
  std::filesystem::create_directories(modelDir, error);
  const std::string path = (modelDir / (name + extension)).string();
  if (error || !WriteModelFile(model, path) ||
      !WriteBytes(WriteModelWireframeFile(ExampleWireframeFile(model)), path + ".wireframe") ||
      !WriteBytes(WriteWireframeSideFile(ExampleLineWork(model.form)), path + ".70")) {
    fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  if (!WriteSideFiles(model, path) || !WriteGeometryFiles(model, path)) return false;
  printf("%s\n", path.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return 2;
  }
  bool ok = WriteInModelDirectory(argv[1], "Example", ".bin", ExampleModel(Form::Binary));
  ok = WriteInModelDirectory(argv[1], "ExampleText", ".txt", ExampleModel(Form::Text)) && ok;
  return ok ? 0 : 1;
}
