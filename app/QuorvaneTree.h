// The left pane of a frame: it owns the context and the model of its window,
// opens the model behind a progress dialog, turns it into a tree of nodes and
// shows the selected node's object in the property list.
//
// The Add...Node builders and Show... views of each kind live in the app's
// Show<Kind>.cpp files; this file holds the tree's own machinery.
#ifndef QUORVANE_TREE_H
#define QUORVANE_TREE_H

#include <wx/progdlg.h>
#include <wx/treectrl.h>
#include <wx/weakref.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "PropertyListCtrl.h"
#include "RescueContext.h"
#include "RescuePointerList.h"

class RescueArray;
class RescueArray2dVector;
class RescueArray3dVector;
class RescueArrayByte;
class RescueArrayFloat;
class RescueArrayInt;
class RescueArrayShort;
class RescueBlock;
class RescueBlockUnit;
class RescueBlockUnitHorizonSurface;
class RescueBlockUnitSide;
class RescueCoordinateSystem;
class RescueCoordinateSystemAxis;
class RescueDocument;
class RescueDocumentList;
class RescueEdgeSet;
class RescueEdgeSetStub;
class RescueEventDescr;
class RescueFaultIntersection;
class RescueGeobody;
class RescueGeometry;
class RescueGeometryUnit;
class RescueGrid;
class RescueGridAxis;
class RescueHistory;
class RescueHorizon;
class RescueIJKCellPair;
class RescueIJSurface;
class RescueLookup;
class RescueLookupString;
class RescueLookupTable;
class RescueMacroVolume;
class RescueModel;
class RescueModelPropertyGroup;
class RescueObject;
class RescuePolyLine;
class RescueProperty;
class RescuePropertyGroup;
class RescueQuadrupletArray;
class RescueRadialGrid;
class RescueReferenceSurface;
class RescueReservoir;
class RescueSection;
class RescueStairSteppedFault;
class RescueString;
class RescueSurface;
class RescueTimeStepGroup;
class RescueTrimLoop;
class RescueTrimVertex;
class RescueTripletArray;
class RescueUnit;
class RescueVertex;
class RescueWellbore;
class RescueWellboreProperty;
class RescueWellboreSampling;
class RescueWireframe;
class RescueWireframeOwner;

// What a node stands for: its kind, the name in its text and exactly one of
// the four pointers. The pointed-to objects belong to the model (the context
// to the tree).
class QuorvaneTreeItemData : public wxTreeItemData {
 public:
  QuorvaneTreeItemData(const wxString& label, const wxString& secondary, RescueObject* object);
  QuorvaneTreeItemData(const wxString& label, RescueContext* context);
  QuorvaneTreeItemData(const wxString& label, const wxString& secondary, RescueRadialGrid* radialGrid);
  QuorvaneTreeItemData(const wxString& label, const wxString& secondary, RescueIJKCellPair* cellPair);

  wxString label;
  wxString secondary;
  RescueContext* context;
  RescueObject* object;
  RescueRadialGrid* radialGrid;
  RescueIJKCellPair* cellPair;
};

// Feeds the library's progress texts to the dialog of one open. Attached to a
// context, it takes itself off that context when its dialog goes, so no later
// report (a view loading a side file, say) reaches a monitor that is gone.
class ProgressMonitor : public RescueProgressReporter {
 public:
  explicit ProgressMonitor(wxProgressDialog* dialog);
  ~ProgressMonitor() override;
  ProgressMonitor(const ProgressMonitor&) = delete;
  ProgressMonitor& operator=(const ProgressMonitor&) = delete;

  void Attach(RescueContext* context);
  void Report(const char* message) override;
  // Moves the bar to its end and deletes the dialog.
  void Finish();

  wxProgressDialog* GetDialog() const { return dialog; }
  int GetCounter() const { return counter; }

 private:
  wxProgressDialog* dialog;
  int counter;
  RescueContext* context;
};

