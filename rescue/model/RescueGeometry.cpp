// The geometry's structure, record, relink and finders. The data body and the
// side files are in RescueGeometryData.cpp.
#include "RescueGeometry.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "RescueBitArray.h"
#include "RescueBlock.h"
#include "RescueColorTable.h"
#include "RescueContext.h"
#include "RescueDataContainer.h"
#include "RescueExtensionBlock.h"
#include "RescueFaultIntersection.h"
#include "RescueGeobody.h"
#include "RescueGeometryMembers.h"
#include "RescueGeometryObject.h"
#include "RescueGrid.h"
#include "RescueIdIndex.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescueRecord.h"
#include "RescueRunLengthCoder.h"
#include "RescueStream.h"
#include "RescueString.h"
#include "RescueSurface.h"
#include "RescueWellbore.h"

namespace {

// The least a geometry-unit record takes in a binary file: its id and three values.
int64_t UnitRecordBytes(const RescueContext* c) { return 4 * c->IntWidth; }

// A weight table after its count: floats widened to doubles before version
// 36, doubles from it; run-length coded either way. None for a count of 0 or less.
double* ReadWeights(RescueContext* context, FILE* stream, int64_t* length) {
  // Length is zeroed before the count test so that a count of 0 or less returns null with length
  // 0. It is set to n only after the table is read, so if the body read throws, the caller's
  // length stays 0.
  int64_t n = 0;
  RescueReadInt64(context, stream, &n);
  *length = 0;
  if (n <= 0) return nullptr;
  double* weights = nullptr;
  // Version 36 onward stores doubles directly. Older files store floats, which are copied one by
  // one into a new double table of the same count; for example, a stored 0.5f becomes 0.5.
  if (context->ReadFileVersion >= 36) {
    weights = RescueReadValueBody<double>(context, stream, n, 1, "geometry weight table", "weights");
  } else {
    RescueBufferHolder<float> narrow(RescueReadValueBody<float>(context, stream, n, 1, "geometry weight table", "weights"));
    weights = RescueAllocateValues<double>(n, "weights");
    for (int64_t i = 0; i < n; ++i) weights[i] = narrow.Get()[i];
  }
  *length = n;
  return weights;
}

// Weights go out as doubles; the readers of versions 33 to 35 take floats,
// so those versions get them narrowed, as they read them.
void WriteWeights(RescueContext* context, FILE* stream, const double* weights, int64_t length) {
  // A null table goes out as a count of 0, whatever length says. ReadWeights then reads no body
  // and gives back null with length 0.
  const int64_t n = weights != nullptr ? length : 0;
  RescueWriteInt64(context, stream, n);
  if (n <= 0) return;
  // The version checked here is the one being written, not the one read, so a table read from a
  // version 36 file and written as version 35 is narrowed to floats and loses precision beyond
  // float.
  if (context->FileVersion >= 36) {
    RescueWriteRunLengthDoubles(context, stream, weights, n, 1);
    return;
  }
  RescueBufferHolder<float> narrow(RescueAllocateValues<float>(n, "weights"));
  for (int64_t i = 0; i < n; ++i) narrow.Get()[i] = static_cast<float>(weights[i]);
  RescueWriteRunLengthFloats(context, stream, narrow.Get(), n, 1);
}

// The tagged-item reader uses this so that a repeated text tag replaces the earlier string rather
// than leaving it held.
void ReplaceText(RescueString** slot, RescueString* text) {
  delete *slot;
  *slot = text;
}

void WriteTextItem(RescueContext* context, FILE* stream, const char* tag, const RescueString* text) {
  // A null string or null text writes no item at all, so on reading, the field keeps the null it
  // gets from the empty constructor.
  if (text == nullptr || text->text == nullptr) return;
  RescueExtensionBlock block(context, static_cast<int64_t>(strlen(text->text)) + 4);
  block.AppendString(text->text);
  RescueWriteTaggedItem(context, stream, tag, block);
}

}  // namespace

