// The records of the model's framework: units, horizons, event descriptions
// and reservoirs.
#include "ModelFileEncoder.h"

namespace modelfile {
namespace detail {

void WriteUnit(Encoder& e, const Unit& unit) {
  const int v = e.Version();
  e.Comment("Unit");
  e.Int64(unit.id);
  e.Record(unit.name);
  // Versions from 30 drop the neighbour ids. For example, version 27 writes all four ids, version
  // 24 writes only the two horizon ids, and version 30 writes none.
  if (v < 30) {
    e.Int64(unit.nextHorizonId);
    e.Int64(unit.previousHorizonId);
    if (v >= 25) {
      e.Int64(unit.nextEventDescrId);
      e.Int64(unit.previousEventDescrId);
    }
  }
  WritePropertyGroups(e, unit.propertyGroups, unit.propertyGroupCount);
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
  // Horizons carry event-description ids only in versions 28 and 29, a narrower range than units,
  // which have them from 25 to 29.
  if (v == 28 || v == 29) {
    e.Int64(horizon.firstEventDescrId);
    e.Int64(horizon.secondEventDescrId);
  }
  // A nonzero surfaceCount is written in place of the real number of surfaces, and zero falls back
  // to that number. Every surface in the vector is written either way.
  e.Int64(horizon.surfaceCount != 0 ? horizon.surfaceCount : static_cast<int64_t>(horizon.surfaces.size()));
  for (const BlockUnitHorizonSurface& surface : horizon.surfaces) WriteBlockUnitHorizonSurface(e, surface);
  e.Items(horizon.items);
}

// Writes the presence value first. Zero ends the neighbour there, and any other value is followed
// by the three ids.
static void WriteNeighbour(Encoder& e, const EventNeighbour& neighbour) {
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
  // Next and previous neighbours are present only in versions 26 through 29, while the name exists
  // from 25 on.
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

}  // namespace detail
}  // namespace modelfile
