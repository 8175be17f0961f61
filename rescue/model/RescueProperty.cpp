#include "RescueProperty.h"

#include <memory>

#include "RescueArray.h"
#include "RescueBlock.h"
#include "RescueColorTable.h"
#include "RescueContext.h"
#include "RescueDataContainer.h"
#include "RescueGeometry.h"
#include "RescueGrid.h"
#include "RescueModel.h"
#include "RescueIdIndex.h"
#include "RescueRecord.h"
#include "RescueSideFile.h"
#include "RescueStream.h"
#include "RescueString.h"
#include "RescueSurface.h"
#include "RescueTriangulatedSurface.h"
#include "RescueTrim.h"
#include "RescueWireframeSet.h"
#include "RescueWireframeStub.h"

namespace {

// A code that does not fit in 32 bits names no array class and gives a float array.
int32_t ArrayClassCode(int64_t stored) {
  return stored >= INT32_MIN && stored <= INT32_MAX ? static_cast<int32_t>(stored) : R_ARRAY_FLOAT;
}

constexpr int kDataContainerOwner = 4;
constexpr int kSurfaceOwner = 3;
constexpr int kGeometryOwner = 2;
constexpr int kBlockUnitOwner = 1;

}  // namespace

RescueProperty::RescueProperty(RescueContext* context)
    : RescueHistoryObject(context, R_PROPERTY),
      ParentBlockUnit(nullptr),
      ParentGeobodyPart(nullptr),
      OwnerGeometry(nullptr),
      OwnerDataContainer(nullptr),
      OwnerSurface(nullptr),
      TrimLoopStubs(nullptr),
      SurfaceCode(3),
      GridLocation(0),
      TriangulatedSurface(0),
      IJSurface(nullptr),
      StoredFlag(0),
      Context(context),
      ValueArray(nullptr),
      OwnerGeometryId(0),
      IJSurfaceId(0),
      ColorTable(nullptr) {}

// Reads into an empty property, so a throw runs the destructor.
RescueProperty::RescueProperty(RescueContext* context, FILE* stream) : RescueProperty(context) {
  const int32_t v = context->ReadFileVersion;
  if (v >= 11) ReadId(context, stream);
  if (v >= 21) RescueReadFlag(context, stream, &StoredFlag);
  int64_t ownerKind = 1;
  if (v >= 20) RescueReadInt64(context, stream, &ownerKind);
  if (v >= 27) GridLocation = RescueReadInt64Low32(context, stream);
  if (ownerKind == kSurfaceOwner) {
    RescueReadFlag(context, stream, &TriangulatedSurface);
    if (v >= 21) {
      if (v < 27) GridLocation = RescueReadInt64Low32(context, stream);
      SurfaceCode = RescueReadInt64Low32(context, stream);
    }
  }
  int64_t typeCode = R_ARRAY_FLOAT;
  if (v >= 5) RescueReadInt64(context, stream, &typeCode);
  if (v >= 23 && ownerKind == kSurfaceOwner) RescueReadInt64(context, stream, &IJSurfaceId);
  ValueArray = RescueReadArray(context, stream, ArrayClassCode(typeCode));
  if (v >= 18 && ownerKind != kSurfaceOwner && ownerKind != kDataContainerOwner)
    RescueReadInt64(context, stream, &OwnerGeometryId);
  if (v >= 20) {
    int64_t hasColorTable = 0;
    RescueReadInt64(context, stream, &hasColorTable);
    if (hasColorTable == 1) ColorTable = new RescueColorTable(context, stream);
  }
  RescueSkipRecordEnd(context, stream);
  // Registered once the whole record is read, so a record cut short leaves nothing in the index.
  if (context->PropertyIndex != nullptr) context->PropertyIndex->Insert(this);
}

RescueProperty::~RescueProperty() {
  delete ValueArray;
  delete TrimLoopStubs;
  delete ColorTable;
}

int16_t RescueProperty::NameMatches(const char* name) const {
  const RescueString* own = ValueArray != nullptr ? ValueArray->PropertyName : nullptr;
  return own != nullptr ? own->Equals(name) : 0;
}

