// The model's coordinate system, its axes and vertices.
#include "QuorvaneTree.h"
#include "RescueCoordinateSystem.h"

// The system's node holds its origin vertex, if there is one, and then the axes at indexes 0, 1
// and 2.
void QuorvaneTree::AddCoordinateSystemNode(const wxTreeItemId& parent, RescueCoordinateSystem* coordinateSystem) {
  const wxTreeItemId node =
      AppendNamedObjectItem(parent, "CoordinateSystem", coordinateSystem->Name, coordinateSystem);
  if (coordinateSystem->OriginVertex != nullptr) AddVertexNode(node, coordinateSystem->OriginVertex);
  // Exactly three axis slots are tried, and any slot for which GetAxis returns null is skipped.
  for (int i = 0; i < 3; ++i)
    if (RescueCoordinateSystemAxis* axis = coordinateSystem->GetAxis(i)) AddCoordinateSystemAxisNode(node, axis);
}

void QuorvaneTree::AddCoordinateSystemAxisNode(const wxTreeItemId& parent, RescueCoordinateSystemAxis* axis) {
  // Axis nodes are leaves labelled with the axis name.
  AppendNamedObjectItem(parent, "CoordinateSystemAxis", axis->Name, axis);
}

// The vertex's own system nests no deeper than the reader allows.
void QuorvaneTree::AddVertexNode(const wxTreeItemId& parent, RescueVertex* vertex) {
  const wxTreeItemId node = AppendNamedObjectItem(parent, "Vertex", vertex->VertexName, vertex);
  // This call and AddCoordinateSystemNode call each other. A system adds its origin vertex, and
  // that vertex adds its own system. The recursion ends only at a vertex with no system or a
  // system with no origin.
  if (vertex->CoordinateSystem != nullptr) AddCoordinateSystemNode(node, vertex->CoordinateSystem);
}

void QuorvaneTree::ShowCoordinateSystem(RescueCoordinateSystem* coordinateSystem) {
  PropertySet set;
  set.AddRescueString("Name", coordinateSystem->Name);
  // The orientation is shown as the name given by QuorvaneOrientationName, not as the raw number.
  set.AddCString("Orientation", QuorvaneOrientationName(coordinateSystem->Orientation));
  // The In* fields are shown as 64-bit integers and the projection parameters that follow as
  // doubles, with no conversion.
  set.AddInt64("InSys", coordinateSystem->InSys);
  set.AddInt64("InZone", coordinateSystem->InZone);
  set.AddInt64("InUnit", coordinateSystem->InUnit);
  set.AddInt64("InSpheroid", coordinateSystem->InSpheroid);
  set.AddDouble("SemiMajorAxis", coordinateSystem->SemiMajorAxis);
  set.AddDouble("EccentricityOrSemiMinorAxis", coordinateSystem->EccentricityOrSemiMinorAxis);
  set.AddDouble("StandardLat", coordinateSystem->StandardLat);
  set.AddDouble("SecondLat", coordinateSystem->SecondLat);
  set.AddDouble("CentralLong", coordinateSystem->CentralLong);
  set.AddDouble("LatOrigin", coordinateSystem->LatOrigin);
  set.AddDouble("FalseEasting", coordinateSystem->FalseEasting);
  set.AddDouble("FalseNorthing", coordinateSystem->FalseNorthing);
  ShowProperties(set);
}

void QuorvaneTree::ShowCoordinateSystemAxis(RescueCoordinateSystemAxis* axis) {
  PropertySet set;
  set.AddRescueString("Name", axis->Name);
  set.AddRescueString("UnitOfMeasure", axis->UnitOfMeasure);
  ShowProperties(set);
}

void QuorvaneTree::ShowVertex(RescueVertex* vertex) {
  PropertySet set;
  set.AddRescueString("VertexName", vertex->VertexName);
  // The coordinates are shown as stored, with no origin offset added.
  set.AddDouble("X", vertex->X);
  set.AddDouble("Y", vertex->Y);
  set.AddDouble("Z", vertex->Z);
  ShowProperties(set);
}
