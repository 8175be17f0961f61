// A writer of main model files for tests, fuzz seeds and the example model.
//
// The library reads main model files but never writes them, so the fixtures
// need a writer of their own. This one encodes every value itself instead of
// calling the library's stream primitives or record writers: it is meant to be
// an independent witness of the file layout, and it depends on nothing but the
// C++ standard library.
//
// A model is described by plain structs (ModelFileRecords.h); WriteModelFile
// gives the bytes for the version and form asked, with every field that a
// reader of that version expects and nothing else. Ids and references are
// written as given: the writer checks nothing about them, so damaged or
// inconsistent models can be described as easily as sound ones.
#ifndef MODEL_FILE_WRITER_H
#define MODEL_FILE_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

#include "ModelFileRecords.h"

namespace modelfile {

enum class Form { Text, Binary };

// Counts of the lists whose records this writer does not hold: each is written
// as its count alone, so any count but 0 describes a model that a reader
// without those kinds must refuse. For wellbores, sections, reference
// surfaces, lookups, colour tables, geobodies, fault intersections, global
// geometries and the two lists of property groups a count but 0 is written in
// place of the number of records given, which still follow: a damaged list.
struct OtherCounts {
  int64_t blocks = 0, wellbores = 0, sections = 0;
  // Before version 14, written alone when the model holds no legacy records of that kind.
  int64_t legacyPolyLines = 0, legacyTrimVertexes = 0;
  int64_t referenceSurfaces = 0, lookups = 0;
  int64_t modelPropertyGroups = 0;
  int64_t colorTables = 0, geobodies = 0;
  int64_t faultIntersections = 0;
  int64_t globalGeometries = 0, globalGeometryPropertyGroups = 0;
};

// The code-version text that ends a main file. In the binary form the four
// mark bytes stand 22, 18, 12 and 8 bytes before the text.
struct Trailer {
  std::string codeVersion;  // such as "37.0"; empty: the file has no trailer
  uint8_t runCountMark = 0, runCountCompanion = 0;
  uint8_t intMark = 0, intCompanion = 0;
  std::string tail;  // bytes after the version text, normally none
};

struct Model {
  int version = 37;  // 4 to 37 are readable; others are written as asked, for refusal tests
  Form form = Form::Binary;
  int32_t saveCounter = 0;  // from version 14
  std::string name;
  CoordinateSystem coordinateSystem;
  std::vector<Unit> units;
  std::vector<Horizon> horizons;
  std::vector<Wellbore> wellbores;
  std::vector<Section> sections;
  std::vector<ReferenceSurface> referenceSurfaces;  // from version 5
  std::vector<Lookup> lookups;            // from version 5
  std::vector<NameValue> nameValuePairs;  // from version 8; keys expected in ascending byte order
  std::vector<ModelPropertyGroup> modelPropertyGroups;  // from version 11
  std::vector<History> histories;         // from version 20
  std::vector<ColorTableListEntry> colorTables;  // from version 20
  std::vector<Geobody> geobodies;             // from version 20
  std::vector<EventDescr> eventDescriptions;  // from version 24
  std::vector<FaultIntersection> faultIntersections;  // from version 24
  float rotation = 0;                         // from version 25
  std::vector<Geometry> globalGeometries;     // from version 28
  std::vector<PropertyGroup> globalGeometryPropertyGroups;  // from version 29
  std::vector<Reservoir> reservoirs;          // from version 29
  std::vector<Reference> logicalOrder;        // from version 30
  std::vector<TaggedItem> items;              // version 37: the model's tagged items
  std::vector<PolyLine> legacyPolyLines;      // before version 14
  std::vector<TrimVertex> legacyTrimVertexes;  // before version 14
  OtherCounts counts;
  Trailer trailer;
};

// How 64-bit integers (counts, sizes, ids) are stored in a binary file; the
// code-version trailer decides it as a reader derives it.
struct IntEncoding {
  int width = 8;           // 4 or 8
  bool bigEndian = true;   // false when the marks say the values are not byte-swapped
};

IntEncoding StoredIntEncoding(const Trailer& trailer);
// How run counts of the run-length code are stored in a binary file.
IntEncoding StoredRunCountEncoding(const Trailer& trailer);

// The bytes of the main file. Throws std::invalid_argument for what cannot be
// stored: a 64-bit value that does not fit a 4-byte stored integer, a string
// too long for a binary string record.
std::string WriteModelFile(const Model& model);

// Writes the bytes to a file; answers false when it cannot be written.
bool WriteModelFile(const Model& model, const std::string& path);

// The model wireframe file "<main file>.wireframe". Its body is read under
// the main file's version, whatever its header says.
struct ModelWireframeFile {
  Form form = Form::Binary;
  int headerVersion = 37;
  int version = 37;  // the main file's
  IntEncoding ints;
  int32_t saveCounter = 0;
  std::vector<WireframeRecord> wireframes;       // from version 28
  // The parts of the model's surfaces, in the order of the main file's lists.
  std::vector<SurfaceWireframePart> horizonSurfaces, sections, referenceSurfaces;
  std::vector<PolyLine> legacyPolyLines;          // before version 28
  std::vector<TrimVertex> legacyTrimVertexes;     // before version 28
  // From version 20: one per volume of every geobody's parts, in the order of the main file.
  std::vector<GeobodyVolumeWireframePart> geobodyVolumes;
  std::vector<FaultIntersectionPart> faultIntersections;  // from version 24
  std::vector<TaggedItem> items;                  // from version 37
};
std::string WriteModelWireframeFile(const ModelWireframeFile& file);

// A wireframe's own side file "<main file>.<wireframe id>", read under its header's version.
struct WireframeSideFile {
  Form form = Form::Binary;
  int version = 37;
  IntEncoding ints;
  int64_t saveCounter = 0;
  std::vector<PolyLine> polyLines;
  std::vector<TrimVertex> trimVertexes;
  std::vector<EdgeSet> edgeSets;
  std::vector<TrimLoop> trimLoops;
  std::vector<TaggedItem> items;  // from version 37
  bool endMarker = true;
};
std::string WriteWireframeSideFile(const WireframeSideFile& file);

// Sample line work of every element kind for a side file of the wireframe:
// poly lines 101 (two nodes) and 102 (one node) between trim vertexes 201 and
// 202, edge set 301 (owner 6, 600) with boundary loop 401 ("Outer", face hint 2)
// of edges 501 and 502, and the loose trim loop 402 ("Loose") of edge 501.
void FillSampleLineWork(WireframeSideFile& file, int64_t wireframeId);

// One record alone, in the form and version given (for record tests).
std::string WritePolyLineRecord(const PolyLine& record, Form form, int version, IntEncoding ints = {});
std::string WritePolyLineNodeRecord(const PolyLineNode& record, Form form, int version, IntEncoding ints = {});
std::string WriteTrimVertexRecord(const TrimVertex& record, Form form, int version, IntEncoding ints = {});
std::string WriteTrimEdgeRecord(const TrimEdge& record, Form form, int version, IntEncoding ints = {});
std::string WriteTrimLoopRecord(const TrimLoop& record, Form form, int version, IntEncoding ints = {});
std::string WriteEdgeSetRecord(const EdgeSet& record, Form form, int version, IntEncoding ints = {});
std::string WriteWireframeRecord(const WireframeRecord& record, Form form, int version, IntEncoding ints = {});
std::string WritePropertyRecord(const Property& record, Form form, int version, IntEncoding ints = {});
std::string WritePropertyGroupRecord(const PropertyGroup& record, Form form, int version, IntEncoding ints = {});
std::string WriteTimeStepRecord(const TimeStep& record, Form form, int version, IntEncoding ints = {});
std::string WriteModelPropertyGroupRecord(const ModelPropertyGroup& record, Form form, int version,
                                          IntEncoding ints = {});
std::string WriteIJSurfaceRecord(const IJSurface& record, Form form, int version, IntEncoding ints = {});
std::string WriteTriangulatedSurfaceRecord(const TriangulatedSurface& record, Form form, int version,
                                           IntEncoding ints = {});
std::string WriteSectionRecord(const Section& record, Form form, int version, IntEncoding ints = {});
std::string WriteReferenceSurfaceRecord(const ReferenceSurface& record, Form form, int version,
                                        IntEncoding ints = {});
std::string WriteBlockUnitHorizonSurfaceRecord(const BlockUnitHorizonSurface& record, Form form, int version,
                                               IntEncoding ints = {});
std::string WriteSurfaceWireframePartRecord(const SurfaceWireframePart& record, Form form, int version,
                                            IntEncoding ints = {});
std::string WriteGeometryRecord(const Geometry& record, Form form, int version, IntEncoding ints = {});
std::string WriteGeobodyRecord(const Geobody& record, Form form, int version, IntEncoding ints = {});
std::string WriteGeobodyPartRecord(const GeobodyPart& record, Form form, int version, IntEncoding ints = {});
std::string WriteFaultIntersectionRecord(const FaultIntersection& record, Form form, int version,
                                         IntEncoding ints = {});
std::string WriteGeobodyVolumeWireframePartRecord(const GeobodyVolumeWireframePart& record, Form form, int version,
                                                  IntEncoding ints = {});
// The data body alone, in side-file version s (1: inline, plain values).
std::string WriteGeometryDataRecord(const GeometryData& record, Form form, int version, int s, IntEncoding ints = {});

// Side files of a model, in its form, version and stored widths. Their names
// are "<main file>.<owner id>".
std::string WriteColorTableFile(const Model& model, const ColorTableFile& file);
std::string WriteDocumentFile(const Model& model, const DocumentFile& file);
std::string WritePropertyFile(const Model& model, const PropertyFile& file);
std::string WriteTripletFile(const Model& model, const TripletFile& file);
std::string WriteDataContainerFile(const Model& model, const DataContainerFile& file);
std::string WriteGeometryFile(const Model& model, const GeometryFile& file);
std::string WriteTSurfFile(const Model& model, const TSurfFile& file);
bool WriteBytes(const std::string& bytes, const std::string& path);

// The text-file form of a string value: a space becomes '+', letters, digits
// and '.' stay, every other byte becomes '%' and two lower-case hex digits.
std::string EscapeForText(const std::string& text);

}  // namespace modelfile

#endif
