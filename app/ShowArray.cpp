// Value arrays and the triplet and quadruplet arrays of node coordinates.
//
// Array rows point into the array's buffers: a view lists what is in memory,
// and values left in their property file show "ValueLength" 0 and no items.
#include "QuorvaneRescue.h"
#include "QuorvaneTree.h"
#include "RescueArray.h"
#include "RescueCoordinateSystem.h"
#include "RescueModel.h"
#include "RescueTripletArray.h"

// Builds the tree nodes of value arrays and of triplet and quadruplet arrays, and fills the
// property list with their rows. AddArrayNode picks a builder by the array's type code. Each
// per-kind builder appends one childless node that carries the array, and AddArrayHolderNode puts
// such a node under the object that holds the array. The four scalar views share ShowScalarArray,
// passing lambdas that format the null value, the bounds and the values for their kind. The two
// vector views share VectorArrayRows, and the quadruplet view reuses the triplet rows before its
// measured-depth values.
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
    case R_ARRAY_2D_VECTOR:
      AddArray2dVectorNode(parent, static_cast<RescueArray2dVector*>(array));
      break;
    case R_ARRAY_3D_VECTOR:
      AddArray3dVectorNode(parent, static_cast<RescueArray3dVector*>(array));
      break;
    // Any other type code gives no node, so a holder node stays without a child for it.
    default:
      break;
  }
}

