// Value arrays and the triplet and quadruplet arrays of node coordinates.
//
// Array rows point into the array's buffers: a view lists what is in memory,
// and values left in their property file show "ValueLength" 0 and no items.
#include "QuorvaneTree.h"
#include "RescueArray.h"
#include "RescueCoordinateSystem.h"
#include "RescueModel.h"
#include "RescueTripletArray.h"

namespace {

template <typename Array>
int HeldLength(const Array* array) {
  return array->Values != nullptr ? static_cast<int>(array->ValueLength) : 0;
}

}  // namespace

void QuorvaneTree::AddArrayNode(const wxTreeItemId& parent, RescueArray* array) {
  switch (array->isA) {
    case R_ARRAY_BYTE:
      AddArrayByteNode(parent, static_cast<RescueArrayByte*>(array));
      break;
    case R_ARRAY_SHORT:
      AddArrayShortNode(parent, static_cast<RescueArrayShort*>(array));
      break;
    case R_ARRAY_FLOAT:
      AddArrayFloatNode(parent, static_cast<RescueArrayFloat*>(array));
      break;
    case R_ARRAY_INT:
      AddArrayIntNode(parent, static_cast<RescueArrayInt*>(array));
      break;
    default:
      break;
  }
}

void QuorvaneTree::AddArrayByteNode(const wxTreeItemId& parent, RescueArrayByte* array) {
  AppendObjectItem(parent, "ArrayByte", wxString(), array);
}

void QuorvaneTree::AddArrayShortNode(const wxTreeItemId& parent, RescueArrayShort* array) {
  AppendObjectItem(parent, "ArrayShort", wxString(), array);
}

void QuorvaneTree::AddArrayFloatNode(const wxTreeItemId& parent, RescueArrayFloat* array) {
  AppendObjectItem(parent, "ArrayFloat", wxString(), array);
}

void QuorvaneTree::AddArrayIntNode(const wxTreeItemId& parent, RescueArrayInt* array) {
  AppendObjectItem(parent, "ArrayInt", wxString(), array);
}

void QuorvaneTree::AddQuadrupletArrayNode(const wxTreeItemId& parent, RescueQuadrupletArray* array) {
  AppendObjectItem(parent, "QuadrupletArray", wxString(), array);
}

void QuorvaneTree::AddArrayRows(PropertySet* set, RescueArray* array) {
  set->AddRescueString("PropertyName", array->PropertyName);
  set->AddRescueString("PropertyType", array->PropertyType);
  set->AddRescueString("UnitOfMeasure", array->UnitOfMeasure);
  set->AddBool("CellCentered", array->CellCentered != 0);
}

void QuorvaneTree::AddTripletArrayRows(PropertySet* set, RescueTripletArray* array) {
  set->AddFloat("MissingValue", array->MissingValue);
  double offset[3] = {0, 0, 0};
  RescueCoordinateSystem* cs = array->Model != nullptr ? array->Model->CoordinateSystem : nullptr;
  if (addVertexCoordinates && cs != nullptr && cs->OriginVertex != nullptr) {
    offset[0] = cs->OriginVertex->X;
    offset[1] = cs->OriginVertex->Y;
    offset[2] = cs->OriginVertex->Z;
  }
  // Each length first: it loads the side file when the values are not in memory.
  int length = static_cast<int>(array->RescueGetXValueLength());
  set->AddInt("RescueGetXValueLength", length);
  set->AddFloatArray("RescueGetXValue", array->RescueGetXValue(), length, offset[0]);
  length = static_cast<int>(array->RescueGetYValueLength());
  set->AddInt("RescueGetYValueLength", length);
  set->AddFloatArray("RescueGetYValue", array->RescueGetYValue(), length, offset[1]);
  length = static_cast<int>(array->RescueGetZValueLength());
  set->AddInt("RescueGetZValueLength", length);
  set->AddFloatArray("RescueGetZValue", array->RescueGetZValue(), length, offset[2]);
}

void QuorvaneTree::ShowQuadrupletArray(RescueQuadrupletArray* array) {
  PropertySet set;
  AddTripletArrayRows(&set, array);
  const int length = static_cast<int>(array->MDValueLength);
  set.AddInt("MDValueLength", length);
  set.AddFloatArray("MDValue", array->MDValue, length, 0.0);
  ShowProperties(set);
}

void QuorvaneTree::ShowArrayFloat(RescueArrayFloat* array) {
  PropertySet set;
  AddArrayRows(&set, array);
  const int length = HeldLength(array);
  set.AddFloat("NullValue", array->NullValue);
  set.AddInt("ValueLength", length);
  set.AddFloatArray("Value", array->Values, length, 0.0);
  set.AddFloat("MinValue", array->MinValue);
  set.AddFloat("MaxValue", array->MaxValue);
  ShowProperties(set);
}

void QuorvaneTree::ShowArrayInt(RescueArrayInt* array) {
  PropertySet set;
  AddArrayRows(&set, array);
  const int length = HeldLength(array);
  set.AddInt("NullValue", array->NullValue);
  set.AddInt("ValueLength", length);
  set.AddIntArray("Value", array->Values, length);
  set.AddInt("MinValue", array->MinValue);
  set.AddInt("MaxValue", array->MaxValue);
  ShowProperties(set);
}

void QuorvaneTree::ShowArrayByte(RescueArrayByte* array) {
  PropertySet set;
  AddArrayRows(&set, array);
  const int length = HeldLength(array);
  set.AddInt64("NullValue", array->NullValue);
  set.AddInt("ValueLength", length);
  set.AddByteArray("Value", array->Values, length);
  set.AddInt("MinValue", array->MinValue);
  set.AddInt("MaxValue", array->MaxValue);
  ShowProperties(set);
}

void QuorvaneTree::ShowArrayShort(RescueArrayShort* array) {
  PropertySet set;
  AddArrayRows(&set, array);
  const int length = HeldLength(array);
  set.AddInt64("NullValue", array->NullValue);
  set.AddInt("ValueLength", length);
  set.AddShortArray("Value", array->Values, length);
  set.AddInt("MinValue", array->MinValue);
  set.AddInt("MaxValue", array->MaxValue);
  ShowProperties(set);
}
