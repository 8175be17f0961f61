/*
 * Reads wellbores and their parts from a model stream, then ties them to the model. A wellbore
 * record holds its grid, its id, its quadruplet trajectory and its name, then counted lists of
 * samplings and surface links. Each sampling holds its own grid, its values and its wellbore
 * properties. Reading fills every object in record order, and Relink, called later, sets the back
 * pointers and turns stored ids into IJ surfaces and wellbores, joining each link to the set of
 * the object it found. Destructors take surface and cell links out of the sets they joined, and a
 * wellbore clears every cell that still names it.
 */
#include "RescueWellbore.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "RescueArray.h"
#include "RescueContext.h"
#include "RescueExtensionBlock.h"
#include "RescueGrid.h"
#include "RescueIdIndex.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescueRecord.h"
#include "RescueReferenceSet.h"
#include "RescueRunLengthCoder.h"
#include "RescueStream.h"
#include "RescueString.h"
#include "RescueSurface.h"
#include "RescueTripletArray.h"

namespace {

// The least a record takes in a binary file, for the counts that announce them.
int64_t SamplingRecordBytes(const RescueContext* c) { return 5 * c->IntWidth; }  // grid id, orientation, axes, two counts
// Fixed in size, unlike the other two minimums, which grow with the context's integer width.
constexpr int64_t kPropertyRecordBytes = 13;  // three empty names and a float null value
// An integer-width surface id followed by the three stored floats.
int64_t SurfaceRecordBytes(const RescueContext* c) { return c->IntWidth + 12; }

}  // namespace

// ---- wellbore properties ---------------------------------------------------------------

RescueWellboreProperty::RescueWellboreProperty(RescueContext* context)
    : RescueHistoryObject(context, R_WELLBORE_PROPERTY), Sampling(nullptr), ValueArray(nullptr) {}

// Reads into an empty property, so a throw runs the destructor.
RescueWellboreProperty::RescueWellboreProperty(RescueContext* context, FILE* stream) : RescueWellboreProperty(context) {
  const int32_t v = context->ReadFileVersion;
  // Files before version 5 hold a float array with no type code. From version 5 a type code picks
  // the array class, and from version 20 an id comes before it.
  if (v < 5) {
    ValueArray = new RescueArrayFloat(context, stream);
  } else {
    if (v >= 20) ReadId(context, stream);
    int64_t code = 0;
    RescueReadInt64(context, stream, &code);
    // Their own table: every code but these three, 51 and 52 among them, is a float array.
    if (code == R_ARRAY_BYTE) ValueArray = new RescueArrayByte(context, stream);
    else if (code == R_ARRAY_SHORT) ValueArray = new RescueArrayShort(context, stream);
    else if (code == R_ARRAY_INT) ValueArray = new RescueArrayInt(context, stream);
    else ValueArray = new RescueArrayFloat(context, stream);
  }
  // Skipped after the array, whatever class the array turned out to be.
  RescueSkipRecordEnd(context, stream);
  // Registered once the whole record is read, so a record cut short leaves nothing in the index.
  if (context->WellborePropertyIndex != nullptr) context->WellborePropertyIndex->Insert(this);
}

RescueWellboreProperty::~RescueWellboreProperty() { delete ValueArray; }

int16_t RescueWellboreProperty::IsA(int32_t code) const {
  // Answers 1 only for its own code and hands every other code to the history object, so a
  // property also counts as a history object.
  return code == R_WELLBORE_PROPERTY ? 1 : RescueHistoryObject::IsA(code);
}

void RescueWellboreProperty::Relink(RescueWellboreSampling* sampling) {
  Sampling = sampling;
  // The array takes the sampling's grid before its own relink. It gets the model only when the
  // sampling has a wellbore, and null otherwise.
  ValueArray->Grid = sampling->Grid;
  ValueArray->Relink(sampling->Wellbore != nullptr ? sampling->Wellbore->Model : nullptr);
}

// ---- samplings ------------------------------------------------------------------------------

RescueWellboreSampling::RescueWellboreSampling(RescueContext* context)
    : RescueObject(context, R_WELLBORE_SAMPLING),
      Properties(new RescuePointerList<RescueWellboreProperty>),
      TimeStamp(nullptr),
      Wellbore(nullptr),
      Grid(nullptr),
      ValueCount(0),
      Values(nullptr) {}

