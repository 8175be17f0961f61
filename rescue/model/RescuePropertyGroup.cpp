#include "RescuePropertyGroup.h"

#include "RescuePlatform.h"

int16_t RescuePropertyGroup::IsA(int32_t code) const {
  return code == R_PROPERTY_GROUP ? 1 : RescueHistoryObject::IsA(code);
}

void RescuePropertyGroup::Relink(RescueObject*) {}

// No group can be read yet, so none can be written.
void RescuePropertyGroup::Write(FILE*) { RescueThrow("A property group cannot be used yet."); }

int16_t RescueModelPropertyGroup::IsA(int32_t code) const {
  return code == R_MODEL_PROPERTY_GROUP ? 1 : RescueHistoryObject::IsA(code);
}