int16_t RescueProperty::IsA(int32_t code) const { return code == R_PROPERTY ? 1 : RescueHistoryObject::IsA(code); }

void RescueProperty::Relink(RescueObject* owner) {
  if (owner == nullptr) return;
  if (owner->isA == R_GEOMETRY) {
    if (RescueGeometry* geometry = dynamic_cast<RescueGeometry*>(owner)) RelinkToGeometry(geometry);
    return;
  }
  if (owner->IsA(R_SURFACE)) {
    if (RescueSurface* surface = dynamic_cast<RescueSurface*>(owner)) RelinkToSurface(surface);
    return;
  }
  if (owner->isA != R_DATA_CONTAINER) return;
  if (RescueDataContainer* container = dynamic_cast<RescueDataContainer*>(owner)) Relink(container);
}

void RescueProperty::Relink(RescueDataContainer* container) {
  OwnerDataContainer = container;
  if (ValueArray != nullptr) ValueArray->Grid = container->Grid;
  RelinkValues(container->Model);
}

// The block unit or geobody part is that of the root above the refinements.
void RescueProperty::RelinkToGeometry(RescueGeometry* geometry) {
  OwnerGeometry = geometry;
  if (ValueArray != nullptr) ValueArray->Grid = geometry->Grid;
  ParentBlockUnit = geometry->RootBlockUnit();
  ParentGeobodyPart = geometry->RootGeobodyPart();
  RelinkValues(geometry->Model);
}

// The values lie on the surface's triangulated surface or on one of its IJ
// surfaces (0 names the first); without the one they name they have no grid.
void RescueProperty::RelinkToSurface(RescueSurface* surface) {
  OwnerSurface = surface;
  IJSurface = IJSurfaceId == 0 ? surface->IJSurfaces->At(0) : surface->FindIJSurface(IJSurfaceId);
  if (ValueArray != nullptr) {
    RescueGrid* grid = nullptr;
    if (TriangulatedSurface != 0) {
      if (surface->TriangulatedSurface != nullptr) grid = surface->TriangulatedSurface->GetPropertyGrid(GridLocation);
    } else if (IJSurface != nullptr) {
      grid = IJSurface->Grid;
    }
    ValueArray->Grid = grid;
  }
  delete TrimLoopStubs;
  TrimLoopStubs = new RescuePointerList<RescueTrimLoopStub>;
  RelinkValues(surface->GetModel());
}

void RescueProperty::UnloadWireframe() {
  delete TrimLoopStubs;
  TrimLoopStubs = new RescuePointerList<RescueTrimLoopStub>;
}

void RescueProperty::ReadWireframe(RescueModel* model, FILE* stream) {
  RescueContext* c = model->Context;
  if (TrimLoopStubs == nullptr) TrimLoopStubs = new RescuePointerList<RescueTrimLoopStub>;
  if (c->ReadFileVersion >= 28) {
    TrimLoopStubs->Read(c, stream, "trim loop stub count", 2 * c->IntWidth);
  } else {
    // Old files hold the loops themselves; each waits in the wireframe set
    // for the surface's wireframe, and the property keeps its stub.
    TrimLoopStubs->DeleteAll();
    int64_t n = 0;
    RescueReadInt64(c, stream, &n);
    if (n > 0) RescueCheckStoredCount(c, stream, n, RescueTrimLoopRecordBytes(c), "surface property trim loop count");
    for (int64_t i = 0; i < n; ++i) {
      std::unique_ptr<RescueTrimLoop> loop(new RescueTrimLoop(c, stream));
      RescueTrimLoopStub* stub = new RescueTrimLoopStub(c, loop.get());
      TrimLoopStubs->Append(stub);
      model->Wireframes->AddPendingLink(loop.get(), this, stub);
      loop.release();
    }
  }
  RescueSkipRecordEnd(c, stream);
}