// The counts follow the reader. Versions 28 onward add the unit and property counts. Versions 33
// onward add ReferenceID, two LGR kinds, six parent bounds, three weight counts and the refinement
// count. With IntWidth 8, version 37 gives 32 + 16 + 104 + 12 = 164, version 20 gives 32, and
// version 13 gives 44.
int64_t RescueGeometryRecordBytes(const RescueContext* context) {
  const int v = context->ReadFileVersion;
  const int64_t w = context->IntWidth;
  if (v <= 13) return 5 * w + 4;  // the missing value, three counts and two list counts
  int64_t n = 4 * w;              // the id and a grid of no axes
  if (v >= 28) n += 2 * w;
  if (v >= 33) n += 13 * w;
  if (v >= 37) n += 12;
  return n;
}

// ---- construction and teardown ---------------------------------------------------------------

RescueGeometry::RescueGeometry(RescueContext* context)
    : RescueHistoryObject(context, R_GEOMETRY), Grid(nullptr), NI(0), NJ(0), NK(0), MissingValue(0),
      Pillars(nullptr), StatusBits(nullptr), GeometryLevel(0), Model(nullptr), KLayerValues(nullptr),
      TopSurface(nullptr), BottomSurface(nullptr), TopOffset(0), BottomOffset(0), KLayerThickness(0), LapType(0),
      TopSurfaceId(0), BottomSurfaceId(0), SurfaceCells(new RescuePointerList<RescueSurfaceCell>),
      WellboreCells(new RescuePointerList<RescueWellboreCell>),
      SurfaceToGrids(new RescuePointerList<RescueSurfaceToGrid>),
      StairSteppedFaults(new RescuePointerList<RescueStairSteppedFault>),
      GeometryUnits(new RescuePointerList<RescueGeometryUnit>), Properties(new RescuePointerList<RescueProperty>),
      Modified(0), DirtyMinMax(1), Loaded(0), LoadFailed(0), SaveCounter(0), Color(nullptr),
      ParentBlockUnit(nullptr), ParentGeobodyPart(nullptr), ReferenceID(0), referenceName(nullptr), LGRType(0),
      LGRGridType(0), ParentILowBound(0), ParentICount(0), ParentJLowBound(0), ParentJCount(0), ParentKLowBound(0),
      ParentKCount(0), ParentGeometry(nullptr), LGRs(new RescuePointerList<RescueGeometry>), XWeightLength(0),
      XWeight(nullptr), YWeightLength(0), YWeight(nullptr), ZWeightLength(0), ZWeight(nullptr),
      ParametricLGRMap(nullptr), InterfaceSurfaces(new RescuePointerList<RescueInterfaceSurfaceDesc>),
      UnstructuredGrid(nullptr), RadialGrid(nullptr), minMax{0, 0, 0, 0, 0, 0}, DataContainers(nullptr),
      PropertiesId(0), lgrSetName(nullptr), lgrStartTime(nullptr), lgrEndTime(nullptr) {}

// The grid is tested before anything is made, so the caller keeps it after the throw.
RescueGeometry::RescueGeometry(RescueModel* model, RescueGrid* grid, float missingValue)
    : RescueGeometry(model->Context) {
  // Grid is cleared before the throw because the delegated constructor has already finished, so
  // the destructor runs and would otherwise delete the caller's grid.
  if (grid == nullptr || grid->AxisCount() != 3) {
    Grid = nullptr;
    RescueThrow("Grids for constructing RescueGeometry objects must have three axes.");
  }
  Model = model;
  Grid = grid;
  MissingValue = missingValue;
  Modified = 1;
  Loaded = 1;
  NI = grid->Axis(0)->Count;
  NJ = grid->Axis(1)->Count;
  NK = grid->Axis(2)->Count;
  int64_t positions = 0, nodes = 0;
  // This catches node counts whose product does not fit in int64_t; for example, 2^21 nodes on
  // each axis gives 2^63. At this throw the grid is already held in Grid, so it is deleted along
  // with the geometry.
  if (NI < 0 || NJ < 0 || NK < 0 || __builtin_mul_overflow(NI, NJ, &positions) ||
      __builtin_mul_overflow(positions, NK, &nodes))
    RescueThrow("A geometry of that many nodes cannot be held.");
  // With no positions, Pillars stays null. Zeroing the table makes every slot null, which is how
  // an empty position is held.
  if (positions > 0) {
    Pillars = RescueAllocateValues<RescueGeometryObject*>(positions, "pillar positions");
    memset(Pillars, 0, static_cast<size_t>(positions) * sizeof *Pillars);
  }
  // With NK of 0, KLayerValues stays null, which readers treat as NK zeros.
  if (NK > 0) {
    KLayerValues = RescueAllocateValues<int64_t>(NK, "K layer values");
    memset(KLayerValues, 0, static_cast<size_t>(NK) * sizeof *KLayerValues);
  }
  // Each node gets two bits, indexed (i x NJ + j) x NK + k. A grid with any axis of 0 nodes gives
  // an array of no entries.
  StatusBits = new RescueBitArray(model->Context, nodes, 2);
}