RescueWellboreSampling::RescueWellboreSampling(RescueContext* context, FILE* stream)
    : RescueWellboreSampling(context) {
  // The time of reading, unless the record says when it was taken.
  TimeStamp = new RescueString;
  RescueFormatUtcTimestamp(TimeStamp);
  // This record's tagged items come first.
  RescueReadRecordEnd(context, stream, [this](const char* tag, RescueExtensionBlock& block) {
    // Only the timeStamp item is used here; every other tag is ignored.
    if (strcmp(tag, "timeStamp") != 0) return;
    RescueString* stamp = block.ReadString();
    // The reading-time stamp is freed before the stored one takes its place, so a repeated tag
    // keeps the last one read.
    delete TimeStamp;
    TimeStamp = stamp;
  });
  // The grid, the values and then the property list, in the order the record lays them out.
  Grid = new RescueGrid(context, stream);
  ReadValues(context, stream);
  // Each announced property must fit in at least 13 bytes of the file.
  Properties->Read(context, stream, "wellbore property count", kPropertyRecordBytes);
}

void RescueWellboreSampling::ReadValues(RescueContext* context, FILE* stream) {
  int64_t n = 0;
  RescueReadInt64(context, stream, &n);
  // Versions after 15 store the values run-length coded, and version 15 and earlier store them
  // plain.
  const int16_t runLength = context->ReadFileVersion > 15 ? 1 : 0;
  Values = RescueReadValueBody<float>(context, stream, n, runLength, "wellbore sampling", "sampling values");
  // The count is set only after the body is read, so a read that throws leaves a count of 0 and a
  // null buffer for the destructor.
  ValueCount = n;
}

RescueWellboreSampling::~RescueWellboreSampling() {
  delete Grid;
  delete Properties;
  free(Values);
  delete TimeStamp;
}

// Answers only its own code and the base object code, with no history object codes.
int16_t RescueWellboreSampling::IsA(int32_t code) const { return code == R_WELLBORE_SAMPLING || code == R_OBJECT; }

// The wellbore must not be null. Its model may be null, and it is passed on to the grid and,
// through the properties, to their arrays.
void RescueWellboreSampling::Relink(RescueWellbore* wellbore) {
  Wellbore = wellbore;
  Grid->Relink(wellbore->Model);
  Properties->RelinkAll(this);
}

// ---- wellbore surfaces -------------------------------------------------------------------

RescueWellboreSurface::RescueWellboreSurface(RescueContext* context, FILE* stream)
    : RescueObject(context, R_OBJECT), Wellbore(nullptr), IJSurface(nullptr), Values{0, 0, 0}, StoredSurfaceId(0) {
  // The record holds the surface id and then three floats.
  RescueReadInt64(context, stream, &StoredSurfaceId);
  for (float& value : Values) RescueReadFloat(context, stream, &value);
  RescueSkipRecordEnd(context, stream);
}

RescueWellboreSurface::~RescueWellboreSurface() {
  // Leaves the set so that the IJ surface keeps no pointer to a deleted link.
  if (IJSurface != nullptr) IJSurface->WellboreSurfaces->Remove(this);
}

int16_t RescueWellboreSurface::IsA(int32_t code) const { return code == R_WELLBORE_SURFACE || code == R_OBJECT; }

void RescueWellboreSurface::Relink(RescueWellbore* wellbore) {
  Wellbore = wellbore;
  RescueModel* model = wellbore->Model;
  // Without a model the stored id stays unresolved, and any earlier link is kept.
  if (model == nullptr) return;
  RescueIJSurface* found = model->FindReferencedIJSurface(StoredSurfaceId);
  // An id that finds nothing keeps the current link, and finding the same surface again adds
  // nothing, so the set holds this link once.
  if (found == nullptr || found == IJSurface) return;
  // Leaves the old surface's set before joining the new one.
  if (IJSurface != nullptr) IJSurface->WellboreSurfaces->Remove(this);
  IJSurface = found;
  IJSurface->WellboreSurfaces->Add(this);
}

void RescueWellboreSurface::Write(FILE* stream) {
  RescueContext* context = RescueModelWriteContext(Wellbore != nullptr ? Wellbore->Model : nullptr, "wellbore surface");
  // The id written is chosen from the linked surface, the stored id and the file version being
  // written.
  RescueWriteInt64(context, stream, RescueIJSurfaceReferenceId(IJSurface, StoredSurfaceId, context->FileVersion));
  for (float value : Values) RescueWriteFloat(context, stream, value);
  RescueWriteEndOfRecord(context, stream);
}