// "LUF" ... "RDB" for 0 to 7, "Unknown" for any other code.
const char* QuorvaneOrientationName(int orientation);
// "AUXILLIARY", "FAULT", ... for 0 to 8, "unknown" for any other code.
const char* QuorvaneSurfaceTypeName(int surfaceType);

// Calls add with each element of a library list in order; null elements give nothing.
template <typename Kind, typename Add>
void QuorvaneForEach(const RescuePointerList<Kind>* list, Add add) {
  if (list == nullptr) return;
  for (int i = 0; i < list->CountAsInt(); ++i)
    if (Kind* element = list->At(i)) add(element);
}

class QuorvaneTree : public wxTreeCtrl {
 public:
  QuorvaneTree();
  // Lets no thrown library message out: the frame is half built while this
  // runs, and a window whose construction fails cannot be taken back.
  QuorvaneTree(wxWindow* parent, PropertyListCtrl* propertyList, const wxString& file, bool delayGeometry,
               bool delayProperty, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
               const wxValidator& validator, const wxString& name);
  ~QuorvaneTree() override;

  // Whatever was open goes first, nodes and rows before the objects they point at.
  void OpenModel(const wxString& path);
  void Reload();
  void RebuildTree();

  wxTreeItemId AppendObjectItem(const wxTreeItemId& parent, const wxString& label, const wxString& secondary,
                                RescueObject* object);
  wxTreeItemId AppendNamedObjectItem(const wxTreeItemId& parent, const wxString& label, const RescueString* name,
                                     RescueObject* object);

  void OnSelectionChanged(wxTreeEvent& event);
  // A Wireframe node makes its element nodes, a StairSteppedFault node its
  // IJKCellPair nodes, when it is first expanded.
  void OnItemExpanding(wxTreeEvent& event);
  void ShowItem(const wxTreeItemId& item);
  void ShowProperties(const PropertySet& set);
  void ShowNothing(const wxString& label);
  void ShowMessage(const wxString& text);

  void SetAddVertexCoordinates(bool on);
  void SetFirstLastOnly(bool on);
  bool GetAddVertexCoordinates() const { return addVertexCoordinates; }
  bool GetFirstLastOnly() const { return firstLastOnly; }

  const wxString& GetFile() const { return file; }
  bool GetDelayGeometry() const { return delayGeometry; }
  bool GetDelayProperty() const { return delayProperty; }
  RescueContext* GetContext() const { return context.get(); }
  RescueModel* GetModel() const { return model.get(); }