// Top-level records start at depth 0. Refinements are read through the private constructor with
// the depth raised by one.
RescueGeometry::RescueGeometry(RescueContext* context, FILE* stream) : RescueGeometry(context, stream, 0) {}

// Reads into an empty geometry, so a throw runs the destructor.
RescueGeometry::RescueGeometry(RescueContext* context, FILE* stream, int depth) : RescueGeometry(context) {
  ReadRecord(context, stream, depth);
}

RescueGeometry::~RescueGeometry() {
  delete Color;
  delete SurfaceCells;
  delete WellboreCells;
  delete SurfaceToGrids;
  delete StairSteppedFaults;
  delete GeometryUnits;
  delete Properties;
  delete LGRs;
  delete InterfaceSurfaces;
  free(XWeight);
  free(YWeight);
  free(ZWeight);
  FreeColumns();
  delete StatusBits;
  delete Grid;
  delete ParametricLGRMap;
  delete UnstructuredGrid;
  delete RadialGrid;
  delete DataContainers;
  delete referenceName;
  delete lgrSetName;
  delete lgrStartTime;
  delete lgrEndTime;
}

int16_t RescueGeometry::IsA(int32_t code) const { return code == R_GEOMETRY ? 1 : RescueHistoryObject::IsA(code); }

// ---- the record ---------------------------------------------------------------------------------

void RescueGeometry::ReadRecord(RescueContext* c, FILE* stream, int depth) {
  // The depth is tested before any byte is read, so a record at depth 65 throws with the stream
  // still at its start.
  if (depth > kRescueMaxRefinementNesting)
    RescueThrowf("Damaged file at byte %" PRId64 ": geometry refinements nest deeper than %d records.",
                 RescueTell(stream), kRescueMaxRefinementNesting);
  const int v = c->ReadFileVersion;
  if (v <= 13) {
    // The record is the data; the owner gives the grid.
    ReadData(c, stream, 1);
  } else {
    ReadId(c, stream);
    // The record's grid is owned by the geometry and deleted with it.
    Grid = new RescueGrid(c, stream);
    if (v >= 28) {
      // Each list read gets the least size of one of its records, for checking the stored count.
      GeometryUnits->Read(c, stream, "geometry unit count", UnitRecordBytes(c));
      Properties->Read(c, stream, "geometry property count", RescuePropertyRecordBytes);
    }
    if (v >= 33) {
      RescueReadInt64(c, stream, &ReferenceID);
      LGRType = RescueReadInt64Low32(c, stream);
      LGRGridType = RescueReadInt64Low32(c, stream);
      // The fields must come in this order because Write emits them in the same order.
      for (int64_t* field : {&ParentILowBound, &ParentICount, &ParentJLowBound, &ParentJCount, &ParentKLowBound,
                             &ParentKCount})
        RescueReadInt64(c, stream, field);
      // The tables are read in the order X, Y, Z, matching Write.
      XWeight = ReadWeights(c, stream, &XWeightLength);
      YWeight = ReadWeights(c, stream, &YWeightLength);
      ZWeight = ReadWeights(c, stream, &ZWeightLength);
      int64_t n = 0;
      RescueReadInt64(c, stream, &n);
      if (n > 0) {
        // The count is checked against the least refinement record size before Reserve, so the
        // reservation only follows a count that passed the check.
        RescueCheckStoredCount(c, stream, n, RescueGeometryRecordBytes(c), "refinement count");
        LGRs->Reserve(n);
        // Each refinement is a full geometry record, read one level deeper and appended in file
        // order.
        for (int64_t i = 0; i < n; ++i) LGRs->Append(new RescueGeometry(c, stream, depth + 1));
      }
    }
    // Tags not matched here are passed over by this callback, and a repeated tag overwrites the
    // earlier value.
    RescueReadRecordEnd(c, stream, [this](const char* tag, RescueExtensionBlock& block) {
      if (strcmp(tag, "dirtyMinMax") == 0) DirtyMinMax = block.ReadShort();
      else if (strcmp(tag, "minMax") == 0)
        for (float& value : minMax) value = block.ReadFloat();
      else if (strcmp(tag, "referenceName") == 0) ReplaceText(&referenceName, block.ReadString());
      else if (strcmp(tag, "lgrSetName") == 0) ReplaceText(&lgrSetName, block.ReadString());
      else if (strcmp(tag, "lgrStartTime") == 0) ReplaceText(&lgrStartTime, block.ReadString());
      else if (strcmp(tag, "lgrEndTime") == 0) ReplaceText(&lgrEndTime, block.ReadString());
      else if (strcmp(tag, RescuePropertiesItemTag) == 0) PropertiesId = RescueReadPropertiesItem(block);
    });
  }
  // Registered once the whole record is read, so a record cut short leaves nothing in the index.
  if (c->GeometryIndex != nullptr) c->GeometryIndex->Insert(this);
}