void QuorvaneTree::AddArrayHolderNode(const wxTreeItemId& parent, const wxString& label, RescueArray* array,
                                      RescueObject* object) {
  // Without an array the node reads "<label> (no data)".
  const wxString secondary = array != nullptr ? QuorvaneText(array->PropertyName) : wxString("no data");
  // The holder node carries the holding object and its child node carries the array, so selecting
  // each one shows a different view.
  const wxTreeItemId node = AppendObjectItem(parent, label, secondary, object);
  if (array != nullptr) AddArrayNode(node, array);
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

void QuorvaneTree::AddArray2dVectorNode(const wxTreeItemId& parent, RescueArray2dVector* array) {
  AppendObjectItem(parent, "Array2dVector", wxString(), array);
}

void QuorvaneTree::AddArray3dVectorNode(const wxTreeItemId& parent, RescueArray3dVector* array) {
  AppendObjectItem(parent, "Array3dVector", wxString(), array);
}

void QuorvaneTree::AddQuadrupletArrayNode(const wxTreeItemId& parent, RescueQuadrupletArray* array) {
  AppendObjectItem(parent, "QuadrupletArray", wxString(), array);
}

template <typename Array, typename Null, typename Bound, typename Values>
void QuorvaneTree::ShowScalarArray(Array* array, Null null, Bound bound, Values values) {
  PropertySet set;
  AddArrayRows(&set, array);
  // The count handed on is 0 whenever the buffer is null, so values never gets a null pointer with
  // a nonzero count.
  const int length = array->Values != nullptr ? static_cast<int>(array->ValueLength) : 0;
  // Rows go into the set in call order: null value, length, values, then the two bounds.
  null(set, "NullValue", array->NullValue);
  set.AddInt("ValueLength", length);
  values(set, array->Values, length);
  bound(set, "MinValue", array->MinValue);
  bound(set, "MaxValue", array->MaxValue);
  ShowProperties(set);
}

// The scalar views and VectorArrayRows both start with these rows; any nonzero CellCentered shows
// as true.
void QuorvaneTree::AddArrayRows(PropertySet* set, RescueArray* array) {
  set->AddRescueString("PropertyName", array->PropertyName);
  set->AddRescueString("PropertyType", array->PropertyType);
  set->AddRescueString("UnitOfMeasure", array->UnitOfMeasure);
  set->AddBool("CellCentered", array->CellCentered != 0);
}

void QuorvaneTree::AddTripletArrayRows(PropertySet* set, RescueTripletArray* array) {
  set->AddFloat("MissingValue", array->MissingValue);
  // The offsets stay 0 unless the option is on and the model's coordinate system has an origin
  // vertex. With origin X 1000 and a stored X of 5, the row shows 1005.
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
  // Each axis gets its own origin component, so X, Y and Z are shifted independently.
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
  // The measured depths take no origin offset, and their length is used as stored, without the
  // null-buffer check the scalar arrays make.
  const int length = static_cast<int>(array->MDValueLength);
  set.AddInt("MDValueLength", length);
  set.AddFloatArray("MDValue", array->MDValue, length, 0.0);
  ShowProperties(set);
}

void QuorvaneTree::ShowArrayFloat(RescueArrayFloat* array) {
  // Float arrays format the null value and the bounds the same way, so one lambda serves both.
  const auto asFloat = [](PropertySet& set, const char* name, float value) { set.AddFloat(name, value); };
  ShowScalarArray(array, asFloat, asFloat,
                  [](PropertySet& set, const float* values, int n) { set.AddFloatArray("Value", values, n, 0.0); });
}

void QuorvaneTree::ShowArrayInt(RescueArrayInt* array) {
  const auto asInt = [](PropertySet& set, const char* name, int value) { set.AddInt(name, value); };
  ShowScalarArray(array, asInt, asInt, [](PropertySet& set, const int* values, int n) { set.AddIntArray("Value", values, n); });
}

// The unsigned null value shows as a number from 0 up, never negative.
void QuorvaneTree::ShowArrayByte(RescueArrayByte* array) {
  ShowScalarArray(
      array, [](PropertySet& set, const char* name, int64_t value) { set.AddInt64(name, value); },
      [](PropertySet& set, const char* name, int value) { set.AddInt(name, value); },
      [](PropertySet& set, const unsigned char* values, int n) { set.AddByteArray("Value", values, n); });
}

// As with bytes, the null value goes through int64_t while the bounds go through int.
void QuorvaneTree::ShowArrayShort(RescueArrayShort* array) {
  ShowScalarArray(
      array, [](PropertySet& set, const char* name, int64_t value) { set.AddInt64(name, value); },
      [](PropertySet& set, const char* name, int value) { set.AddInt(name, value); },
      [](PropertySet& set, const unsigned short* values, int n) { set.AddShortArray("Value", values, n); });
}

namespace {

// Formats the components in general notation, joined by commas with no spaces; the pair and triple
// overloads are chosen by the argument's type.
wxString VectorText(const RescueFloatPair& v) {
  const PropertySet::Notation general = PropertySet::Notation::General;
  return PropertySet::NumberText(v.x, general) + "," + PropertySet::NumberText(v.y, general);
}

wxString VectorText(const RescueFloatTriple& v) {
  const PropertySet::Notation general = PropertySet::Notation::General;
  return PropertySet::NumberText(v.x, general) + "," + PropertySet::NumberText(v.y, general) + "," +
         PropertySet::NumberText(v.z, general);
}

// Vector arrays list no values: the null vector, the count held and the bounds per component.
template <typename Array>
PropertySet VectorArrayRows(Array* array) {
  PropertySet set;
  QuorvaneTree::AddArrayRows(&set, array);
  set.AddString("NullValue", VectorText(array->NullValue));
  // The same rule as for scalar arrays: with no buffer in memory the count shows 0.
  set.AddInt("ValueLength", array->Values != nullptr ? static_cast<int>(array->ValueLength) : 0);
  set.AddString("MinValue", VectorText(array->MinValue));
  set.AddString("MaxValue", VectorText(array->MaxValue));
  return set;
}

}  // namespace

// The 2D and 3D views differ only in which VectorText overload the template picks for the array's
// null value and bounds.
void QuorvaneTree::ShowArray2dVector(RescueArray2dVector* array) { ShowProperties(VectorArrayRows(array)); }

void QuorvaneTree::ShowArray3dVector(RescueArray3dVector* array) { ShowProperties(VectorArrayRows(array)); }