  // Builders, one node per object and then its children.
  void AddContextNode(const wxTreeItemId& parent, RescueContext* context);
  void AddModelNode(const wxTreeItemId& parent, RescueModel* model);
  void AddCoordinateSystemNode(const wxTreeItemId& parent, RescueCoordinateSystem* coordinateSystem);
  void AddCoordinateSystemAxisNode(const wxTreeItemId& parent, RescueCoordinateSystemAxis* axis);
  void AddVertexNode(const wxTreeItemId& parent, RescueVertex* vertex);
  void AddUnitNode(const wxTreeItemId& parent, RescueUnit* unit);
  void AddBlockNode(const wxTreeItemId& parent, RescueBlock* block);
  void AddBlockUnitNode(const wxTreeItemId& parent, RescueBlockUnit* unit);
  void AddMacroVolumeNode(const wxTreeItemId& parent, RescueMacroVolume* volume);
  void AddBlockUnitSideNode(const wxTreeItemId& parent, RescueBlockUnitSide* side);
  void AddHorizonNode(const wxTreeItemId& parent, RescueHorizon* horizon);
  void AddSectionNode(const wxTreeItemId& parent, RescueSection* section);
  void AddReferenceSurfaceNode(const wxTreeItemId& parent, RescueReferenceSurface* surface);
  void AddBlockUnitHorizonSurfaceNode(const wxTreeItemId& parent, RescueBlockUnitHorizonSurface* surface);
  // A surface's Property, PropertyGroup and IJSurface nodes.
  void AddSurfaceChildNodes(const wxTreeItemId& node, RescueSurface* surface);
  void AddIJSurfaceNode(const wxTreeItemId& parent, RescueIJSurface* ij);
  // After its node array: the model's global geometries are loaded, then the IJ surface's faults get nodes.
  void AddIJSurfaceGeometryNodes(const wxTreeItemId& node, RescueIJSurface* ij);
  void AddGeometryNode(const wxTreeItemId& parent, RescueGeometry* geometry);
  // Loads the geometry's data when it is not in memory, once a build.
  void LoadGeometry(RescueGeometry* geometry);
  void AddRadialGridNode(const wxTreeItemId& parent, RescueRadialGrid* radialGrid);
  void AddGeometryUnitNode(const wxTreeItemId& parent, RescueGeometryUnit* unit);
  void AddStairSteppedFaultNode(const wxTreeItemId& parent, RescueStairSteppedFault* fault);
  void AddCellPairNodes(const wxTreeItemId& node, RescueStairSteppedFault* fault);
  void AddIJKCellPairNode(const wxTreeItemId& parent, RescueIJKCellPair* pair);
  void AddTripletArrayNode(const wxTreeItemId& parent, RescueTripletArray* array);
  void AddHistoryNode(const wxTreeItemId& parent, RescueHistory* history);
  void AddEventDescrNode(const wxTreeItemId& parent, RescueEventDescr* eventDescr);
  void AddReservoirNode(const wxTreeItemId& parent, RescueReservoir* reservoir);
  void AddGeobodyNode(const wxTreeItemId& parent, RescueGeobody* geobody);
  void AddFaultIntersectionNode(const wxTreeItemId& parent, RescueFaultIntersection* intersection);
  void AddWireframeNode(const wxTreeItemId& parent, RescueWireframe* wireframe);
  void AddWireframeElementNodes(const wxTreeItemId& node, RescueWireframe* wireframe);
  void AddPolyLineNode(const wxTreeItemId& parent, RescuePolyLine* polyLine);
  void AddTrimVertexNode(const wxTreeItemId& parent, RescueTrimVertex* trimVertex);
  void AddEdgeSetNode(const wxTreeItemId& parent, RescueEdgeSet* edgeSet);
  void AddTrimLoopNode(const wxTreeItemId& parent, RescueTrimLoop* trimLoop);
  void AddDocumentListNode(const wxTreeItemId& parent, RescueDocumentList* documentList);
  void AddDocumentNode(const wxTreeItemId& parent, RescueDocument* document);
  void AddLookupNode(const wxTreeItemId& parent, RescueLookup* lookup);
  void AddLookupStringNode(const wxTreeItemId& parent, RescueLookupString* item);
  void AddLookupTableNode(const wxTreeItemId& parent, RescueLookupTable* item);
  void AddWellboreNode(const wxTreeItemId& parent, RescueWellbore* wellbore);
  void AddWellboreSamplingNode(const wxTreeItemId& parent, RescueWellboreSampling* sampling);
  void AddWellborePropertyNode(const wxTreeItemId& parent, RescueWellboreProperty* property);
  void AddGridNode(const wxTreeItemId& parent, RescueGrid* grid);
  void AddGridAxisNode(const wxTreeItemId& parent, RescueGridAxis* axis);
  void AddQuadrupletArrayNode(const wxTreeItemId& parent, RescueQuadrupletArray* array);
  // The node of a value array by its type code, as Property nodes choose it; none for other codes.
  void AddArrayNode(const wxTreeItemId& parent, RescueArray* array);
  // The node of an object that holds a value array (a property or wellbore
  // property): the array's property name, or "no data" without an array,
  // and the array's node under it.
  void AddArrayHolderNode(const wxTreeItemId& parent, const wxString& label, RescueArray* array, RescueObject* object);
  void AddArrayByteNode(const wxTreeItemId& parent, RescueArrayByte* array);
  void AddArrayShortNode(const wxTreeItemId& parent, RescueArrayShort* array);
  void AddArrayFloatNode(const wxTreeItemId& parent, RescueArrayFloat* array);
  void AddArrayIntNode(const wxTreeItemId& parent, RescueArrayInt* array);
  void AddArray2dVectorNode(const wxTreeItemId& parent, RescueArray2dVector* array);
  void AddArray3dVectorNode(const wxTreeItemId& parent, RescueArray3dVector* array);
  void AddPropertyNode(const wxTreeItemId& parent, RescueProperty* property);
  void AddPropertyGroupNode(const wxTreeItemId& parent, RescuePropertyGroup* group);
  void AddTimeStepGroupNode(const wxTreeItemId& parent, RescueTimeStepGroup* step);
  void AddModelPropertyGroupNode(const wxTreeItemId& parent, RescueModelPropertyGroup* group);

