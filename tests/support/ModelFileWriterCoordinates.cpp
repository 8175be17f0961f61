// The coordinate-system and vertex records, which hold each other: a system
// may have an origin vertex, a vertex a system of its own.
#include "ModelFileEncoder.h"

namespace modelfile {
namespace detail {

// WriteVertex and WriteCoordinateSystem call each other. A vertex writes its own system inline
// after a 0/1 presence flag, and a system writes its origin vertex the same way. Only the first
// element of either vector is written, so any further elements are dropped. The nesting stops at
// the first record whose vector is empty.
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
  // The system id exists only from version 20, so older records begin with the name.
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
  // From version 6 the projection parameters follow in a fixed order with no count: four integers,
  // then eight doubles.
  if (v >= 6) {
    for (int64_t value : {cs.inSys, cs.inZone, cs.inUnit, cs.inSpheroid}) e.Int64(value);
    for (double value : {cs.semiMajorAxis, cs.eccentricityOrSemiMinorAxis, cs.standardLat, cs.secondLat,
                         cs.centralLong, cs.latOrigin, cs.falseEasting, cs.falseNorthing})
      e.Double(value);
  }
  std::vector<TaggedItem> items;
  // The epsgId item goes ahead of the record's own items, and only when hasEpsgId is set;
  // otherwise just cs.items are written.
  if (cs.hasEpsgId) items.push_back({"epsgId", {ItemValue::Int(cs.epsgId)}});
  items.insert(items.end(), cs.items.begin(), cs.items.end());
  e.Items(items);
}

}  // namespace detail
}  // namespace modelfile
