#include "ModelFileWriter.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace modelfile {

ItemValue ItemValue::String(const std::string& text) {
  ItemValue v;
  v.kind = Kind::String;
  v.text = text;
  return v;
}

static ItemValue IntegerValue(ItemValue::Kind kind, int64_t value) {
  ItemValue v;
  v.kind = kind;
  v.integer = value;
  return v;
}

ItemValue ItemValue::Int(int32_t value) { return IntegerValue(Kind::Int, value); }
ItemValue ItemValue::UInt(uint32_t value) { return IntegerValue(Kind::UInt, value); }
ItemValue ItemValue::Int64(int64_t value) { return IntegerValue(Kind::Int64, value); }
ItemValue ItemValue::Byte(uint8_t value) { return IntegerValue(Kind::Byte, value); }
ItemValue ItemValue::UShort(uint16_t value) { return IntegerValue(Kind::UShort, value); }
ItemValue ItemValue::Short(int16_t value) { return IntegerValue(Kind::Short, value); }

ItemValue ItemValue::Float(float value) {
  ItemValue v;
  v.kind = Kind::Float;
  v.real = value;
  return v;
}

namespace {

const char kTrailerText[] = "written by code version ";

void AppendBigEndian(std::string& out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void AppendLittleEndian(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...) {
  char buffer[64];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// A 64-bit integer in the stored width and byte order of the file.
void AppendStoredInt(std::string& out, int64_t value, IntEncoding ints) {
  if (ints.width == 4 && (value < -2147483647LL || value > 2147483647LL))
    throw std::invalid_argument("a 64-bit value does not fit a 4-byte stored integer");
  uint64_t bits = static_cast<uint64_t>(value);
  if (ints.bigEndian)
    AppendBigEndian(out, bits, ints.width);
  else
    AppendLittleEndian(out, bits, ints.width);
}

uint32_t FloatBits(float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

uint64_t DoubleBits(double value) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The items of one extension block, packed as the block holds them.
struct Block {
  std::string data;
  int64_t itemCount = 0;
};

Block EncodeBlock(const std::vector<ItemValue>& values, bool binary, IntEncoding ints) {
  Block block;
  for (const ItemValue& v : values) {
    ++block.itemCount;
    std::string& d = block.data;
    if (binary) {
      switch (v.kind) {
        case ItemValue::Kind::String:
          AppendBigEndian(d, v.text.size(), 4);
          d += v.text;
          break;
        case ItemValue::Kind::Int:
        case ItemValue::Kind::UInt: AppendBigEndian(d, static_cast<uint32_t>(v.integer), 4); break;
        case ItemValue::Kind::Int64: AppendStoredInt(d, v.integer, ints); break;
        case ItemValue::Kind::Byte: d += static_cast<char>(v.integer & 0xFF); break;
        case ItemValue::Kind::UShort:
        case ItemValue::Kind::Short: AppendBigEndian(d, static_cast<uint16_t>(v.integer), 2); break;
        case ItemValue::Kind::Float: AppendBigEndian(d, FloatBits(v.real), 4); break;
      }
    } else {
      switch (v.kind) {
        case ItemValue::Kind::String: d += v.text; break;
        case ItemValue::Kind::Int: d += Format("%d", static_cast<int32_t>(v.integer)); break;
        case ItemValue::Kind::UInt: d += Format("%u", static_cast<uint32_t>(v.integer)); break;
        // The text form keeps only the low 32 bits of a 64-bit item.
        case ItemValue::Kind::Int64:
          d += Format("%u", static_cast<uint32_t>(static_cast<uint64_t>(v.integer)));
          break;
        case ItemValue::Kind::Byte: d += Format("%hu", static_cast<unsigned short>(v.integer & 0xFF)); break;
        case ItemValue::Kind::UShort: d += Format("%hu", static_cast<unsigned short>(v.integer)); break;
        case ItemValue::Kind::Short: d += Format("%hd", static_cast<short>(v.integer)); break;
        case ItemValue::Kind::Float: d += Format("%.9g", static_cast<double>(v.real)); break;
      }
      d += '\n';
    }
  }
  return block;
}

class Encoder {
 public:
  Encoder(const Model& model, IntEncoding ints)
      : binary_(model.form == Form::Binary), version_(model.version), ints_(ints) {}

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

  void Byte(uint8_t value) {
    if (binary_)
      out_ += static_cast<char>(value);
    else
      Line(Format("%hu", static_cast<unsigned short>(value)));
  }

  void Int(int32_t value) {
    if (binary_)
      AppendBigEndian(out_, static_cast<uint32_t>(value), 4);
    else
      Line(Format("%d", value));
  }

  void Int64(int64_t value) {
    if (binary_)
      AppendStoredInt(out_, value, ints_);
    else
      Line(Format("%lld", static_cast<long long>(value)));
  }

  void Count(size_t n) { Int64(static_cast<int64_t>(n)); }

  void Float(float value) {
    if (binary_)
      AppendBigEndian(out_, FloatBits(value), 4);
    else
      Line(std::isnan(value) ? std::string("0") : Format("%.9g", static_cast<double>(value)));
  }

  void Double(double value) {
    if (binary_)
      AppendBigEndian(out_, DoubleBits(value), 8);
    else
      Line(std::isnan(value) ? std::string("0") : Format("%.15g", value));
  }

  // One string record: a line, or a 16-bit length counting the zero, the bytes and the zero.
  void Record(const std::string& text) {
    if (!binary_) {
      Line(text);
      return;
    }
    if (text.size() + 1 > 0xFFFF) throw std::invalid_argument("a string is too long for a binary string record");
    AppendBigEndian(out_, text.size() + 1, 2);
    out_ += text;
    out_ += '\0';
  }

  // A string value: its length alone when empty, else the length and a record;
  // text files hold the escaped text and its length.
  void String(const std::string& text) {
    if (text.empty()) {
      Int64(0);
      return;
    }
    const std::string stored = binary_ ? text : EscapeForText(text);
    Count(stored.size());
    Record(stored);
  }

  void Item(const TaggedItem& item) {
    Record(item.tag);
    Block block = EncodeBlock(item.values, binary_, ints_);
    if (!binary_) Int64(block.itemCount);
    Count(block.data.size());
    Raw(block.data);
  }

  // The end of every record from version 37: its items, then "EOD".
  void Items(const std::vector<TaggedItem>& items) {
    if (version_ < 37) return;
    for (const TaggedItem& item : items) Item(item);
    Record("EOD");
  }

 private:
  bool binary_;
  int version_;
  IntEncoding ints_;
  std::string out_;
};

void WriteCoordinateSystem(Encoder& e, const CoordinateSystem& cs);

void WriteVertex(Encoder& e, const Vertex& vertex) {
  e.Comment("Vertex");
  e.Record(vertex.name);
  e.Double(vertex.x);
  e.Double(vertex.y);
  e.Double(vertex.z);
  if (vertex.coordinateSystem.empty()) {
    e.Int64(0);
  } else {
    e.Int64(1);
    WriteCoordinateSystem(e, vertex.coordinateSystem.front());
  }
  e.Items(vertex.items);
}

void WriteCoordinateSystem(Encoder& e, const CoordinateSystem& cs) {
  const int v = e.Version();
  e.Comment("Coordinate System");
  if (v >= 20) e.Int64(cs.id);
  e.Record(cs.name);
  e.Int64(cs.orientation);
  for (const CoordinateSystemAxis& axis : cs.axes) {
    e.Comment("Coordinate system axis");
    e.Int64(axis.id);
    e.Record(axis.name);
    e.Record(axis.unitOfMeasure);
    e.Items(axis.items);
  }
  if (cs.originVertex.empty()) {
    e.Int64(0);
  } else {
    e.Int64(1);
    WriteVertex(e, cs.originVertex.front());
  }
  if (v >= 6) {
    for (int64_t value : {cs.inSys, cs.inZone, cs.inUnit, cs.inSpheroid}) e.Int64(value);
    for (double value : {cs.semiMajorAxis, cs.eccentricityOrSemiMinorAxis, cs.standardLat, cs.secondLat,
                         cs.centralLong, cs.latOrigin, cs.falseEasting, cs.falseNorthing})
      e.Double(value);
  }
  std::vector<TaggedItem> items;
  if (cs.hasEpsgId) items.push_back({"epsgId", {ItemValue::Int(cs.epsgId)}});
  items.insert(items.end(), cs.items.begin(), cs.items.end());
  e.Items(items);
}

void WriteUnit(Encoder& e, const Unit& unit) {
  const int v = e.Version();
  e.Comment("Unit");
  e.Int64(unit.id);
  e.Record(unit.name);
  if (v < 30) {
    e.Int64(unit.nextHorizonId);
    e.Int64(unit.previousHorizonId);
    if (v >= 25) {
      e.Int64(unit.nextEventDescrId);
      e.Int64(unit.previousEventDescrId);
    }
  }
  e.Int64(unit.propertyGroupCount);
  e.Items(unit.items);
}

// Horizons have no record writer in the library, hence no comment line.
void WriteHorizon(Encoder& e, const Horizon& horizon) {
  const int v = e.Version();
  e.Int64(horizon.id);
  e.Record(horizon.name);
  if (v < 30) {
    e.Int64(horizon.firstUnitId);
    e.Int64(horizon.secondUnitId);
  }
  if (v == 28 || v == 29) {
    e.Int64(horizon.firstEventDescrId);
    e.Int64(horizon.secondEventDescrId);
  }
  e.Int64(horizon.surfaceCount);
  e.Items(horizon.items);
}

void WriteReferences(Encoder& e, const std::vector<Reference>& references) {
  e.Count(references.size());
  for (const Reference& r : references) {
    e.Int64(r.typeCode);
    e.Int64(r.id);
  }
}

void WriteIds(Encoder& e, const std::vector<int64_t>& ids) {
  e.Count(ids.size());
  for (int64_t id : ids) e.Int64(id);
}

void WriteHistory(Encoder& e, const History& history) {
  e.Comment("RescueHistory");
  e.Int64(history.id);
  e.String(history.changeDescription);
  e.String(history.parsableDescription);
  e.String(history.timeStamp);
  WriteIds(e, history.parentIds);
  WriteReferences(e, history.inputs);
  WriteReferences(e, history.outputs);
  e.Items(history.items);
}

void WriteNeighbour(Encoder& e, const EventNeighbour& neighbour) {
  e.Int64(neighbour.presence);
  if (neighbour.presence == 0) return;
  e.Comment("RescueEvent");
  e.Int64(neighbour.recordId);
  e.Int64(neighbour.horizonId);
  e.Int64(neighbour.eventDescrId);
}

void WriteEventDescr(Encoder& e, const EventDescr& event) {
  const int v = e.Version();
  e.Comment("EventDescr");
  e.Int64(event.id);
  if (v >= 25) e.String(event.name);
  if (v >= 26 && v <= 29) {
    WriteNeighbour(e, event.next);
    WriteNeighbour(e, event.previous);
  }
  WriteIds(e, event.sectionIds);
  e.Items(event.items);
}

void WriteReservoir(Encoder& e, const Reservoir& reservoir) {
  e.Comment("Reservoir");
  e.Int64(reservoir.id);
  e.String(reservoir.name);
  WriteIds(e, reservoir.objectIds);
  e.Items(reservoir.items);
}

void WriteNameValuePairs(Encoder& e, const std::vector<NameValue>& pairs) {
  // Neither escaped nor shortened when empty: every length is followed by a record.
  e.Count(pairs.size());
  for (const NameValue& pair : pairs) {
    e.Count(pair.name.size());
    e.Record(pair.name);
    e.Count(pair.value.size());
    e.Record(pair.value);
  }
}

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
  if (trailer.codeVersion.empty()) return;
  if (e.Binary()) {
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

std::string EscapeForText(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == ' ')
      out += '+';
    else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.')
      out += static_cast<char>(c);
    else
      out += Format("%%%02x", c);
  }
  return out;
}

IntEncoding StoredIntEncoding(const Trailer& trailer) {
  IntEncoding none;
  const std::string& text = trailer.codeVersion;
  size_t digits = 0;
  while (digits < text.size() && digits < 9 && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0) return none;
  const int major = std::stoi(text.substr(0, digits));
  if (major < 37) return IntEncoding{4, true};

  auto fromMark = [](uint8_t mark, uint8_t companion, IntEncoding otherwise) {
    switch (mark) {
      case 1: return IntEncoding{4, true};
      case 4: return IntEncoding{companion != 0 ? 4 : 8, false};
      case 0: return IntEncoding{8, true};
      default: return otherwise;
    }
  };
  const IntEncoding runCounts = fromMark(trailer.runCountMark, trailer.runCountCompanion, none);
  if (trailer.intMark == 255) return runCounts;
  return fromMark(trailer.intMark, trailer.intCompanion, none);
}

std::string WriteModelFile(const Model& model) {
  const IntEncoding ints = model.form == Form::Binary ? StoredIntEncoding(model.trailer) : IntEncoding{};
  Encoder e(model, ints);
  const int v = model.version;
  const OtherCounts& n = model.counts;

  WriteHeader(e);
  if (v >= 14) e.Int(model.saveCounter);
  e.Record(model.name);
  WriteCoordinateSystem(e, model.coordinateSystem);

  e.Count(model.units.size());
  for (const Unit& unit : model.units) WriteUnit(e, unit);
  e.Int64(n.blocks);
  e.Count(model.horizons.size());
  for (const Horizon& horizon : model.horizons) WriteHorizon(e, horizon);
  e.Int64(n.wellbores);
  e.Int64(n.sections);

  if (v < 14) {
    e.Int64(n.legacyPolyLines);
    e.Int64(n.legacyTrimVertexes);
  }
  if (v >= 5) {
    e.Int64(n.referenceSurfaces);
    e.Int64(n.lookups);
  }
  if (v >= 8) WriteNameValuePairs(e, model.nameValuePairs);
  if (v >= 11) e.Int64(n.modelPropertyGroups);
  if (v >= 20) {
    e.Count(model.histories.size());
    for (const History& history : model.histories) WriteHistory(e, history);
    e.Int64(n.colorTables);  // the colour-table list: its count, no tables, its end
    e.Items({});
    e.Int64(n.geobodies);
  }
  if (v >= 24) {
    e.Count(model.eventDescriptions.size());
    for (const EventDescr& event : model.eventDescriptions) WriteEventDescr(e, event);
    e.Int64(n.faultIntersections);
  }
  if (v >= 25) e.Float(model.rotation);
  if (v >= 28) e.Int64(n.globalGeometries);
  if (v >= 29) {
    e.Int64(n.globalGeometryPropertyGroups);
    e.Count(model.reservoirs.size());
    for (const Reservoir& reservoir : model.reservoirs) WriteReservoir(e, reservoir);
  }
  if (v >= 30) {
    WriteReferences(e, model.logicalOrder);
    e.Items({});
  }
  e.Items(model.items);
  WriteTrailer(e, model.trailer);
  return e.Bytes();
}

bool WriteModelFile(const Model& model, const std::string& path) {
  const std::string bytes = WriteModelFile(model);
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && written;
}

}  // namespace modelfile
