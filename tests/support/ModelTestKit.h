// Helpers for the model tests: a reporter that records progress texts, the
// small sample model that every version band is checked with, and an open
// that writes a fixture model to a temporary directory and reads it back.
#ifndef RESCUE_MODEL_TEST_KIT_H
#define RESCUE_MODEL_TEST_KIT_H

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ModelFileWriter.h"
#include "RescueContext.h"
#include "RescueModel.h"
#include "RescueString.h"
#include "TestFiles.h"

class RecordingReporter : public RescueProgressReporter {
 public:
  std::vector<std::string> texts;
  void Report(const char* text) override { texts.push_back(text != nullptr ? text : "(null)"); }
};

// What one open gave: the model (owned here), the context's error text and any thrown message.
struct OpenedModel {
  std::unique_ptr<RescueContext> context;
  std::unique_ptr<RescueModel> model;
  std::string thrown;
  bool threw = false;
  RecordingReporter reporter;

  std::string ErrorText() const {
    return context->ErrorText != nullptr && context->ErrorText->text != nullptr ? context->ErrorText->text : "";
  }
  ~OpenedModel() { model.reset(); }  // the model goes before its context
};

inline std::string ModelFileName(const modelfile::Model& m) {
  return m.form == modelfile::Form::Binary ? "m.bin" : "m.txt";
}

// Opens a file with a fresh context; the delay options as given.
inline std::unique_ptr<OpenedModel> OpenPath(const std::string& path, int16_t delayProperty = 1,
                                             int16_t delayGeometry = 1) {
  auto opened = std::make_unique<OpenedModel>();
  opened->context = std::make_unique<RescueContext>();
  opened->context->DelayPropertyLoad = delayProperty;
  opened->context->DelayGeometryLoad = delayGeometry;
  opened->context->SetProgressReporter(&opened->reporter);
  try {
    opened->model.reset(RescueOpenModel(opened->context.get(), path.c_str()));
  } catch (const char* message) {
    opened->threw = true;
    opened->thrown = message;
  }
  return opened;
}

// Writes the model into the directory as m.bin or m.txt and opens that file.
inline std::unique_ptr<OpenedModel> WriteAndOpen(const TempDir& dir, const modelfile::Model& m,
                                                 int16_t delayProperty = 1, int16_t delayGeometry = 1) {
  const std::string path = dir.File(ModelFileName(m));
  if (!modelfile::WriteModelFile(m, path)) return nullptr;
  return OpenPath(path, delayProperty, delayGeometry);
}

// The node coordinates of the sample IJ surfaces: 3 x 2 nodes.
inline std::vector<float> SampleNodeX() { return {0, 10, 20, 0, 10, 20}; }
inline std::vector<float> SampleNodeY() { return {0, 0, 0, 10, 10, 10}; }
inline std::vector<float> SampleNodeZ() { return {100, 101, 102, 103, 104, 105}; }

// The side files the sample model names, by the id that ends their names:
// the property file of its wellbore property's array (75), the triplet file
// of its trajectory (72), those of its IJ surfaces' nodes (604, 614, 634),
// the property file of its section property's array (606) and the files of
// its global geometry (SampleGeometryFiles).
inline std::vector<std::pair<int64_t, std::string>> SampleGeometryFiles(const modelfile::Model& m);

inline std::vector<std::pair<int64_t, std::string>> SampleSideFiles(const modelfile::Model& m) {
  modelfile::PropertyFile values;
  values.typeCode = m.version >= 5 ? 40 : 43;
  values.values = {1, 2, 1};
  modelfile::TripletFile trajectory;
  trajectory.x = {1, 2, 3};
  trajectory.y = {4, 5, 6};
  trajectory.z = {7, 8, 9};
  trajectory.quadruplet = true;
  trajectory.md = {0, 10, 20};
  modelfile::TripletFile nodes;
  nodes.x = SampleNodeX();
  nodes.y = SampleNodeY();
  nodes.z = SampleNodeZ();
  modelfile::PropertyFile throws;
  throws.values = {5, 6, 7, 8, 9, 10};
  const std::string nodeFile = modelfile::WriteTripletFile(m, nodes);
  std::vector<std::pair<int64_t, std::string>> files = {{75, modelfile::WritePropertyFile(m, values)},
                                                         {72, modelfile::WriteTripletFile(m, trajectory)},
                                                         {604, nodeFile},
                                                         {614, nodeFile},
                                                         {634, nodeFile},
                                                         {606, modelfile::WritePropertyFile(m, throws)}};
  for (auto& file : SampleGeometryFiles(m)) files.push_back(std::move(file));
  return files;
}