void RescueProperty::RelinkValues(RescueModel* model) {
  if (ValueArray != nullptr) ValueArray->Relink(model);
  if (ColorTable != nullptr) ColorTable->Relink(model);
}

int RescueProperty::OwnerKind() const {
  if (ParentBlockUnit != nullptr) return 1;
  if (OwnerGeometry != nullptr) return 2;
  if (OwnerSurface != nullptr) return 3;
  if (OwnerDataContainer != nullptr) return 4;
  return 0;
}

int16_t RescueProperty::WritesRecord(RescueContext* context) const {
  if (context == nullptr || ValueArray == nullptr) return 0;
  const int32_t w = context->FileVersion;
  const int kind = OwnerKind();
  if (kind != kBlockUnitOwner) return w >= 20 && kind != 0 ? 1 : 0;
  const int32_t code = ValueArray->isA;
  if (w < 20 && (code == R_ARRAY_2D_VECTOR || code == R_ARRAY_3D_VECTOR)) return 0;
  if (w < 5 && code != R_ARRAY_FLOAT) return 0;
  if (w == 9 && OwnerGeometry != ParentBlockUnit->Geometries->At(0)) return 0;
  return 1;
}

// Values on a mesh that is not in memory take their count from it: when the
// model loads all properties, the mesh is read from the copy source (which
// sizes the property grids), the context kept as it was.
void RescueProperty::ReadMeshForValues() {
  RescueTriangulatedSurface* mesh = OwnerSurface->TriangulatedSurface;
  RescueModel* model = OwnerSurface->GetModel();
  if (mesh == nullptr || model == nullptr || model->LoadAllProperties == 0 || mesh->IsLoaded()) return;
  if (mesh->ReadSideFile(RescueSideFileSourceBase(model), 0)) mesh->Modified = 0;
}

// The form of the owner kind, with the fields gated as the reader reads them.
void RescueProperty::Write(FILE* stream) {
  RescueContext* c = Context;
  if (!WritesRecord(c)) return;
  const int32_t w = c->FileVersion;
  const int kind = OwnerKind();
  if (kind == kBlockUnitOwner) RescueWriteRecordComment(c, stream, "Property");
  if (w >= 11) RescueWriteInt64(c, stream, Id);
  if (w >= 21) RescueWriteFlag(c, stream, StoredFlag);
  if (w >= 20) RescueWriteInt64(c, stream, kind);
  if (w >= 27) RescueWriteInt64(c, stream, GridLocation);
  if (kind == kSurfaceOwner) {
    RescueWriteFlag(c, stream, TriangulatedSurface);
    if (w >= 21) {
      if (w < 27) RescueWriteInt64(c, stream, GridLocation);
      RescueWriteInt64(c, stream, SurfaceCode);
    }
  }
  if (w >= 5) RescueWriteInt64(c, stream, ValueArray->isA);
  // The stored id, which reads back to the same IJ surface (0: the first) whether or not it was found.
  if (kind == kSurfaceOwner && w >= 23) RescueWriteInt64(c, stream, IJSurfaceId);
  if (kind == kSurfaceOwner && TriangulatedSurface != 0) ReadMeshForValues();
  ValueArray->Write(stream);
  if ((kind == kGeometryOwner || kind == kBlockUnitOwner) && w >= 18) RescueWriteInt64(c, stream, OwnerGeometry->Id);
  if (w >= 20) {
    RescueWriteInt64(c, stream, ColorTable != nullptr ? 1 : 0);
    if (ColorTable != nullptr) ColorTable->Write(stream);
  }
  RescueWriteEndOfRecord(c, stream);
}

void RescueWriteGeometriesProperties(RescueContext* context, FILE* stream,
                                     const RescuePointerList<RescueGeometry>* geometries) {
  RescueBorrowedProperties all;
  for (int64_t g = 0; g < geometries->count; ++g) {
    const RescuePointerList<RescueProperty>* properties = geometries->items[g]->Properties;
    for (int64_t i = 0; i < properties->count; ++i) all.list.Append(properties->items[i]);
  }
  all.list.WriteAll(context, stream);
}