void RescueGeometry::Write(FILE* stream) {
  // The file version comes from the model's write context, not from the version the geometry was
  // read with.
  RescueContext* c = RescueModelWriteContext(Model, "geometry");
  const int w = c->FileVersion;
  // Versions up to 13 write the data in place of the record: no id, grid or lists.
  if (w <= 13) {
    WriteInlineData(c, stream);
    return;
  }
  // A missing grid throws before any byte of the record is written.
  if (Grid == nullptr) RescueThrowf("Geometry %" PRId64 " has no grid, so its record cannot be written.", Id);
  RescueWriteInt64(c, stream, Id);
  Grid->Write(c, stream);
  if (w >= 28) {
    GeometryUnits->WriteAll(c, stream);
    Properties->WriteAll(c, stream);
  }
  if (w >= 33) {
    // LGRType and LGRGridType are widened to 64 bits here, and the reader takes back their low 32
    // bits.
    for (int64_t field : {ReferenceID, static_cast<int64_t>(LGRType), static_cast<int64_t>(LGRGridType),
                          ParentILowBound, ParentICount, ParentJLowBound, ParentJCount, ParentKLowBound, ParentKCount})
      RescueWriteInt64(c, stream, field);
    WriteWeights(c, stream, XWeight, XWeightLength);
    WriteWeights(c, stream, YWeight, YWeightLength);
    WriteWeights(c, stream, ZWeight, ZWeightLength);
    LGRs->WriteAll(c, stream);
  }
  // Tagged items and the end-of-record marker go out only from version 37, which is where
  // RescueGeometryRecordBytes adds its 12 bytes.
  if (w >= 37) {
    WriteItems(c, stream);
    RescueWriteEndOfRecord(c, stream);
  }
  ApplySavePolicy();
  // The wireframe side file is written only for file versions 23 to 27.
  if (w >= 23 && w <= 27) WriteWireframeSideFile();
}

// Items are written in the order dirtyMinMax, minMax (six floats), the four text items that are
// set, then the properties item.
void RescueGeometry::WriteItems(RescueContext* c, FILE* stream) {
  RescueExtensionBlock dirty(c, 7);
  dirty.AppendShort(DirtyMinMax);
  RescueWriteTaggedItem(c, stream, "dirtyMinMax", dirty);
  RescueExtensionBlock bounds(c, 29);
  for (float value : minMax) bounds.AppendFloat(value);
  RescueWriteTaggedItem(c, stream, "minMax", bounds);
  WriteTextItem(c, stream, "referenceName", referenceName);
  WriteTextItem(c, stream, "lgrSetName", lgrSetName);
  WriteTextItem(c, stream, "lgrStartTime", lgrStartTime);
  WriteTextItem(c, stream, "lgrEndTime", lgrEndTime);
  RescueWritePropertiesItem(Model, c, stream, &DataContainers, PropertiesId);
}

// ---- relinking -------------------------------------------------------------------------------------

void RescueGeometry::Relink(RescueModel* model) { Relink(static_cast<RescueObject*>(model)); }