// The sample model's side files beside its main file in the directory.
inline void WriteSampleSideFiles(const TempDir& dir, const modelfile::Model& m) {
  const std::string main = dir.File(ModelFileName(m));
  for (const auto& file : SampleSideFiles(m)) modelfile::WriteBytes(file.second, main + "." + std::to_string(file.first));
}

inline modelfile::CoordinateSystemAxis SampleAxis(int64_t id, const char* name, const char* unit) {
  modelfile::CoordinateSystemAxis axis;
  axis.id = id;
  axis.name = name;
  axis.unitOfMeasure = unit;
  return axis;
}

// The sample wellbore: a trajectory over a grid of 3 nodes tied to the depth
// axis, one sampling (taken 2001-02-03T04:05:06 Z from version 37) with three
// values and a byte property naming the lookup 91 (a float property before
// version 5), and a link to a surface 9999 that is not in the model.
// Ids: wellbore 71, its grid 70, trajectory 72, sampling grid 73, property 74, array 75.
inline modelfile::Wellbore SampleWellbore(int version) {
  using namespace modelfile;
  Wellbore w;
  w.grid.id = 70;
  w.grid.axes = {{503, 0, 3, 0, 0, {}}};
  w.id = 71;
  w.trajectory.id = 72;
  w.trajectory.missingValue = -999;
  w.trajectory.x = {1, 2, 3};  // inline before version 14
  w.trajectory.y = {4, 5, 6};
  w.trajectory.z = {7, 8, 9};
  w.name = "Well A";
  WellboreSampling s;
  s.items = {{"timeStamp", {ItemValue::String("2001-02-03T04:05:06 Z")}}};
  s.grid.id = 73;
  s.grid.axes = {{0, 0, 3, 0, 0, {}}};
  s.values = {1.5f, 1.5f, 2};
  WellboreProperty p;
  p.id = 74;
  p.storedTypeCode = version >= 5 ? 40 : 43;
  p.array.typeCode = p.storedTypeCode;
  p.array.propertyName = "facies";
  p.array.propertyType = "FACIES";
  p.array.unitOfMeasure = "none";
  p.array.id = 75;
  p.array.nullValue = 255;
  p.array.lookupId = 91;
  p.array.inlineValues = {1, 2, 1};  // before version 12
  s.properties = {p};
  w.samplings = {s};
  w.surfaces = {{9999, {1, 2, 3}, {}}};
  return w;
}

// An IJ surface of 3 x 2 nodes over the east and north axes, both counted from 1.
// Ids: the IJ surface (stored from version 23), its grid id + 1, its nodes id + 2.
inline modelfile::IJSurface SampleIJSurface(int64_t id) {
  modelfile::IJSurface ij;
  ij.id = id;
  ij.grid.id = id + 1;
  ij.grid.axes = {{501, 1, 3, 0, 0, {}}, {502, 1, 2, 0, 0, {}}};
  ij.nodes.id = id + 2;
  ij.nodes.missingValue = -999;
  ij.nodes.x = SampleNodeX();  // inline before version 14
  ij.nodes.y = SampleNodeY();
  ij.nodes.z = SampleNodeZ();
  return ij;
}

// A surface part holding one IJ surface: the legacy one before version 23, else the list's.
inline modelfile::SurfacePart SampleSurfacePart(int version, int64_t ijSurfaceId, int64_t surfaceType) {
  modelfile::SurfacePart part;
  part.surfaceType = surfaceType;
  if (version < 23) part.legacyIJSurface = SampleIJSurface(ijSurfaceId);
  else part.ijSurfaces = {SampleIJSurface(ijSurfaceId)};
  return part;
}