// ---- wellbore cells -----------------------------------------------------------------------

RescueWellboreCell::RescueWellboreCell(RescueContext* context, FILE* stream)
    : RescueObject(context, R_OBJECT), Wellbore(nullptr), Geometry(nullptr), CellIndex(0), StoredWellboreId(0) {
  // The wellbore id comes first, then the cell index.
  RescueReadInt64(context, stream, &StoredWellboreId);
  RescueReadInt64(context, stream, &CellIndex);
  RescueSkipRecordEnd(context, stream);
}

RescueWellboreCell::~RescueWellboreCell() {
  if (Wellbore != nullptr) Wellbore->WellboreCells->Remove(this);
}

int16_t RescueWellboreCell::IsA(int32_t code) const { return code == R_WELLBORE_CELL || code == R_OBJECT; }

void RescueWellboreCell::Relink(RescueGeometry* geometry, RescueModel* model) {
  Geometry = geometry;
  // A null model searches nothing and hands null to the rejoin.
  RescueWellbore* found = model != nullptr ? model->FindWellbore(StoredWellboreId) : nullptr;
  RescueRejoin(this, &Wellbore, found, &RescueWellbore::WellboreCells);
}

void RescueWellboreCell::Write(RescueContext* context, FILE* stream) {
  // A cell that was never linked writes back the id it was read with.
  RescueWriteInt64(context, stream, Wellbore != nullptr ? Wellbore->Id : StoredWellboreId);
  RescueWriteInt64(context, stream, CellIndex);
  RescueWriteEndOfRecord(context, stream);
}

// ---- wellbores ------------------------------------------------------------------------------

RescueWellbore::RescueWellbore(RescueContext* context)
    : RescueHistoryObject(context, R_WELLBORE),
      Name(nullptr),
      Model(nullptr),
      Samplings(new RescuePointerList<RescueWellboreSampling>),
      WellboreSurfaces(new RescuePointerList<RescueWellboreSurface>),
      WellboreCells(new RescueObjectSet),
      Grid(nullptr),
      Trajectory(nullptr) {}

// Reads into an empty wellbore, so a throw runs the destructor.
RescueWellbore::RescueWellbore(RescueContext* context, FILE* stream) : RescueWellbore(context) {
  // The grid comes before the id, and the name comes after the trajectory, as the record lays them
  // out.
  Grid = new RescueGrid(context, stream);
  ReadId(context, stream);
  Trajectory = new RescueQuadrupletArray(context, stream);
  Name = RescueReadName(context, stream, RescueNameLimit::Characters255);
  context->Report(Name->text);
  // The sampling minimum grows with the integer width: 5 integers each.
  Samplings->Read(context, stream, "wellbore sampling count", SamplingRecordBytes(context));
  WellboreSurfaces->Read(context, stream, "wellbore surface count", SurfaceRecordBytes(context));
  RescueSkipRecordEnd(context, stream);
}

RescueWellbore::~RescueWellbore() {
  delete Name;
  delete Samplings;
  delete WellboreSurfaces;
  // Cells that outlive their wellbore let go of it.
  for (int64_t i = 0; i < WellboreCells->set->count; ++i)
    static_cast<RescueWellboreCell*>(WellboreCells->At(i))->Wellbore = nullptr;
  // Only the set goes; the cells themselves stay alive with a null wellbore.
  delete WellboreCells;
  delete Grid;
  delete Trajectory;
}

// Answers 1 for its own code and hands every other code to the history object.
int16_t RescueWellbore::IsA(int32_t code) const { return code == R_WELLBORE ? 1 : RescueHistoryObject::IsA(code); }

void RescueWellbore::Relink(RescueModel* model) {
  // Set first, because the samplings and surface links read Wellbore->Model during their relinks.
  Model = model;
  Grid->Relink(model);
  // The grid first, so that a trajectory loaded during the relink is read against it.
  Trajectory->Grid = Grid;
  Trajectory->Relink(model);
  // The surface links resolve their IJ surfaces through the model set above.
  Samplings->RelinkAll(this);
  WellboreSurfaces->RelinkAll(this);
}
