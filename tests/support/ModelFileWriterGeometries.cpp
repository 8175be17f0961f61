// Geometries: their records, the data body (inline before version 14, the
// body of the "Rescue Geometry File" after), its column objects, cell-tied
// records and refinement members, and the geometry file itself.
#include "ModelFileEncoder.h"

namespace modelfile {
namespace detail {

namespace {

// In binary mode each word becomes four raw big-endian bytes, and in text mode a decimal line. For
// example, 258 gives the bytes 00 00 01 02 or the line "258". No count is written.
void UInts(Encoder& e, const std::vector<uint32_t>& words) {
  for (uint32_t word : words) {
    if (e.Binary()) {
      std::string bytes;
      AppendBigEndian(bytes, word, 4);
      e.Raw(bytes);
    } else {
      e.Line(Format("%u", word));
    }
  }
}

void Point(Encoder& e, const std::array<float, 3>& point) {
  for (float value : point) e.Float(value);
}

// A pillar link is optional. It writes a 0/1 flag and, when present, only the first element of the
// vector.
void WritePillarLink(Encoder& e, const std::vector<PillarLink>& link) {
  e.Int64(link.empty() ? 0 : 1);
  if (link.empty()) return;
  e.Int64(link[0].i);
  e.Int64(link[0].j);
  e.Int64(link[0].extra);
  e.Float(link[0].threshold);
  e.Items(link[0].items);
}

// The kind selects the layout. Kinds 1, 3 and 4 are one float list; kind 2 is top, bottom and
// counted inner z values; kind 5 is the parametric pillar. Any other kind writes only the kind and
// returns before the items.
void WriteColumn(Encoder& e, const Column& column, bool runLength) {
  e.Int64(column.kind);
  switch (column.kind) {
    case 1:
    case 3:
    case 4:
      e.Floats(column.values, runLength);
      break;
    case 2:
      for (float value : column.top) e.Float(value);
      for (float value : column.bottom) e.Float(value);
      e.Count(column.innerZ.size());
      e.Floats(column.innerZ, runLength);
      break;
    case 5:
      e.Count(column.controlPoints.size());
      for (const auto& point : column.controlPoints) Point(e, point);
      // By default the coefficient count is half the number of triples written after it. For
      // example, 6 triples give a count of 3.
      e.Int64(column.coefficientCount.value_or(static_cast<int64_t>(column.coefficients.size() / 2)));
      for (const auto& triple : column.coefficients) Point(e, triple);
      WritePillarLink(e, column.link1);
      WritePillarLink(e, column.link2);
      e.Flag(column.vertical);
      e.Int64(column.levelCount);
      // From version 35 the z arrays are counted and all of them are written. Below 35 no count is
      // written, and the loop condition stops after the first array.
      if (e.Version() >= 35) e.Count(column.zArrays.size());
      for (size_t a = 0; a < column.zArrays.size() && (e.Version() >= 35 || a == 0); ++a) e.Floats(column.zArrays[a], true);
      break;
    default:
      return;
  }
  e.Items(column.items);
}

void WriteSurfaceCell(Encoder& e, const SurfaceCell& cell) {
  e.Comment("Surface cell");
  e.Int64(cell.ijSurfaceId);
  e.Int64(cell.first);
  e.Int64(cell.second);
  e.Int64(cell.intValue);
  e.Int64(cell.valueCount);
  // The eight float values are written only when valueCount is exactly 8; any other count writes
  // none of them.
  if (cell.valueCount == 8)
    for (float value : cell.values) e.Float(value);
  e.Items(cell.items);
}

void WriteWellboreCell(Encoder& e, const WellboreCell& cell) {
  e.Int64(cell.wellboreId);
  e.Int64(cell.cellIndex);
  e.Items(cell.items);
}

void WriteSurfaceToGrid(Encoder& e, const SurfaceToGrid& link) {
  e.Comment("Surface to grid");
  e.Int64(link.id);
  e.Int64(link.ijSurfaceId);
  // Only the length of first is written, and second follows with no length of its own.
  e.Count(link.first.size());
  e.Int64s(link.first);
  e.Int64s(link.second);
  e.Items(link.items);
}

void WriteFault(Encoder& e, const StairSteppedFault& fault) {
  e.Comment("Stair Stepped Fault");
  e.Int64(fault.id);
  e.Int64(fault.ijSurfaceId);
  e.Count(fault.pairs.size());
  for (const CellPair& p : fault.pairs) {
    for (int64_t value : {p.i1, p.j1, p.k1, p.i2, p.j2, p.k2}) e.Int64(value);
    // The two face codes of each cell pair exist only from version 33.
    if (e.Version() >= 33) {
      e.Int64(p.face1);
      e.Int64(p.face2);
    }
  }
  e.Items(fault.items);
}

// Writes a 0/1 presence flag, then the values only when the optional holds a vector.
void OptionalInt64s(Encoder& e, const std::optional<std::vector<int64_t>>& values) {
  e.Int64(values ? 1 : 0);
  if (values) e.Int64s(*values);
}

void WriteMap(Encoder& e, const ParametricMap& map) {
  e.Int64(map.n);
  e.Int64s(map.n1);
  OptionalInt64s(e, map.n2);
  OptionalInt64s(e, map.n3);
  e.Int64s(map.n4);
  e.Int64s(map.n5);
  e.Int64(map.m);
  e.Int64s(map.m1);
  OptionalInt64s(e, map.m2);
  OptionalInt64s(e, map.m3);
  OptionalInt64s(e, map.m4);
  e.Items(map.items);
}

void WriteInterface(Encoder& e, const InterfaceSurface& desc) {
  e.Flag(desc.flag);
  e.Int64(desc.n);
  e.Int64s(desc.n1);
  OptionalInt64s(e, desc.n2);
  OptionalInt64s(e, desc.n3);
  e.Int64s(desc.n4);
  e.Int64s(desc.n5);
  e.Int64s(desc.n6);
  e.Int64(desc.m);
  e.Int64s(desc.m1);
  e.Int64s(desc.m2);
  OptionalInt64s(e, desc.m3);
  OptionalInt64s(e, desc.m4);
  e.Int64s(desc.m5);
  e.Items(desc.items);
}

// The unstructured grid's record has no tagged items.
void WriteUnstructured(Encoder& e, const UnstructuredGrid& grid) {
  // For each of the five groups, the row gives the index of its first int array and how many
  // arrays follow. For example, group 3 writes ints[3] through ints[6] and group 4 writes ints[7].
  // Group 0 writes no int arrays; instead the float arrays come right after its counts.
  const int arraysOfGroup[5][2] = {{0, 0}, {0, 2}, {2, 1}, {3, 4}, {7, 1}};  // first int array, how many
  for (int g = 0; g < 5; ++g) {
    e.Int64(grid.counts[g]);
    e.Int64(grid.extras[g]);
    if (g == 0)
      for (const auto& floats : grid.floats) e.Floats(floats, false);
    for (int a = 0; a < arraysOfGroup[g][1]; ++a) e.Int64s(grid.ints[arraysOfGroup[g][0] + a]);
  }
}

void WriteRadial(Encoder& e, const RadialGrid& grid) {
  e.Int64(grid.maxK);
  e.Int64(grid.maxJ);
  e.Int64(grid.maxI);
  e.Flag(grid.jFlag);
  e.Floats(grid.x, true);
  e.Floats(grid.y, true);
  e.Floats(grid.z, true);
  // The flag is 1 when there are any k arrays. All of them then follow with no count.
  e.Int64(grid.kArrays.empty() ? 0 : 1);
  for (const auto& k : grid.kArrays) e.Floats(k, true);
  e.Items(grid.items);
}

void WriteStatus(Encoder& e, const GeometryData& data) {
  e.Comment("RescueBitArray");
  // The bit array holds the status count, a fixed integer, the raw status words and an empty item
  // list.
  e.Int64(data.statusCount);
  e.Int(2);
  UInts(e, data.statusWords);
  e.Items({});
}

template <typename Record, typename Write>
void List(Encoder& e, const std::vector<Record>& records, Write write) {
  e.Count(records.size());
  for (const Record& record : records) write(e, record);
}

template <typename Record, typename Write>
void Optional(Encoder& e, const std::vector<Record>& records, Write write) {
  e.Int64(records.empty() ? 0 : 1);
  if (!records.empty()) write(e, records[0]);
}

// Weights are counted, and an empty list stops after the zero count. From version 36 they are
// written as doubles; before that they are narrowed to floats.
void Weights(Encoder& e, const std::vector<double>& weights) {
  e.Count(weights.size());
  if (weights.empty()) return;
  if (e.Version() >= 36) {
    e.Doubles(weights, true);
    return;
  }
  std::vector<float> narrow(weights.begin(), weights.end());
  e.Floats(narrow, true);
}

}  // namespace

// When s is 2 or more, the columns use run-length floats. WriteGeometry passes 1, and
// WriteGeometryFile passes the file's version, so geometry files from version 2 on use run-length
// encoding.
void WriteGeometryData(Encoder& e, const GeometryData& data, int s) {
  const int v = e.Version();
  e.Comment("Rescue Geometry");
  e.Float(data.missingValue);
  if (data.structured) {
    e.Int64(data.ni);
    e.Int64(data.nj);
    e.Int64(data.nk);
    // Columns exist only for structured data, and no count precedes them.
    for (const Column& column : data.columns) WriteColumn(e, column, s >= 2);
  }
  List(e, data.surfaceCells, WriteSurfaceCell);
  List(e, data.wellboreCells, WriteWellboreCell);
  // The k-layer description exists from version 5 and only for structured data.
  if (data.structured && v >= 5) {
    e.Int64s(data.kLayerValues);
    e.Int64(data.topSurfaceId);
    e.Int64(data.bottomSurfaceId);
    e.Float(data.topOffset);
    e.Float(data.bottomOffset);
    e.Float(data.kLayerThickness);
    e.Int64(data.lapType);
  }
  if (v >= 14) {
    WriteStatus(e, data);
    // The save counter follows the status only when one is set.
    if (data.saveCounter) e.Int(*data.saveCounter);
  }
  // The inline colour exists only in versions 15 through 21.
  if (v >= 15 && v <= 21) {
    e.Int64(data.colorFlag);
    if (data.colorFlag == 1) WriteColor(e, data.color);
  }
  if (v >= 20) List(e, data.surfaceToGrids, WriteSurfaceToGrid);
  if (v >= 30) List(e, data.faults, WriteFault);
  // From version 33 the optional parametric map, the counted interfaces, the optional unstructured
  // grid and the optional radial grid follow in this order.
  if (v >= 33) {
    Optional(e, data.map, WriteMap);
    List(e, data.interfaces, WriteInterface);
    Optional(e, data.unstructured, WriteUnstructured);
    Optional(e, data.radial, WriteRadial);
  }
  e.Items(data.items);
}

void WriteGeometry(Encoder& e, const Geometry& geometry) {
  const int v = e.Version();
  // Up to version 13 a geometry is just its data body written inline, with no run-length encoding.
  // From 14 the record holds an id and a grid instead of the body.
  if (v <= 13) {
    WriteGeometryData(e, geometry.data, 1);
    return;
  }
  e.Int64(geometry.id);
  WriteGrid(e, geometry.grid);
  if (v >= 28) {
    List(e, geometry.units, [](Encoder& out, const GeometryUnit& unit) {
      out.Comment("GeometryUnit");
      out.Int64(unit.id);
      out.Int64(unit.reference);
      out.Int64(unit.topLayer);
      out.Int64(unit.bottomLayer);
      out.Items(unit.items);
    });
    List(e, geometry.properties, WriteProperty);
  }
  if (v >= 33) {
    e.Int64(geometry.referenceId);
    e.Int64(geometry.lgrType);
    e.Int64(geometry.lgrGridType);
    // The parent values are written with no count before them.
    for (int64_t value : geometry.parent) e.Int64(value);
    Weights(e, geometry.xWeights);
    Weights(e, geometry.yWeights);
    Weights(e, geometry.zWeights);
    // Each local refinement is written as a full geometry record through this same function, so
    // refinements can nest.
    List(e, geometry.lgrs, WriteGeometry);
  }
  e.Items(geometry.items);
}

}  // namespace detail

using namespace detail;

std::string WriteGeometryRecord(const Geometry& record, Form form, int version, IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WriteGeometry(e, record); });
}

std::string WriteGeometryDataRecord(const GeometryData& record, Form form, int version, int s, IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WriteGeometryData(e, record, s); });
}

std::string WriteGeometryFile(const Model& model, const GeometryFile& file) {
  Encoder e = EncoderFor(model);
  WriteSideFileHeader(e, "Rescue Geometry File", file.version);
  // The save counter exists only in geometry files from version 3.
  if (file.version >= 3) e.Int(file.saveCounter);
  WriteGeometryData(e, file.data, file.version);
  if (file.endMarker) WriteEndMarker(e);
  return e.Bytes();
}

}  // namespace modelfile