// The sample section "Fault A" (601, a FAULT): IJ surface 602; a red colour;
// the property 605 "Throw" of float array 606 on that IJ surface, named by the
// time step 608 of its group 607; from version 37 the item "properties" (609).
inline modelfile::Section SampleSection(int version) {
  using namespace modelfile;
  Section section;
  section.surface = SampleSurfacePart(version, 602, 1);
  section.surface.colorFlag = 1;
  section.surface.color = {"Red", {1, 0, 0}, {}};
  Property p;
  p.id = 605;
  p.ownerKind = 3;
  p.surfaceCode = 7;
  p.storedTypeCode = 43;
  p.ijSurfaceId = 602;
  p.array.propertyName = "Throw";
  p.array.propertyType = "LENGTH";
  p.array.unitOfMeasure = "m";
  p.array.id = 606;
  p.array.nullValue = -1;
  section.surface.properties = {p};
  PropertyGroup group;
  group.id = 607;
  group.name = "Fault groups";
  group.timeSteps = {{608, "Now", 0, {605}, {}, {}}};
  section.surface.propertyGroups = {group};
  section.surface.items = {{"properties", {ItemValue::Int64(609)}}};
  section.id = 601;
  section.name = "Fault A";
  section.faultFlag = 1;
  section.surfaceType = 1;
  return section;
}

// The sample reference surface 611 (an AUXILLIARY surface): IJ surface 612;
// from version 20 the triangulated surface 615, which from version 37 has a
// face status of four 2-bit values (2, 0, 1, 3).
inline modelfile::ReferenceSurface SampleReferenceSurface(int version) {
  using namespace modelfile;
  ReferenceSurface surface;
  surface.surface = SampleSurfacePart(version, 612, 0);
  surface.surface.triangulatedFlag = 1;
  surface.surface.triangulated.id = 615;
  surface.surface.triangulated.items = {{"faceStatus",
                                         {ItemValue::Int64(4), ItemValue::Int(2), ItemValue::Int64(1),
                                          ItemValue::UInt(2u | (1u << 4) | (3u << 6)), ItemValue::String("EOD")}}};
  surface.id = 611;
  return surface;
}

// The sample horizon surface 631 (a HORIZON) between block units 701 and 702,
// which the model does not hold: IJ surface 632; before version 6 an edge set
// whose boundary is one edge on poly line 641.
inline modelfile::BlockUnitHorizonSurface SampleHorizonSurface(int version) {
  modelfile::BlockUnitHorizonSurface surface;
  surface.surface = SampleSurfacePart(version, 632, 4);
  modelfile::TrimLoop boundary;
  boundary.edges = {{0, {0, 641}, {}, {}, 1, {}}};
  surface.legacyEdgeSet.boundaryLoops = {boundary};
  surface.id = 631;
  surface.firstBlockUnitId = 701;
  surface.secondBlockUnitId = 702;
  return surface;
}

// The data of the sample geometry 130 over its grid of 2 x 2 x 3 nodes (NI,
// NJ, NK), every field the version stores: a z-stack at (0, 0), a coordinate
// line at (0, 1), an empty (1, 0) and from version 34 a pillar at (1, 1);
// a surface cell on the section's IJ surface (the section before version 23),
// a wellbore cell of the sample wellbore, the reference surface on top, node 5
// inactive, a green colour (versions 15 to 21), a surface-to-grid link 137 on
// the horizon surface's IJ surface (the horizon surface before version 23)
// and the stair-stepped fault 138 of two cell pairs on the section's.
inline modelfile::GeometryData SampleGeometryData(int version) {
  using namespace modelfile;
  GeometryData d;
  d.missingValue = -999;
  d.ni = 2;
  d.nj = 2;
  d.nk = 3;
  Column stack;
  stack.kind = 1;
  stack.values = {500, 510, 520};
  Column line;
  line.kind = 2;
  line.top[0] = 1000;
  line.top[1] = 2050;
  line.top[2] = 500;
  line.bottom[0] = 1000;
  line.bottom[1] = 2050;
  line.bottom[2] = 520;
  line.innerZ = {510};
  Column pillar;
  if (version >= 34) {
    pillar.kind = 5;
    pillar.controlPoints = {{1100, 2050, 500}, {1100, 2050, 520}};
    pillar.coefficients = {{0, 0, 0}, {0, 0, 0}};
    pillar.vertical = 1;
    pillar.levelCount = 3;
    pillar.zArrays = {{500, 510, 520}};
  }
  d.columns = {stack, line, Column{}, pillar};
  d.surfaceCells = {{version >= 23 ? 602 : 601, 0, 1, -2, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {}}};
  d.wellboreCells = {{71, 3, {}}};
  d.kLayerValues = {0, 1, 2};
  d.topSurfaceId = version >= 5 ? 611 : 0;
  d.topOffset = 1.5f;
  d.bottomOffset = 2.5f;
  d.kLayerThickness = 10;
  d.lapType = 1;
  d.statusCount = 12;
  d.statusWords = {1u << 10};
  d.colorFlag = 1;
  d.color = {"Green", {0, 1, 0}, {}};
  d.surfaceToGrids = {{137, version >= 23 ? 632 : 631, {0, 1}, {1, 0}, {}}};
  StairSteppedFault fault;
  fault.id = 138;
  fault.ijSurfaceId = 602;
  fault.pairs = {{0, 0, 0, 1, 0, 0, 1, 2}, {0, 1, 1, 0, 1, 0, 3, 4}};
  fault.items = {{"lgrIDs", {ItemValue::Int64(0), ItemValue::Int64(-1), ItemValue::Int64(7), ItemValue::Int64(0)}}};
  d.faults = {fault};
  return d;
}

