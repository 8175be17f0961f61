#include "RescueFaultIntersection.h"

#include <cstdlib>
#include <cstring>

#include "RescueContext.h"
#include "RescueDataContainer.h"
#include "RescueExtensionBlock.h"
#include "RescueGeometry.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescueRecord.h"
#include "RescueReferenceSet.h"
#include "RescueStream.h"
#include "RescueSurface.h"
#include "RescueWireframeStub.h"

namespace {

const char kLgrIds[] = "lgrIDs";

// An item's 64-bit value as the signed value written: 8-byte files keep it
// whole, 4-byte files its low 32 bits, which the block hands back unsigned.
int64_t ReadSignedItem(const RescueContext* context, RescueExtensionBlock& block) {
  const int64_t value = block.ReadInt64();
  if (context->BinaryFlag && context->IntWidth == 4) return static_cast<int32_t>(static_cast<uint32_t>(value));
  return value;
}

}  // namespace

int16_t RescueFaultIntersection::IsA(int32_t code) const {
  return code == R_FAULT_INTERSECTION ? 1 : RescueHistoryObject::IsA(code);
}

void RescueFaultIntersection::BuildEdgeSet(RescueModel*) {}

void RescueReadFaultIntersectionWireframes(RescueModel* model, FILE* stream) {
  RescueContext* c = model->Context;
  const int v = c->ReadFileVersion;
  int64_t n = 0;
  RescueReadInt64(c, stream, &n);
  if (n <= 0) return;
  RescueCheckStoredCount(c, stream, n, 2 * c->IntWidth, "fault intersection wireframe count");
  for (int64_t i = 0; i < n; ++i) {
    int64_t id = 0;
    RescueReadInt64(c, stream, &id);
    int64_t value = 0;
    RescueReadInt64(c, stream, &value);
    if (v < 30) {
      // A legacy trim-loop id, led by a stub when the value read first is 1.
      if (v >= 28 && value == 1) {
        RescueEdgeSetStub stub(c, stream);
        RescueReadInt64(c, stream, &value);
      }
    } else {
      if (value == 1) {
        RescueEdgeSetStub stub(c, stream);
      }
      RescueSkipRecordEnd(c, stream);
    }
  }
}

// ---- stair-stepped faults -----------------------------------------------------------------

RescueStairSteppedFault::RescueStairSteppedFault(RescueContext* context)
    : RescueObject(context, R_STAIR_STEPPED_FAULT), Geometry(nullptr), IJSurface(nullptr), CellPairs(nullptr),
      CellPairCount(0), DataContainers(nullptr), PropertiesId(0), IJSurfaceId(0) {}

// Reads into an empty fault, so a throw runs the destructor.
RescueStairSteppedFault::RescueStairSteppedFault(RescueContext* context, FILE* stream)
    : RescueStairSteppedFault(context) {
  const int v = context->ReadFileVersion;
  ReadId(context, stream);
  RescueReadInt64(context, stream, &IJSurfaceId);
  int64_t n = 0;
  RescueReadInt64(context, stream, &n);
  RescueCheckStoredCount(context, stream, n, (v >= 33 ? 8 : 6) * context->IntWidth, "cell pair count");
  CellPairs = RescueAllocateValues<RescueIJKCellPair>(n, "cell pairs");
  CellPairCount = n;
  for (int64_t p = 0; p < n; ++p) {
    RescueIJKCellPair& pair = CellPairs[p];
    for (int64_t* field : {&pair.i1, &pair.j1, &pair.k1, &pair.i2, &pair.j2, &pair.k2})
      RescueReadInt64(context, stream, field);
    pair.face1 = pair.face2 = 0;
    if (v >= 33) {
      RescueReadInt64(context, stream, &pair.face1);
      RescueReadInt64(context, stream, &pair.face2);
    }
    pair.lgrid1 = pair.lgrid2 = -1;
  }
  RescueReadRecordEnd(context, stream, [this, context](const char* tag, RescueExtensionBlock& block) {
    if (strcmp(tag, RescuePropertiesItemTag) == 0) {
      PropertiesId = RescueReadPropertiesItem(block);
      return;
    }
    if (strcmp(tag, kLgrIds) != 0) return;
    // A short item leaves the later numbers at -1.
    for (int64_t p = 0; p < CellPairCount; ++p) {
      for (int64_t* field : {&CellPairs[p].lgrid1, &CellPairs[p].lgrid2}) {
        if (block.cursor >= block.length) return;
        *field = ReadSignedItem(context, block);
      }
    }
  });
}

RescueStairSteppedFault::~RescueStairSteppedFault() {
  if (IJSurface != nullptr) IJSurface->StairSteppedFaults->Remove(this);
  free(CellPairs);
  delete DataContainers;
}

int16_t RescueStairSteppedFault::IsA(int32_t code) const {
  return code == R_STAIR_STEPPED_FAULT ? 1 : RescueObject::IsA(code);
}

void RescueStairSteppedFault::Relink(RescueGeometry* geometry, RescueModel* model) {
  Geometry = geometry;
  RescueIJSurface* found = model != nullptr ? model->FindIJSurface(IJSurfaceId) : nullptr;
  RescueRejoin(this, &IJSurface, found, &RescueIJSurface::StairSteppedFaults);
}

RescueIJKCellPair* RescueStairSteppedFault::GetCellPair(int64_t i) const {
  return CellPairs != nullptr && i >= 0 && i < CellPairCount ? &CellPairs[i] : nullptr;
}

void RescueStairSteppedFault::Write(FILE* stream) {
  RescueModel* model = Geometry != nullptr ? Geometry->Model : nullptr;
  RescueContext* c = RescueModelWriteContext(model, "stair-stepped fault");
  const int w = c->FileVersion;
  RescueWriteRecordComment(c, stream, "Stair Stepped Fault");
  RescueWriteInt64(c, stream, Id);
  RescueWriteInt64(c, stream, IJSurface != nullptr ? IJSurface->Id : IJSurfaceId);
  RescueWriteInt64(c, stream, CellPairCount);
  for (int64_t p = 0; p < CellPairCount; ++p) {
    const RescueIJKCellPair& pair = CellPairs[p];
    for (int64_t field : {pair.i1, pair.j1, pair.k1, pair.i2, pair.j2, pair.k2}) RescueWriteInt64(c, stream, field);
    if (w >= 33) {
      RescueWriteInt64(c, stream, pair.face1);
      RescueWriteInt64(c, stream, pair.face2);
    }
  }
  if (w < 37) return;
  RescueExtensionBlock lgrIds(c, 16 * CellPairCount + 1);
  for (int64_t p = 0; p < CellPairCount; ++p) {
    lgrIds.AppendInt64(CellPairs[p].lgrid1);
    lgrIds.AppendInt64(CellPairs[p].lgrid2);
  }
  RescueWriteTaggedItem(c, stream, kLgrIds, lgrIds);
  RescueWritePropertiesItem(model, c, stream, &DataContainers, PropertiesId);
  RescueWriteEndOfRecord(c, stream);
}