  // Views, each filling the list with the object's rows.
  void ShowContext(RescueContext* context);
  void ShowModel(RescueModel* model);
  void ShowCoordinateSystem(RescueCoordinateSystem* coordinateSystem);
  void ShowCoordinateSystemAxis(RescueCoordinateSystemAxis* axis);
  void ShowVertex(RescueVertex* vertex);
  void ShowUnit(RescueUnit* unit);
  void ShowBlock(RescueBlock* block);
  void ShowBlockUnit(RescueBlockUnit* unit);
  void ShowMacroVolume(RescueMacroVolume* volume);
  void ShowBlockUnitSide(RescueBlockUnitSide* side);
  void ShowHorizon(RescueHorizon* horizon);
  void ShowSection(RescueSection* section);
  void ShowSurface(RescueSurface* surface);
  void ShowReferenceSurface(RescueReferenceSurface* surface);
  void ShowBlockUnitHorizonSurface(RescueBlockUnitHorizonSurface* surface);
  void ShowIJSurface(RescueIJSurface* ij);
  void ShowGeometry(RescueGeometry* geometry);
  void ShowRadialGrid(RescueRadialGrid* radialGrid);
  void ShowGeometryUnit(RescueGeometryUnit* unit);
  void ShowStairSteppedFault(RescueStairSteppedFault* fault);
  void ShowIJKCellPair(RescueIJKCellPair* pair);
  void ShowTripletArray(RescueTripletArray* array);
  void ShowHistory(RescueHistory* history);
  void ShowEventDescr(RescueEventDescr* eventDescr);
  void ShowReservoir(RescueReservoir* reservoir);
  void ShowGeobody(RescueGeobody* geobody);
  void ShowFaultIntersection(RescueFaultIntersection* intersection);
  void ShowWireframe(RescueWireframe* wireframe);
  void ShowPolyLine(RescuePolyLine* polyLine);
  void ShowTrimVertex(RescueTrimVertex* trimVertex);
  void ShowTrimLoop(RescueTrimLoop* trimLoop);
  void ShowEdgeSet(RescueEdgeSet* edgeSet);
  void ShowDocumentList(RescueDocumentList* documentList);
  void ShowDocument(RescueDocument* document);
  void ShowLookup(RescueLookup* lookup);
  void ShowLookupString(RescueLookupString* item);
  void ShowLookupTable(RescueLookupTable* item);
  void ShowWellbore(RescueWellbore* wellbore);
  void ShowWellboreProperty(RescueWellboreProperty* property);
  void ShowGrid(RescueGrid* grid);
  void ShowGridAxis(RescueGridAxis* axis);
  void ShowQuadrupletArray(RescueQuadrupletArray* array);
  void ShowArrayFloat(RescueArrayFloat* array);
  void ShowArrayInt(RescueArrayInt* array);
  void ShowArrayByte(RescueArrayByte* array);
  void ShowArrayShort(RescueArrayShort* array);
  void ShowArray2dVector(RescueArray2dVector* array);
  void ShowArray3dVector(RescueArray3dVector* array);
  void ShowProperty(RescueProperty* property);
  void ShowPropertyGroup(RescuePropertyGroup* group);
  void ShowTimeStepGroup(RescueTimeStepGroup* step);
  void ShowModelPropertyGroup(RescueModelPropertyGroup* group);