// The data of the sample refinement 135, a radial grid of MaxK 1, MaxJ 3,
// MaxI 2 and JFlag 1: 18 vertexes.
inline modelfile::GeometryData SampleRefinementData() {
  using namespace modelfile;
  GeometryData d;
  d.missingValue = -1;
  d.structured = false;
  d.statusWords = {0};
  RadialGrid radial;
  radial.maxK = 1;
  radial.maxJ = 3;
  radial.maxI = 2;
  radial.jFlag = 1;
  for (int n = 0; n < 18; ++n) {
    radial.x.push_back(static_cast<float>(n));
    radial.y.push_back(static_cast<float>(2 * n));
    radial.z.push_back(500);
  }
  d.radial = {radial};
  return d;
}

// The sample global geometry 130 on grid 131 (I: 2 nodes from 1000 by 100, J:
// 2 from 2000 by 50, K: 3 from 500 by 10), with the data above (inline before
// version 14, else in "<main>.130"); from version 28 the geometry unit 132
// and the property 114 "Poro" (float array 115, two cell values in "<main>.115");
// from 33 the refinement 135 (reference id 7, rule based, radial, on grid 136,
// weights of 3 and 5 entries, data in "<main>.135"); from 37 the items
// "dirtyMinMax" 0, "minMax" and "referenceName" "Main".
inline modelfile::Geometry SampleGeometry(int version) {
  using namespace modelfile;
  Geometry g;
  g.id = 130;
  g.grid.id = 131;
  g.grid.axes = {{501, 0, 2, 1000, 100, {}}, {502, 0, 2, 2000, 50, {}}, {503, 0, 3, 500, 10, {}}};
  g.units = {{132, 0, 0, 1, {}}};
  Property poro;
  poro.id = 114;
  poro.ownerKind = 2;
  poro.storedTypeCode = 43;
  poro.array.propertyName = "Poro";
  poro.array.propertyType = "POROSITY";
  poro.array.unitOfMeasure = "frac";
  poro.array.cellCentered = 1;
  poro.array.id = 115;
  poro.array.nullValue = -1;
  poro.array.items = {{"dirtyMinMax", {ItemValue::Short(0)}}, {"minMax", {ItemValue::Float(0), ItemValue::Float(0)}}};
  poro.ownerGeometryId = 130;
  g.properties = {poro};
  Geometry lgr;
  lgr.id = 135;
  lgr.grid.id = 136;
  lgr.grid.axes = {{0, 0, 3, 0, 0, {}}, {0, 0, 3, 0, 0, {}}, {0, 0, 2, 0, 0, {}}};
  lgr.referenceId = 7;
  lgr.lgrType = 1;
  lgr.lgrGridType = 1;
  lgr.parent[1] = 1;
  lgr.parent[3] = 1;
  lgr.parent[5] = 2;
  lgr.xWeights = {1.5, 2.5, 3.5};
  lgr.yWeights = {1, 2, 3, 4, 5};
  lgr.data = SampleRefinementData();
  // The items in the order the library writes them.
  lgr.items = {{"dirtyMinMax", {ItemValue::Short(1)}},
               {"minMax", {ItemValue::Float(0), ItemValue::Float(0), ItemValue::Float(0), ItemValue::Float(0),
                           ItemValue::Float(0), ItemValue::Float(0)}}};
  g.lgrs = {lgr};
  g.items = {{"dirtyMinMax", {ItemValue::Short(0)}},
             {"minMax", {ItemValue::Float(1000), ItemValue::Float(1100), ItemValue::Float(2000), ItemValue::Float(2050),
                         ItemValue::Float(500), ItemValue::Float(520)}},
             {"referenceName", {ItemValue::String("Main")}}};
  g.data = SampleGeometryData(version);
  return g;
}