void RescueGeometry::Relink(RescueObject* owner) {
  RescueModel* model = nullptr;
  // A null owner falls through to the default case, where dynamic_cast on null gives a null Model.
  // An owner of another kind that is not a model also ends with a null Model.
  switch (owner != nullptr ? owner->isA : R_TOMBSTONE) {
    case R_BLOCK_UNIT:
      ParentBlockUnit = dynamic_cast<RescueBlockUnit*>(owner);
      model = ParentBlockUnit != nullptr ? ParentBlockUnit->GetModel() : nullptr;
      break;
    case R_GEOBODY_PART:
      ParentGeobodyPart = dynamic_cast<RescueGeobodyPart*>(owner);
      model = ParentGeobodyPart != nullptr ? ParentGeobodyPart->GetModel() : nullptr;
      break;
    case R_GEOMETRY:
      ParentGeometry = dynamic_cast<RescueGeometry*>(owner);
      // A refinement takes its parent's Model, so the parent must set its own Model before
      // relinking its refinements, as it does below.
      model = ParentGeometry != nullptr ? ParentGeometry->Model : nullptr;
      break;
    default:
      model = dynamic_cast<RescueModel*>(owner);
      break;
  }
  Model = model;
  // Refinements are relinked with this geometry as owner, which gives each one ParentGeometry and
  // this Model.
  LGRs->RelinkAll(static_cast<RescueObject*>(this));
  if (Grid != nullptr) Grid->Relink(Model);
  RelinkData();
  // The load runs only when the model asks for all geometry and nothing is loaded yet. A failed
  // load leaves Loaded set, so later relinks do not retry it.
  if (Model != nullptr && Model->LoadAllGeometry && !Loaded) Load();
}

// ---- finders and accessors ---------------------------------------------------------------------------

RescueGeometry* RescueGeometry::FindLGRByReferenceID(int64_t id) {
  // This is a preorder search: this geometry first, then each refinement's subtree in list order.
  // The first match wins.
  if (ReferenceID == id) return this;
  for (int64_t i = 0; i < LGRs->count; ++i) {
    RescueGeometry* found = LGRs->items[i]->FindLGRByReferenceID(id);
    if (found != nullptr) return found;
  }
  return nullptr;
}

// The loop follows ParentGeometry upward until it reaches a geometry with no parent geometry.
RescueGeometry* RescueGeometry::RootGeometry() {
  RescueGeometry* root = this;
  while (root->ParentGeometry != nullptr) root = root->ParentGeometry;
  return root;
}

// Refinements are relinked with a geometry as owner and never get a block unit, so the block unit
// is looked up at the root.
RescueBlockUnit* RescueGeometry::RootBlockUnit() { return RootGeometry()->ParentBlockUnit; }

RescueGeobodyPart* RescueGeometry::RootGeobodyPart() { return RootGeometry()->ParentGeobodyPart; }

RescueProperty* RescueGeometry::FindProperty(int64_t id) {
  // The property index searches this geometry's own list first. Refinements are searched only
  // while nothing has been found.
  RescueProperty* found = propertyIndex_.Find(Properties, id);
  for (int64_t i = 0; found == nullptr && i < LGRs->count; ++i) found = LGRs->items[i]->FindProperty(id);
  return found;
}

void RescueGeometry::SetColor(RescueColor* color) {
  // Without this guard, passing the colour already held would delete it and then store the deleted
  // pointer.
  if (color == Color) return;
  delete Color;
  Color = color;
}

void RescueGeometry::MoveColorToOwner() {
  if (Color == nullptr || ParentGeobodyPart == nullptr) return;
  // The colour moves only from the part's first geometry, and only when the part has no colour.
  // Afterwards this geometry holds none.
  if (ParentGeobodyPart->Geometries->At(0) != this || ParentGeobodyPart->Color != nullptr) return;
  ParentGeobodyPart->Color = Color;
  Color = nullptr;
}

void RescueGeometry::SetColorCopy(const RescueColor* color) {
  // The given colour is copied, so the caller keeps its own. A null argument clears the colour
  // held.
  SetColor(color != nullptr ? new RescueColor(*color) : nullptr);
}

RescueProperty* RescueFindGeometryProperty(const RescuePointerList<RescueGeometry>* geometries, int64_t id) {
  // A null list gives null. Otherwise each geometry, with its refinements, is searched before the
  // next one.
  if (geometries == nullptr) return nullptr;
  for (int64_t g = 0; g < geometries->count; ++g) {
    RescueProperty* found = geometries->items[g]->FindProperty(id);
    if (found != nullptr) return found;
  }
  return nullptr;
}
