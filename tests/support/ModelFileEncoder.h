// Inside the writer of main model files: the value encoder, the packing of
// extension blocks, and the writers of each record family. Only the writer's
// own sources include this; like them it uses nothing but the C++ standard
// library.
#ifndef MODEL_FILE_ENCODER_H
#define MODEL_FILE_ENCODER_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ModelFileWriter.h"

namespace modelfile {
namespace detail {

void AppendBigEndian(std::string& out, uint64_t value, int bytes);
void AppendLittleEndian(std::string& out, uint64_t value, int bytes);

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A 64-bit integer in the stored width and byte order of the file.
void AppendStoredInt(std::string& out, int64_t value, IntEncoding ints);

uint32_t FloatBits(float value);
uint64_t DoubleBits(double value);

// The items of one extension block, packed as the block holds them.
struct Block {
  std::string data;
  int64_t itemCount = 0;
};

Block EncodeBlock(const std::vector<ItemValue>& values, bool binary, IntEncoding ints);

// Appends values in the form of the file being written: binary values in the
// stored byte order, text values one to a line.
class Encoder {
 public:
  Encoder(const Model& model, IntEncoding ints)
      : binary_(model.form == Form::Binary),
        version_(model.version),
        ints_(ints),
        runCounts_(binary_ ? StoredRunCountEncoding(model.trailer) : IntEncoding{}) {}
  // A file other than the main file, read under the version given; its run
  // counts, if any, take the integers' width and order.
  Encoder(Form form, int version, IntEncoding ints)
      : binary_(form == Form::Binary), version_(version), ints_(ints), runCounts_(ints) {}

  std::string& Bytes() { return out_; }
  bool Binary() const { return binary_; }
  int Version() const { return version_; }

  void Raw(const std::string& bytes) { out_ += bytes; }

  void Line(const std::string& text) {
    out_ += text;
    out_ += '\n';
  }

  // Opens a record in the text form; the binary form has no comments.
  void Comment(const char* recordName) {
    if (!binary_) Line(std::string("; ") + recordName);
  }

  void Byte(uint8_t value);
  void Int(int32_t value);
  void Int64(int64_t value);
  void Count(size_t n) { Int64(static_cast<int64_t>(n)); }
  // Binary files of version 5 or earlier hold floats as doubles.
  void Float(float value);
  void Double(double value);
  void UShort(uint16_t value);
  void Flag(int16_t value);
  void RunCount(uint64_t value);
  // Floats one after another, or in the run-length code: equal neighbours as
  // runs, the others as literal groups.
  void Floats(const std::vector<float>& values, bool runLength);
  void Ints(const std::vector<int32_t>& values, bool runLength);
  void Doubles(const std::vector<double>& values, bool runLength);
  void Int64s(const std::vector<int64_t>& values);

  // One string record: a line, or a 16-bit length counting the zero, the bytes and the zero.
  void Record(const std::string& text);

  // A string value: its length alone when empty, else the length and a record;
  // text files hold the escaped text and its length.
  void String(const std::string& text);

  void Item(const TaggedItem& item);

  // The end of every record from version 37: its items, then "EOD".
  void Items(const std::vector<TaggedItem>& items);

 private:
  template <typename T, typename Put>
  void Values(const std::vector<T>& values, bool runLength, Put put);

  bool binary_;
  int version_;
  IntEncoding ints_;
  IntEncoding runCounts_;
  std::string out_;
};

// An encoder in the form and stored widths of the model's files.
Encoder EncoderFor(const Model& model);

// The bytes of one record written alone in the form, version and widths given.
std::string WriteAlone(Form form, int version, IntEncoding ints, const std::function<void(Encoder&)>& write);

// Lists shared by several records: (type code, id) pairs and bare ids, each after its count.
void WriteReferences(Encoder& e, const std::vector<Reference>& references);
void WriteIds(Encoder& e, const std::vector<int64_t>& ids);

// Coordinate systems and vertices (ModelFileWriterCoordinates.cpp).
void WriteCoordinateSystem(Encoder& e, const CoordinateSystem& cs);
void WriteVertex(Encoder& e, const Vertex& vertex);

// Units, horizons, event descriptions and reservoirs (ModelFileWriterFramework.cpp).
void WriteUnit(Encoder& e, const Unit& unit);
void WriteHorizon(Encoder& e, const Horizon& horizon);
void WriteEventDescr(Encoder& e, const EventDescr& event);
void WriteReservoir(Encoder& e, const Reservoir& reservoir);

// Line work, which old main files and surface records hold too (ModelFileWriterWireframes.cpp).
void WriteStub(Encoder& e, const Stub& stub);
void WritePolyLine(Encoder& e, const PolyLine& polyLine);
void WriteTrimVertex(Encoder& e, const TrimVertex& trimVertex);
void WriteTrimLoop(Encoder& e, const TrimLoop& loop);
void WriteEdgeSet(Encoder& e, const EdgeSet& edgeSet);

// Histories and name/value pairs (ModelFileWriterHistory.cpp).
void WriteHistory(Encoder& e, const History& history);
void WriteNameValuePairs(Encoder& e, const std::vector<NameValue>& pairs);

// A side file's header: the version byte and the title, or the title line.
void WriteSideFileHeader(Encoder& e, const char* title, int version);
void WriteEndMarker(Encoder& e);

// Lookups, colours and colour tables (ModelFileWriterLookups.cpp).
void WriteLookup(Encoder& e, const Lookup& lookup);
void WriteColor(Encoder& e, const Color& color);
void WriteColorTableList(Encoder& e, const std::vector<ColorTableListEntry>& tables, int64_t countOverride);

// Grids, arrays and wellbores (ModelFileWriterWellbores.cpp).
void WriteGrid(Encoder& e, const Grid& grid);
void WriteTripletArray(Encoder& e, const TripletArray& triplet);
void WriteValueArray(Encoder& e, const ValueArray& array);
void WriteWellbore(Encoder& e, const Wellbore& wellbore);

// Sections, reference surfaces, horizon surfaces and their parts of the model
// wireframe file (ModelFileWriterSurfaces.cpp).
void WriteSection(Encoder& e, const Section& section);
void WriteReferenceSurface(Encoder& e, const ReferenceSurface& surface);
void WriteBlockUnitHorizonSurface(Encoder& e, const BlockUnitHorizonSurface& surface);
void WriteSurfaceWireframePart(Encoder& e, const SurfaceWireframePart& part);

// Geometries and their data (ModelFileWriterGeometries.cpp).
void WriteGeometry(Encoder& e, const Geometry& geometry);
void WriteGeometryData(Encoder& e, const GeometryData& data, int s);

// Geobodies, fault intersections and their parts of the model wireframe file
// (ModelFileWriterGeobodies.cpp).
void WriteGeobody(Encoder& e, const Geobody& geobody);
void WriteFaultIntersection(Encoder& e, const FaultIntersection& intersection);
void WriteGeobodyVolumeWireframePart(Encoder& e, const GeobodyVolumeWireframePart& part);

// Properties, property groups and model property groups (ModelFileWriterProperties.cpp).
void WriteProperty(Encoder& e, const Property& property);
void WritePropertyGroup(Encoder& e, const PropertyGroup& group);
void WritePropertyGroups(Encoder& e, const std::vector<PropertyGroup>& groups, int64_t countOverride);
void WriteModelPropertyGroup(Encoder& e, const ModelPropertyGroup& group);

}  // namespace detail
}  // namespace modelfile

#endif