// The side files of the sample geometry and its refinement beside the main file.
inline std::vector<std::pair<int64_t, std::string>> SampleGeometryFiles(const modelfile::Model& m) {
  std::vector<std::pair<int64_t, std::string>> files;
  if (m.version < 14) return files;
  for (const modelfile::Geometry& geometry : m.globalGeometries) {
    modelfile::GeometryFile file;
    file.saveCounter = 4;
    file.data = geometry.data;
    files.emplace_back(geometry.id, modelfile::WriteGeometryFile(m, file));
    for (const modelfile::Geometry& lgr : geometry.lgrs) {
      file.data = lgr.data;
      files.emplace_back(lgr.id, modelfile::WriteGeometryFile(m, file));
    }
  }
  modelfile::PropertyFile poro;
  poro.values = {0.25, 0.5};
  files.emplace_back(115, modelfile::WritePropertyFile(m, poro));
  return files;
}

// A model wireframe file with an empty part for every surface and geobody
// volume of the model (no edge set, no loops for its properties), which the
// model reads without error.
inline void AddEmptySurfaceParts(const modelfile::Model& m, modelfile::ModelWireframeFile* file) {
  const auto part = [](const modelfile::SurfacePart& surface) {
    modelfile::SurfaceWireframePart p;
    p.properties.resize(surface.properties.size());
    return p;
  };
  for (const modelfile::Horizon& horizon : m.horizons)
    for (const modelfile::BlockUnitHorizonSurface& surface : horizon.surfaces)
      file->horizonSurfaces.push_back(part(surface.surface));
  for (const modelfile::Section& section : m.sections) file->sections.push_back(part(section.surface));
  for (const modelfile::ReferenceSurface& surface : m.referenceSurfaces)
    file->referenceSurfaces.push_back(part(surface.surface));
  for (const modelfile::Geobody& geobody : m.geobodies)
    for (const modelfile::GeobodyPart& geobodyPart : geobody.parts)
      for (const modelfile::GeobodyVolume& volume : geobodyPart.volumes) {
        modelfile::GeobodyVolumeWireframePart p;
        p.surfaces.resize(volume.surfaces.size());
        file->geobodyVolumes.push_back(p);
      }
}

// The sample geobody 651 "Salt dome": its property group 652 for its part 653
// with the time step 654, which names nothing; the part names that group,
// touches the block unit 701, which the model does not hold, and from version
// 22 is orange. It holds no volume, so the model wireframe file has no part of
// it (SampleGeobodyVolume gives one).
inline modelfile::Geobody SampleGeobody() {
  using namespace modelfile;
  Geobody geobody;
  geobody.id = 651;
  geobody.name = "Salt dome";
  PropertyGroup group;
  group.id = 652;
  group.name = "Dome groups";
  group.ownerId = 653;
  group.timeSteps = {{654, "Then", 0, {}, {}, {}}};
  geobody.propertyGroups = {group};
  GeobodyPart part;
  part.id = 653;
  part.propertyGroupIds = {652};
  part.blockUnitIds = {701};
  part.colorFlag = 1;
  part.color = {"Orange", {1, 0.5f, 0}, {}};
  geobody.parts = {part};
  return geobody;
}

