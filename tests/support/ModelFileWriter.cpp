// The layout of a main model file: the header, the sections in order with
// their version gates, and the code-version trailer. The records themselves
// are written in the ModelFileWriter<family>.cpp files.
#include "ModelFileWriter.h"

#include <cstdio>

#include "ModelFileEncoder.h"

namespace modelfile {

using namespace detail;

namespace {

// Lays out a main model file by driving one Encoder through the header, the lists every version
// has, the version-gated sections, the model's tagged items and the optional code-version trailer,
// then returns the encoder's bytes. Each gate compares the model's version, so a reader of that
// version meets exactly the sections it expects. Lists whose records this writer does not hold, or
// whose count is to be damaged, take their count from OtherCounts. StoredIntEncoding and
// StoredRunCountEncoding read the trailer as a reader does, so tests know how integers were
// stored.
const char kTrailerText[] = "written by code version ";

// Binary: one byte holding the version's low eight bits, then from version 12 the bare text; for
// example, version 12 gives byte 0x0C followed by "Rescue Model File". Text: a single line with
// the version number.
void WriteHeader(Encoder& e) {
  const int v = e.Version();
  if (e.Binary()) {
    e.Raw(std::string(1, static_cast<char>(v & 0xFF)));
    if (v >= 12) e.Raw("Rescue Model File");
  } else {
    e.Line((v < 12 ? "File Version " : "Rescue Model File Version ") + std::to_string(v));
  }
}

void WriteTrailer(Encoder& e, const Trailer& trailer) {
  // An empty code version writes nothing at all, not even the mark bytes.
  if (trailer.codeVersion.empty()) return;
  if (e.Binary()) {
    // Offsets 0, 4, 10 and 14 of this 22-byte block put the marks 22, 18, 12 and 8 bytes before
    // the trailer text.
    std::string marks(22, '\0');
    marks[0] = static_cast<char>(trailer.runCountMark);
    marks[4] = static_cast<char>(trailer.runCountCompanion);
    marks[10] = static_cast<char>(trailer.intMark);
    marks[14] = static_cast<char>(trailer.intCompanion);
    e.Raw(marks);
  }
  e.Raw(kTrailerText + trailer.codeVersion + trailer.tail);
}

}  // namespace

// The major version is the leading run of at most nine digits; with no digit the default
// IntEncoding (8 bytes, big-endian) is answered. Below 37 integers are always 4-byte big-endian,
// so "36.2" gives {4, true}.
IntEncoding StoredIntEncoding(const Trailer& trailer) {
  IntEncoding none;
  const std::string& text = trailer.codeVersion;
  size_t digits = 0;
  while (digits < text.size() && digits < 9 && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0) return none;
  const int major = std::stoi(text.substr(0, digits));
  if (major < 37) return IntEncoding{4, true};

  // Mark 1: 4-byte big-endian; mark 4: not byte-swapped, 4 bytes if the companion is nonzero, else
  // 8; mark 0: 8-byte big-endian; any other mark gives the fallback.
  auto fromMark = [](uint8_t mark, uint8_t companion, IntEncoding otherwise) {
    switch (mark) {
      case 1: return IntEncoding{4, true};
      case 4: return IntEncoding{companion != 0 ? 4 : 8, false};
      case 0: return IntEncoding{8, true};
      default: return otherwise;
    }
  };
  const IntEncoding runCounts = fromMark(trailer.runCountMark, trailer.runCountCompanion, none);
  // An int mark of 255 defers to the run-count marks.
  if (trailer.intMark == 255) return runCounts;
  return fromMark(trailer.intMark, trailer.intCompanion, none);
}

// Forcing the int mark to 255 leaves only the run-count marks to decide.
IntEncoding StoredRunCountEncoding(const Trailer& trailer) {
  Trailer runCounts = trailer;
  runCounts.intMark = 255;
  return StoredIntEncoding(runCounts);
}

std::string WriteModelFile(const Model& model) {
  Encoder e = EncoderFor(model);
  const int v = model.version;
  const OtherCounts& n = model.counts;

  WriteHeader(e);
  if (v >= 14) e.Int(model.saveCounter);
  e.Record(model.name);
  WriteCoordinateSystem(e, model.coordinateSystem);

  e.Count(model.units.size());
  for (const Unit& unit : model.units) WriteUnit(e, unit);
  // Blocks are written as their count alone.
  e.Int64(n.blocks);
  e.Count(model.horizons.size());
  for (const Horizon& horizon : model.horizons) WriteHorizon(e, horizon);
  // A nonzero count replaces the number of records, but every record still follows; this pattern
  // repeats for the later lists.
  e.Int64(n.wellbores != 0 ? n.wellbores : static_cast<int64_t>(model.wellbores.size()));
  for (const Wellbore& wellbore : model.wellbores) WriteWellbore(e, wellbore);
  e.Int64(n.sections != 0 ? n.sections : static_cast<int64_t>(model.sections.size()));
  for (const Section& section : model.sections) WriteSection(e, section);

  if (v < 14) {
    // With no legacy records the OtherCounts value stands alone; otherwise the real size is
    // written.
    if (model.legacyPolyLines.empty()) e.Int64(n.legacyPolyLines);
    else e.Count(model.legacyPolyLines.size());
    for (const PolyLine& polyLine : model.legacyPolyLines) WritePolyLine(e, polyLine);
    if (model.legacyTrimVertexes.empty()) e.Int64(n.legacyTrimVertexes);
    else e.Count(model.legacyTrimVertexes.size());
    for (const TrimVertex& trimVertex : model.legacyTrimVertexes) WriteTrimVertex(e, trimVertex);
  }
  if (v >= 5) {
    e.Int64(n.referenceSurfaces != 0 ? n.referenceSurfaces : static_cast<int64_t>(model.referenceSurfaces.size()));
    for (const ReferenceSurface& surface : model.referenceSurfaces) WriteReferenceSurface(e, surface);
    e.Int64(n.lookups != 0 ? n.lookups : static_cast<int64_t>(model.lookups.size()));
    for (const Lookup& lookup : model.lookups) WriteLookup(e, lookup);
  }
  if (v >= 8) WriteNameValuePairs(e, model.nameValuePairs);
  if (v >= 11) {
    e.Int64(n.modelPropertyGroups != 0 ? n.modelPropertyGroups : static_cast<int64_t>(model.modelPropertyGroups.size()));
    for (const ModelPropertyGroup& group : model.modelPropertyGroups) WriteModelPropertyGroup(e, group);
  }
  if (v >= 20) {
    e.Count(model.histories.size());
    for (const History& history : model.histories) WriteHistory(e, history);
    WriteColorTableList(e, model.colorTables, n.colorTables);
    e.Int64(n.geobodies != 0 ? n.geobodies : static_cast<int64_t>(model.geobodies.size()));
    for (const Geobody& geobody : model.geobodies) WriteGeobody(e, geobody);
  }
  if (v >= 24) {
    e.Count(model.eventDescriptions.size());
    for (const EventDescr& event : model.eventDescriptions) WriteEventDescr(e, event);
    e.Int64(n.faultIntersections != 0 ? n.faultIntersections
                                      : static_cast<int64_t>(model.faultIntersections.size()));
    for (const FaultIntersection& intersection : model.faultIntersections) WriteFaultIntersection(e, intersection);
  }
  if (v >= 25) e.Float(model.rotation);
  if (v >= 28) {
    e.Int64(n.globalGeometries != 0 ? n.globalGeometries : static_cast<int64_t>(model.globalGeometries.size()));
    for (const Geometry& geometry : model.globalGeometries) WriteGeometry(e, geometry);
  }
  if (v >= 29) {
    WritePropertyGroups(e, model.globalGeometryPropertyGroups, n.globalGeometryPropertyGroups);
    e.Count(model.reservoirs.size());
    for (const Reservoir& reservoir : model.reservoirs) WriteReservoir(e, reservoir);
  }
  if (v >= 30) {
    WriteReferences(e, model.logicalOrder);
    // From version 30 an empty tagged-item list precedes the model's own items.
    e.Items({});
  }
  e.Items(model.items);
  WriteTrailer(e, model.trailer);
  return e.Bytes();
}

bool WriteBytes(const std::string& bytes, const std::string& path) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  // Succeeds only if every byte was written.
  const bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose is checked too, so a failed final flush also answers false.
  return fclose(f) == 0 && written;
}

bool WriteModelFile(const Model& model, const std::string& path) { return WriteBytes(WriteModelFile(model), path); }

}  // namespace modelfile