  // Runs a step of the build that has the library read a part of the model,
  // such as a side file. A message thrown by it is reported in a box headed
  // "Unable to read <what> of RESCUE model <file>" with the message under it,
  // and false is answered: the step's node then gets none of the children
  // that read would have given, and the build goes on with every other node.
  bool ReadWhileBuilding(const wxString& what, const std::function<void()>& read);
  // The same for the read of one file, named by the object that reads it (the
  // model for its wireframe file, a wireframe, a geometry) and what it reads;
  // read answers whether it read. It fails when it throws, or when it does not
  // read and the library says why in the context's error text. The build
  // makes each such read once: asked again, it answers as it did, without a
  // word, until the next build (or ForgetRead).
  bool ReadOnce(const wxString& what, const RescueObject* reader, const std::function<bool()>& read);
  // The library's message when the reader's read of what failed in this build, else null.
  const wxString* FailedRead(const RescueObject* reader, const wxString& what) const;
  // Lets the next ReadOnce of the reader's what read again.
  void ForgetRead(const RescueObject* reader, const wxString& what);

  // The model's wireframe data is read once a build, before the first node
  // that needs it, and only when it is not in memory. True when it is.
  bool WireframeDataAtHand(RescueModel* model);
  // A wireframe not in memory has its side file read (once a build); one in
  // memory is never read again, as nodes may carry its elements. False when
  // the read failed.
  bool WireframeAtHand(RescueWireframe* wireframe);
  // Runs ask, which answers an edge set through the stub held in the slot
  // given (the wireframe data fills it) and may make one in the owner's
  // wireframe, once the wireframes it may read are at hand; null, without
  // asking, when one of them is not.
  RescueEdgeSet* AskEdgeSet(RescueModel* model, RescueEdgeSetStub* const& stubSlot, const RescueWireframeOwner* owner,
                            const std::function<RescueEdgeSet*()>& ask);

  // Rows shared by several views.
  static void AddArrayRows(PropertySet* set, RescueArray* array);
  // With the add-vertex-coordinates option the origin vertex's X, Y and Z are added to the items.
  void AddTripletArrayRows(PropertySet* set, RescueTripletArray* array);
  static void AddSurfaceRows(PropertySet* set, RescueSurface* surface);
  static void AddReferenceSurfaceRows(PropertySet* set, RescueReferenceSurface* surface);

 private:
  // The rows of a value array of one number a value: the array rows, then the
  // null value, the values held and their bounds, each in the format its kind
  // gives (null, bound and values add their rows).
  template <typename Array, typename Null, typename Bound, typename Values>
  void ShowScalarArray(Array* array, Null null, Bound bound, Values values);
  // The object goes to the view of its type code.
  void ShowObject(RescueObject* object, const wxString& label);
  struct ReadMade {
    bool failed = false;
    wxString message;  // the library's, when it failed
  };
  // Runs a read of what that answers whether it read; a failure is reported.
  ReadMade TryRead(const wxString& what, const std::function<bool()>& read);
  // A box headed by what failed, the library's reason (when there is one) under it.
  void ReportFailure(const wxString& headline, const wxString& reason);
  // Writes the text into the status line of the tree's own frame.
  void LogStatus(const wxString& text);
  // Clears the list and the tree, then deletes the model and the context.
  void ReleaseModel();

  // The model goes before the context it was read with.
  std::unique_ptr<RescueContext> context;
  std::unique_ptr<RescueModel> model;
  // Weak: the list may be destroyed before the tree when the frame goes.
  wxWeakRef<PropertyListCtrl> propertyList;
  bool addVertexCoordinates;
  bool firstLastOnly;
  wxString file;
  bool delayGeometry;
  bool delayProperty;
  // The reads of ReadOnce made since the build began.
  std::map<std::pair<const RescueObject*, wxString>, ReadMade> reads;

  wxDECLARE_DYNAMIC_CLASS(QuorvaneTree);
  wxDECLARE_EVENT_TABLE();
};

#endif