// The volume 657, bounded by the geobody surface 658 on the section 601.
inline modelfile::GeobodyVolume SampleGeobodyVolume() { return {657, {{658, 6, 601, 3, {}}}, {}, {}}; }

// The sample model: every kind the reader holds, for the fields the version stores.
// Ids: coordinate system 500, axes 501-503, units 11 and 12, horizons 21 to 23,
// history 41, event description 61 (naming the section), reservoir 81, lookup
// 91 with items 92 and 93, colour table 95, the wellbore's (SampleWellbore),
// the section's, the reference surface's, the middle horizon's surface's,
// from version 20 the geobody's (SampleGeobody), from 24 the fault
// intersection 661 of the section and 9997, which the model does not hold,
// and from version 28 the global geometry's (SampleGeometry).
inline modelfile::Model SampleModel(int version, modelfile::Form form) {
  using namespace modelfile;
  Model m;
  m.version = version;
  m.form = form;
  m.saveCounter = 3;
  m.name = "Sample field";
  CoordinateSystem& cs = m.coordinateSystem;
  cs.id = 500;
  cs.name = "Local grid";
  cs.orientation = 2;
  cs.axes = {SampleAxis(501, "East", "m"), SampleAxis(502, "North", "m"), SampleAxis(503, "Depth", "ft")};
  Vertex origin;
  origin.name = "Origin";
  origin.x = 1000.5;
  origin.y = -20.25;
  origin.z = 3;
  cs.originVertex.push_back(origin);
  cs.inZone = 31;
  cs.falseEasting = 500000;
  // H21 - U11 - H22 - U12 - H23, with the legacy ids of old files saying so.
  m.units = {{11, "Upper", 22, 21, 0, 0, 0, {}}, {12, "Lower", 23, 22, 0, 0, 0, {}}};
  m.horizons = {{21, "Top", 0, 11, 0, 0, 0, {}}, {22, "Middle", 11, 12, 0, 0, 0, {}}, {23, "Base", 12, 0, 0, 0, 0, {}}};
  m.horizons[1].surfaces = {SampleHorizonSurface(version)};
  m.wellbores = {SampleWellbore(version)};
  m.sections = {SampleSection(version)};
  m.referenceSurfaces = {SampleReferenceSurface(version)};
  Lookup lookup;
  lookup.id = 91;
  lookup.name = "Facies";
  LookupItem sand;
  sand.typeCode = 37;
  sand.id = 92;
  sand.translation = "Sand";
  LookupItem ranges;
  ranges.typeCode = 38;
  ranges.id = 93;
  ranges.rows = 2;
  ranges.pairs = {0, 1, 2.5f, 3};
  lookup.entries = {sand, ranges, LookupItem{}};
  m.lookups = {lookup};
  ColorTableListEntry colors;
  colors.name = "Rainbow";
  colors.table.id = 95;
  colors.table.recordCount = 4;
  m.colorTables = {colors};
  m.nameValuePairs = {{"Preferred User Orientation", "IJK"}, {"Zone", "North Sea"}};
  History history;
  history.id = 41;
  history.changeDescription = "Rescue Creator Record: sample";
  history.parsableDescription = "<vendor>ACME</vendor><version>2.1</version><date>2024-05-01</date><user>kim</user>";
  history.timeStamp = "2024-05-01T10:00:00 Z";
  history.inputs = {{4, 11}, {20, 500}};
  history.outputs = {{5, 22}};
  m.histories = {history};
  EventDescr event;
  event.id = 61;
  event.name = "Erosion";
  event.next = {1, 900, 22, 0};  // versions 26 to 29: sits just above the middle horizon
  event.sectionIds = {601};
  m.eventDescriptions = {event};
  m.geobodies = {SampleGeobody()};
  m.faultIntersections = {{661, 601, 9997, {}}};
  m.rotation = 12.5f;
  if (version >= 28) m.globalGeometries = {SampleGeometry(version)};
  m.reservoirs = {{81, "Main reservoir", {11, 12, 99}, {}}};
  m.logicalOrder = {{5, 21}, {4, 11}, {63, 61}, {5, 22}, {4, 12}, {5, 23}};
  m.trailer.codeVersion = version >= 37 ? "37.0" : "36.9";
  return m;
}

#endif
