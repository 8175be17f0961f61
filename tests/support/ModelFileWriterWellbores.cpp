// Grids, triplet arrays, value arrays and wellbores with their samplings,
// properties and surface links; and the property and triplet files.
#include "ModelFileEncoder.h"

namespace modelfile {
namespace detail {

namespace {

// The element forms by type code: 40 bytes, 41 16-bit values, 75 ints, any other floats.
void WriteElement(Encoder& e, int64_t typeCode, double value) {
  // The value is cast straight to the element type, so any fraction is dropped: 1.7 with code 75
  // is written as the int 1.
  switch (typeCode) {
    case 40: e.Byte(static_cast<uint8_t>(value)); break;
    case 41: e.UShort(static_cast<uint16_t>(value)); break;
    case 75: e.Int(static_cast<int32_t>(value)); break;
    default: e.Float(static_cast<float>(value)); break;
  }
}

// The id is written only from version 20 and the stored type code only from version 5. The array
// and items always follow, so older records are shorter by those fields.
void WriteWellboreProperty(Encoder& e, const WellboreProperty& property) {
  const int v = e.Version();
  if (v >= 20) e.Int64(property.id);
  if (v >= 5) e.Int64(property.storedTypeCode);
  WriteValueArray(e, property.array);
  e.Items(property.items);
}

void WriteSampling(Encoder& e, const WellboreSampling& sampling) {
  e.Items(sampling.items);
  WriteGrid(e, sampling.grid);
  // Without a set valueCount the number of values is written, so three values give 3. A set count
  // is written as is, even if it differs from values.size().
  e.Int64(sampling.valueCount.value_or(static_cast<int64_t>(sampling.values.size())));
  // The second argument of Floats is true only above version 15. WriteTripletArray passes false
  // and the side files pass true.
  e.Floats(sampling.values, e.Version() > 15);
  e.Count(sampling.properties.size());
  for (const WellboreProperty& property : sampling.properties) WriteWellboreProperty(e, property);
}

// The surface link's floats carry no count, so every entry of values is written and the reader
// must already know how many there are; the items close the record.
void WriteWellboreSurface(Encoder& e, const WellboreSurface& surface) {
  e.Int64(surface.surfaceId);
  for (float value : surface.values) e.Float(value);
  e.Items(surface.items);
}

}  // namespace

// Before version 32 a grid has two extra fields, written as zeros: a float after the id and, from
// version 5, an int64 after the axes.
void WriteGrid(Encoder& e, const Grid& grid) {
  const int v = e.Version();
  e.Comment("Grid");
  e.Int64(grid.id);
  if (v < 32) e.Float(0);
  e.Int64(grid.orientation);
  e.Count(grid.axes.size());
  for (const GridAxis& axis : grid.axes) {
    e.Comment("Grid Axis");
    e.Int64(axis.coordinateSystemAxisId);
    e.Int64(axis.lowBound);
    e.Int64(axis.count);
    e.Float(axis.origin);
    e.Float(axis.step);
    e.Items(axis.items);
  }
  if (v >= 5 && v < 32) e.Int64(0);  // no legacy origin vertex
  e.Items(grid.items);
}

// Before version 14 the three coordinate lists are written inline, each as its own count and
// values. From 14 only the id is written and the coordinates go into a triplet file through
// WriteTripletFile.
void WriteTripletArray(Encoder& e, const TripletArray& triplet) {
  e.Comment("Triplet Array");
  e.Float(triplet.missingValue);
  if (e.Version() < 14) {
    for (const std::vector<float>* values : {&triplet.x, &triplet.y, &triplet.z}) {
      e.Count(values->size());
      e.Floats(*values, false);
    }
  } else {
    e.Int64(triplet.id);
  }
  e.Items(triplet.items);
}

void WriteValueArray(Encoder& e, const ValueArray& array) {
  const int v = e.Version();
  e.Record(array.propertyName);
  e.Record(array.propertyType);
  e.Record(array.unitOfMeasure);
  if (v >= 5) e.Flag(array.cellCentered);
  if (v >= 12) e.Int64(array.id);
  e.Items(array.items);
  // Codes 51 and 52 take 2 and 3 float null components. Entries missing from nullComponents are
  // written as 0, so code 52 with {7} gives 7, 0, 0.
  const bool vector = array.typeCode == 51 || array.typeCode == 52;
  if (vector) {
    for (size_t i = 0; i < (array.typeCode == 51 ? 2u : 3u); ++i)
      e.Float(i < array.nullComponents.size() ? array.nullComponents[i] : 0);
  } else {
    WriteElement(e, array.typeCode, array.nullValue);
  }
  // Only the byte and 16-bit forms (40, 41) carry a lookup id after the null value.
  if (array.typeCode == 40 || array.typeCode == 41) e.Int64(array.lookupId);
  // Before version 12, scalar arrays end with their values inline after a count. Vector arrays
  // never hold inline values, and from version 12 no array does.
  if (v < 12 && !vector) {
    e.Count(array.inlineValues.size());
    for (double value : array.inlineValues) WriteElement(e, array.typeCode, value);
  }
}

void WriteWellbore(Encoder& e, const Wellbore& wellbore) {
  WriteGrid(e, wellbore.grid);
  e.Int64(wellbore.id);
  WriteTripletArray(e, wellbore.trajectory);
  e.Record(wellbore.name);
  e.Count(wellbore.samplings.size());
  for (const WellboreSampling& sampling : wellbore.samplings) WriteSampling(e, sampling);
  e.Count(wellbore.surfaces.size());
  for (const WellboreSurface& surface : wellbore.surfaces) WriteWellboreSurface(e, surface);
  e.Items(wellbore.items);
}

}  // namespace detail

using namespace detail;

// From version 2 a save counter follows the header and ints and floats are passed with the coding
// flag set. Bytes and 16-bit values are written one by one after the count, through WriteElement.
std::string WritePropertyFile(const Model& model, const PropertyFile& file) {
  Encoder e = EncoderFor(model);
  WriteSideFileHeader(e, "Rescue Property File", file.version);
  if (file.version >= 2) e.Int(file.saveCounter);
  e.Count(file.values.size());
  const bool coded = file.version >= 2;
  if (file.typeCode == 40 || file.typeCode == 41) {
    for (double value : file.values) WriteElement(e, file.typeCode, value);
  } else if (file.typeCode == 75) {
    // The doubles are truncated to int32 for code 75 and narrowed to float for the other codes.
    e.Ints(std::vector<int32_t>(file.values.begin(), file.values.end()), coded);
  } else {
    e.Floats(std::vector<float>(file.values.begin(), file.values.end()), coded);
  }
  WriteEndMarker(e);
  return e.Bytes();
}

std::string WriteTripletFile(const Model& model, const TripletFile& file) {
  Encoder e = EncoderFor(model);
  // Triplet files always use header version 3 and always pass the coding flag as true for their
  // float blocks.
  WriteSideFileHeader(e, "Rescue Triplet File", 3);
  e.Int(file.saveCounter);
  for (const std::vector<float>* values : {&file.x, &file.y, &file.z}) {
    e.Count(values->size());
    e.Floats(*values, true);
  }
  e.Int64(0);  // no cell table
  e.Items({});
  // The measured depths are written only for a quadruplet in a model of version 30 or later; in
  // any other case md is ignored.
  if (file.quadruplet && e.Version() >= 30) {
    e.Count(file.md.size());
    e.Floats(file.md, true);
    e.Items({});
  }
  WriteEndMarker(e);
  return e.Bytes();
}

}  // namespace modelfile
