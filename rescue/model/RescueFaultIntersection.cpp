#include "RescueFaultIntersection.h"

#include "RescueContext.h"
#include "RescueModel.h"
#include "RescueRecord.h"
#include "RescueStream.h"
#include "RescueWireframeStub.h"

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
