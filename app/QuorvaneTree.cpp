/*
 * QuorvaneTree owns one RescueContext and the model read through it, shows the model as a tree of
 * nodes and fills the linked property list for the selected node. OpenModel releases any old
 * model, makes a new context with the delay options, reads the model under a progress dialog run
 * by ProgressMonitor, rebuilds the nodes and shows the model. Each node carries a
 * QuorvaneTreeItemData; ShowItem picks a view from whichever pointer it holds, and ShowObject
 * routes model objects by their isA code. Library reads go through TryRead, which catches thrown
 * messages and takes only the error text the read itself added; ReadOnce keeps each outcome in
 * reads, keyed by reader and description, until it is forgotten or the tree is rebuilt.
 */
#include "QuorvaneTree.h"

#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cstring>

#include "QuorvaneLog.h"
#include "QuorvaneRescue.h"
#include "RescueArray.h"
#include "RescueBlock.h"
#include "RescueCoordinateSystem.h"
#include "RescueDocument.h"
#include "RescueFaultIntersection.h"
#include "RescueGeobody.h"
#include "RescueFramework.h"
#include "RescueGeometry.h"
#include "RescueGeometryMembers.h"
#include "RescueGrid.h"
#include "RescueLookup.h"
#include "RescueModel.h"
#include "RescueObject.h"
#include "RescuePolyLine.h"
#include "RescueProperty.h"
#include "RescuePropertyGroup.h"
#include "RescueTrim.h"
#include "RescueString.h"
#include "RescueSurface.h"
#include "RescueTripletArray.h"
#include "RescueWellbore.h"
#include "RescueWireframe.h"

// Each constructor sets at most one of the four pointers; ShowItem tests them in the order object,
// context, radial grid, cell pair.
QuorvaneTreeItemData::QuorvaneTreeItemData(const wxString& label, const wxString& secondary, RescueObject* object)
    : label(label), secondary(secondary), context(nullptr), object(object), radialGrid(nullptr), cellPair(nullptr) {}

QuorvaneTreeItemData::QuorvaneTreeItemData(const wxString& label, RescueContext* context)
    : label(label), context(context), object(nullptr), radialGrid(nullptr), cellPair(nullptr) {}

QuorvaneTreeItemData::QuorvaneTreeItemData(const wxString& label, const wxString& secondary,
                                           RescueRadialGrid* radialGrid)
    : label(label),
      secondary(secondary),
      context(nullptr),
      object(nullptr),
      radialGrid(radialGrid),
      cellPair(nullptr) {}

QuorvaneTreeItemData::QuorvaneTreeItemData(const wxString& label, const wxString& secondary,
                                           RescueIJKCellPair* cellPair)
    : label(label), secondary(secondary), context(nullptr), object(nullptr), radialGrid(nullptr), cellPair(cellPair) {}

ProgressMonitor::ProgressMonitor(wxProgressDialog* dialog) : dialog(dialog), counter(0), context(nullptr) {}

// An open cut short by a thrown message still takes its dialog down.
ProgressMonitor::~ProgressMonitor() {
  // Unhooks only if the context still reports to this monitor, so a context already given another
  // reporter is left alone; after Finish the dialog is null and nothing is deleted twice.
  if (context != nullptr && context->ProgressReporter == this) context->SetProgressReporter(nullptr);
  delete dialog;
}

void ProgressMonitor::Attach(RescueContext* target) {
  context = target;
  context->SetProgressReporter(this);
}

// The bar says only that reading goes on: it runs 1 to 99 and starts again.
void ProgressMonitor::Report(const char* message) {
  if (dialog == nullptr) return;
  // Wraps back to 0 after 99 so the bar never reaches the maximum of 100, which with
  // wxPD_AUTO_HIDE would hide the dialog while reading goes on.
  counter = counter >= 99 ? 0 : counter + 1;
  dialog->Update(counter, QuorvaneText(message));
}

void ProgressMonitor::Finish() {
  if (context != nullptr && context->ProgressReporter == this) context->SetProgressReporter(nullptr);
  context = nullptr;
  if (dialog == nullptr) return;
  // Reaching the maximum completes the dialog before it is deleted; clearing the pointer makes
  // later Reports and the destructor do nothing with it.
  dialog->Update(100, wxEmptyString);
  delete dialog;
  dialog = nullptr;
}

const char* QuorvaneOrientationName(int orientation) {
  static const char* const names[] = {"LUF", "LUB", "LDF", "LDB", "RUF", "RUB", "RDF", "RDB"};
  // Indexes 0 to 7 map to the table, e.g. 4 gives "RUF"; -1 or 8 gives "Unknown".
  return orientation >= 0 && orientation < 8 ? names[orientation] : "Unknown";
}

namespace {

size_t ErrorTextLength(const RescueContext* context) {
  // Zero when the context, its error string or that string's text is missing, so TryRead can
  // compare lengths before and after a read.
  return context != nullptr && context->ErrorText != nullptr && context->ErrorText->text != nullptr
             ? strlen(context->ErrorText->text)
             : 0;
}

// Deleting nodes may move the selection; no view may run on a model that is
// about to go, nor fill the list with rows that point into it.
void DeleteAllNodes(wxTreeCtrl* tree) {
  // Only selection-changed events are blocked, and only while the blocker lives.
  wxEventBlocker blocker(tree, wxEVT_TREE_SEL_CHANGED);
  tree->DeleteAllItems();
}

template <typename Kind>
bool ShowAs(QuorvaneTree* tree, RescueObject* object, void (QuorvaneTree::*view)(Kind*)) {
  // A code that disagrees with the object's C++ type fails the cast and returns false, so the
  // caller falls back to ShowNothing instead of calling the view.
  Kind* typed = dynamic_cast<Kind*>(object);
  if (typed == nullptr) return false;
  (tree->*view)(typed);
  return true;
}

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(QuorvaneTree, wxTreeCtrl);

wxBEGIN_EVENT_TABLE(QuorvaneTree, wxTreeCtrl)
  EVT_TREE_SEL_CHANGED(wxID_ANY, QuorvaneTree::OnSelectionChanged)
  EVT_TREE_ITEM_EXPANDING(wxID_ANY, QuorvaneTree::OnItemExpanding)
wxEND_EVENT_TABLE()

QuorvaneTree::QuorvaneTree()
    : addVertexCoordinates(false),
      firstLastOnly(true),
      delayGeometry(true),
      delayProperty(false) {}

QuorvaneTree::QuorvaneTree(wxWindow* parent, PropertyListCtrl* propertyList, const wxString& file,
                           bool delayGeometry, bool delayProperty, wxWindowID id, const wxPoint& pos,
                           const wxSize& size, long style, const wxValidator& validator, const wxString& name)
    : wxTreeCtrl(parent, id, pos, size, style, validator, name),
      propertyList(propertyList),
      addVertexCoordinates(false),
      firstLastOnly(true),
      file(file),
      delayGeometry(delayGeometry),
      delayProperty(delayProperty) {
  // The delay flags are already stored when OpenModel applies them; an empty file leaves the tree
  // with no nodes at all.
  if (!file.empty()) OpenModel(file);
}

QuorvaneTree::~QuorvaneTree() { ReleaseModel(); }

// The order matters: the list drops its rows first because they point into the model, nodes go
// with selection events blocked, and cached reads keyed by object pointers are forgotten before
// those objects are freed; the model is reset before the context it was read through.
void QuorvaneTree::ReleaseModel() {
  if (propertyList) propertyList->SetProperties(PropertySet());
  DeleteAllNodes(this);
  reads.clear();
  model.reset();
  context.reset();
}

void QuorvaneTree::OpenModel(const wxString& path) {
  ReleaseModel();
  file = path;
  // Each open gets a fresh context, so its error text starts empty and TryRead's offsets count
  // from this model's first message.
  context = std::make_unique<RescueContext>();
  QuorvaneApplyDelayOptions(context.get(), delayGeometry, delayProperty);

  wxString thrown;
  {
    // The monitor lives only in this block, so its dialog is gone before any error box opens or
    // the tree is built.
    ProgressMonitor monitor(new wxProgressDialog("Loading " + file, "Starting to read " + file, 100, nullptr,
                                                 wxPD_APP_MODAL | wxPD_AUTO_HIDE));
    monitor.Attach(context.get());
    try {
      const wxCharBuffer libraryPath = QuorvanePathToLibrary(file);
      // A path the file-name encoding cannot hold names no file.
      if (libraryPath.data() != nullptr) model.reset(RescueOpenModel(context.get(), libraryPath.data()));
    } catch (const char* message) {
      // The thrown text is kept and shown under the headline of the failure report.
      thrown = QuorvaneText(message);
    }
    monitor.Finish();
  }

  if (model == nullptr) {
    ReportFailure(wxString::Format("Unable to open RESCUE model %s", file), thrown);
    // After a failure no file or context is kept, so the rebuilt tree has only its root.
    file.clear();
    context.reset();
  }

  // Runs on failure too, so the old nodes never outlive the released model.
  RebuildTree();

  if (model == nullptr) {
    // An empty label clears the list without writing a status text.
    ShowNothing(wxString());
    return;
  }
  try {
    // A view that throws leaves the status showing its message and an empty list.
    ShowModel(model.get());
  } catch (const char* message) {
    ShowMessage(QuorvaneText(message));
  }
}

void QuorvaneTree::Reload() {
  // The path is copied first, then the model is reopened from scratch with a fresh context and
  // empty read cache.
  const wxString path = file;
  ReleaseModel();
  OpenModel(path);
}

void QuorvaneTree::RebuildTree() {
  DeleteAllNodes(this);
  reads.clear();
  const wxTreeItemId root = AddRoot("Root");
  try {
    // The context node comes before the model node; either is skipped when missing.
    if (context != nullptr) AddContextNode(root, context.get());
    if (model != nullptr) AddModelNode(root, model.get());
  } catch (const char* message) {
    // Only the build's own reads (ReadWhileBuilding) let it go on past a throw.
    // The nodes made so far stay, each carrying an object of the model, and
    // the model node opens as at the end of a whole build.
    ReportFailure(wxString::Format("Unable to build the tree of RESCUE model %s", file), QuorvaneText(message));
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = GetFirstChild(root, cookie); item.IsOk(); item = GetNextChild(root, cookie)) {
      const QuorvaneTreeItemData* data = dynamic_cast<QuorvaneTreeItemData*>(GetItemData(item));
      if (data != nullptr && data->object != nullptr && data->object == model.get()) Expand(item);
    }
  }
}

bool QuorvaneTree::ReadWhileBuilding(const wxString& what, const std::function<void()>& read) {
  // The wrapped read always returns true, so only a throw counts as a failure; the result is true
  // when the read finished.
  return !TryRead(what, [&] {
            read();
            return true;
          }).failed;
}

QuorvaneTree::ReadMade QuorvaneTree::TryRead(const wxString& what, const std::function<bool()>& read) {
  // The length before the read marks where this read's own messages begin in the context's error
  // text.
  const size_t before = ErrorTextLength(context.get());
  ReadMade made;
  try {
    // The context collects every message of the model's life: only what this read adds is its own.
    if (!read() && ErrorTextLength(context.get()) > before) {
      const char* added = context->ErrorText->text + before;
      // When earlier text exists, the separator newline is skipped; e.g. before = 20 and the text
      // at offset 20 is "\nbad index" gives "bad index".
      if (before > 0 && *added == '\n') ++added;
      made = {true, QuorvaneText(added)};
    }
  } catch (const char* message) {
    made = {true, QuorvaneText(message)};
  }
  // A failure is reported when the read throws, or returns false after adding error text; a false
  // return that adds no text is not reported here.
  if (made.failed) ReportFailure(wxString::Format("Unable to read %s of RESCUE model %s", what, file), made.message);
  return made;
}

bool QuorvaneTree::ReadOnce(const wxString& what, const RescueObject* reader, const std::function<bool()>& read) {
  const auto key = std::make_pair(reader, what);
  auto known = reads.find(key);
  // A key seen before does not run the read again and returns the stored outcome, so a failing
  // read is reported only once.
  if (known == reads.end()) known = reads.emplace(key, TryRead(what, read)).first;
  return !known->second.failed;
}

const wxString* QuorvaneTree::FailedRead(const RescueObject* reader, const wxString& what) const {
  const auto known = reads.find(std::make_pair(reader, what));
  // The pointer stays valid until that entry is erased or the cache is cleared.
  return known != reads.end() && known->second.failed ? &known->second.message : nullptr;
}

void QuorvaneTree::ForgetRead(const RescueObject* reader, const wxString& what) {
  // The next ReadOnce for this pair runs the read again.
  reads.erase(std::make_pair(reader, what));
}

void QuorvaneTree::ReportFailure(const wxString& headline, const wxString& reason) {
  // Two records for the same window end up in one box, the headline as its main text and the
  // reason under it.
  QuorvaneLogError(this, headline);
  if (!reason.empty()) QuorvaneLogError(this, reason);
}

wxTreeItemId QuorvaneTree::AppendObjectItem(const wxTreeItemId& parent, const wxString& label,
                                            const wxString& secondary, RescueObject* object) {
  wxString text = label;
  if (!secondary.empty()) text += wxString::Format(" (%s)", secondary);
  // The visible text is the label with the secondary in parentheses, e.g. "Horizon" and "Top" give
  // "Horizon (Top)"; the item data keeps both apart and belongs to the tree control.
  return AppendItem(parent, text, -1, -1, new QuorvaneTreeItemData(label, secondary, object));
}

wxTreeItemId QuorvaneTree::AppendNamedObjectItem(const wxTreeItemId& parent, const wxString& label,
                                                 const RescueString* name, RescueObject* object) {
  return AppendObjectItem(parent, label, QuorvaneText(name), object);
}

void QuorvaneTree::OnSelectionChanged(wxTreeEvent& event) {
  if (event.GetItem().IsOk()) ShowItem(event.GetItem());
}

void QuorvaneTree::OnItemExpanding(wxTreeEvent& event) {
  const wxTreeItemId item = event.GetItem();
  // Children are made lazily on the first expansion; a node that already has children is left as
  // it is.
  if (!item.IsOk() || GetChildrenCount(item, false) > 0) return;
  const QuorvaneTreeItemData* data = dynamic_cast<QuorvaneTreeItemData*>(GetItemData(item));
  if (data == nullptr || data->object == nullptr) return;
  // The isA code picks the kind and the cast guards it; only wireframes and stair-stepped faults
  // get children this way.
  if (data->object->isA == R_WIREFRAME) {
    if (RescueWireframe* wireframe = dynamic_cast<RescueWireframe*>(data->object)) AddWireframeElementNodes(item, wireframe);
  } else if (data->object->isA == R_STAIR_STEPPED_FAULT) {
    if (RescueStairSteppedFault* fault = dynamic_cast<RescueStairSteppedFault*>(data->object)) AddCellPairNodes(item, fault);
  }
}

void QuorvaneTree::ShowItem(const wxTreeItemId& item) {
  // The status is cleared first so a message from the previous node does not remain.
  LogStatus(wxString());
  if (!item.IsOk()) return;
  const QuorvaneTreeItemData* data = dynamic_cast<QuorvaneTreeItemData*>(GetItemData(item));
  if (data == nullptr) return;
  const wxString label = data->label;
  try {
    if (data->object != nullptr) {
      // The busy cursor covers only model objects, whose views may read from the file.
      wxBusyCursor busy;
      ShowObject(data->object, label);
    } else if (data->context != nullptr) {
      ShowContext(data->context);
    } else if (data->radialGrid != nullptr) {
      ShowRadialGrid(data->radialGrid);
    } else if (data->cellPair != nullptr) {
      ShowIJKCellPair(data->cellPair);
    } else {
      ShowMessage(wxString::Format("No object found for this %s", label));
    }
  } catch (const char* message) {
    // A view cut short must not leave the previous object's rows behind.
    ShowMessage(QuorvaneText(message));
  }
}

void QuorvaneTree::ShowObject(RescueObject* object, const wxString& label) {
  const int32_t code = object->isA;
  // Codes outside the range between R_TOMBSTONE and R_LAST_OBJECT_TYPE are refused before the
  // switch, with a status message and an empty list.
  if (code <= R_TOMBSTONE) {
    ShowMessage("RescueObject is invalid (isA <= R_TOMBSTONE)");
    return;
  }
  if (code >= R_LAST_OBJECT_TYPE) {
    ShowMessage("RescueObject is invalid (isA >= R_LAST_OBJECT_TYPE)");
    return;
  }
  bool shown = false;
  switch (code) {
    case R_MODEL:
      shown = ShowAs(this, object, &QuorvaneTree::ShowModel);
      break;
    case R_UNIT:
      shown = ShowAs(this, object, &QuorvaneTree::ShowUnit);
      break;
    case R_BLOCK:
      shown = ShowAs(this, object, &QuorvaneTree::ShowBlock);
      break;
    case R_BLOCK_UNIT:
      shown = ShowAs(this, object, &QuorvaneTree::ShowBlockUnit);
      break;
    case R_BLOCK_UNIT_SIDE:
      shown = ShowAs(this, object, &QuorvaneTree::ShowBlockUnitSide);
      break;
    case R_MACRO_VOLUME:
      shown = ShowAs(this, object, &QuorvaneTree::ShowMacroVolume);
      break;
    case R_HORIZON:
      shown = ShowAs(this, object, &QuorvaneTree::ShowHorizon);
      break;
    case R_SECTION:
      shown = ShowAs(this, object, &QuorvaneTree::ShowSection);
      break;
    case R_BLOCK_UNIT_HORIZON_SURFACE:
      shown = ShowAs(this, object, &QuorvaneTree::ShowBlockUnitHorizonSurface);
      break;
    case R_TRIPLET_ARRAY:
      shown = ShowAs(this, object, &QuorvaneTree::ShowTripletArray);
      break;
    case R_SURFACE:
      shown = ShowAs(this, object, &QuorvaneTree::ShowSurface);
      break;
    case R_REFERENCE_SURFACE:
      shown = ShowAs(this, object, &QuorvaneTree::ShowReferenceSurface);
      break;
    case R_IJ_SURFACE:
      shown = ShowAs(this, object, &QuorvaneTree::ShowIJSurface);
      break;
    case R_COORDINATE_SYSTEM_AXIS:
      shown = ShowAs(this, object, &QuorvaneTree::ShowCoordinateSystemAxis);
      break;
    case R_VERTEX:
      shown = ShowAs(this, object, &QuorvaneTree::ShowVertex);
      break;
    case R_COORDINATE_SYSTEM:
      shown = ShowAs(this, object, &QuorvaneTree::ShowCoordinateSystem);
      break;
    case R_HISTORY:
      shown = ShowAs(this, object, &QuorvaneTree::ShowHistory);
      break;
    case R_EVENT_DESCR:
      shown = ShowAs(this, object, &QuorvaneTree::ShowEventDescr);
      break;
    case R_WIREFRAME:
      shown = ShowAs(this, object, &QuorvaneTree::ShowWireframe);
      break;
    case R_POLY_LINE:
      shown = ShowAs(this, object, &QuorvaneTree::ShowPolyLine);
      break;
    case R_TRIM_VERTEX:
      shown = ShowAs(this, object, &QuorvaneTree::ShowTrimVertex);
      break;
    case R_TRIM_LOOP:
      shown = ShowAs(this, object, &QuorvaneTree::ShowTrimLoop);
      break;
    case R_EDGE_SET:
      shown = ShowAs(this, object, &QuorvaneTree::ShowEdgeSet);
      break;
    case R_RESERVOIR:
      shown = ShowAs(this, object, &QuorvaneTree::ShowReservoir);
      break;
    case R_DOCUMENT_LIST:
      shown = ShowAs(this, object, &QuorvaneTree::ShowDocumentList);
      break;
    case R_DOCUMENT:
      shown = ShowAs(this, object, &QuorvaneTree::ShowDocument);
      break;
    case R_LOOKUP:
      shown = ShowAs(this, object, &QuorvaneTree::ShowLookup);
      break;
    case R_LOOKUP_STRING:
      shown = ShowAs(this, object, &QuorvaneTree::ShowLookupString);
      break;
    case R_LOOKUP_TABLE:
      shown = ShowAs(this, object, &QuorvaneTree::ShowLookupTable);
      break;
    case R_WELLBORE:
      shown = ShowAs(this, object, &QuorvaneTree::ShowWellbore);
      break;
    case R_WELLBORE_PROPERTY:
      shown = ShowAs(this, object, &QuorvaneTree::ShowWellboreProperty);
      break;
    case R_GRID:
      shown = ShowAs(this, object, &QuorvaneTree::ShowGrid);
      break;
    case R_GRID_AXIS:
      shown = ShowAs(this, object, &QuorvaneTree::ShowGridAxis);
      break;
    case R_QUADRUPLET_ARRAY:
      shown = ShowAs(this, object, &QuorvaneTree::ShowQuadrupletArray);
      break;
    case R_ARRAY_FLOAT:
      shown = ShowAs(this, object, &QuorvaneTree::ShowArrayFloat);
      break;
    case R_ARRAY_INT:
      shown = ShowAs(this, object, &QuorvaneTree::ShowArrayInt);
      break;
    case R_ARRAY_BYTE:
      shown = ShowAs(this, object, &QuorvaneTree::ShowArrayByte);
      break;
    case R_ARRAY_SHORT:
      shown = ShowAs(this, object, &QuorvaneTree::ShowArrayShort);
      break;
    case R_ARRAY_2D_VECTOR:
      shown = ShowAs(this, object, &QuorvaneTree::ShowArray2dVector);
      break;
    case R_ARRAY_3D_VECTOR:
      shown = ShowAs(this, object, &QuorvaneTree::ShowArray3dVector);
      break;
    case R_PROPERTY:
      shown = ShowAs(this, object, &QuorvaneTree::ShowProperty);
      break;
    case R_PROPERTY_GROUP:
      shown = ShowAs(this, object, &QuorvaneTree::ShowPropertyGroup);
      break;
    case R_TIME_STEP_GROUP:
      shown = ShowAs(this, object, &QuorvaneTree::ShowTimeStepGroup);
      break;
    case R_MODEL_PROPERTY_GROUP:
      shown = ShowAs(this, object, &QuorvaneTree::ShowModelPropertyGroup);
      break;
    case R_GEOMETRY:
      shown = ShowAs(this, object, &QuorvaneTree::ShowGeometry);
      break;
    case R_GEOMETRY_UNIT:
      shown = ShowAs(this, object, &QuorvaneTree::ShowGeometryUnit);
      break;
    case R_STAIR_STEPPED_FAULT:
      shown = ShowAs(this, object, &QuorvaneTree::ShowStairSteppedFault);
      break;
    case R_GEOBODY:
      shown = ShowAs(this, object, &QuorvaneTree::ShowGeobody);
      break;
    case R_FAULT_INTERSECTION:
      shown = ShowAs(this, object, &QuorvaneTree::ShowFaultIntersection);
      break;
    // A code without a view of its own shows "No properties for <label>".
    default:
      break;
  }
  // Reached both for codes without a view and for an object whose type does not match its code.
  if (!shown) ShowNothing(label);
}

void QuorvaneTree::ShowProperties(const PropertySet& set) {
  // The tree may have no property list; then nothing is shown.
  if (propertyList) propertyList->SetProperties(set);
}

void QuorvaneTree::ShowNothing(const wxString& label) {
  // An empty label clears the list without a status text.
  if (!label.empty()) LogStatus(wxString::Format("No properties for %s", label));
  ShowProperties(PropertySet());
}

void QuorvaneTree::ShowMessage(const wxString& text) {
  LogStatus(text);
  ShowProperties(PropertySet());
}

// Left without a frame, the toolkit would write into the application's top
// window, the first frame, whichever frame's tree the text is about.
void QuorvaneTree::LogStatus(const wxString& text) {
  // A top-level parent that is not a wxFrame gives a null frame here.
  wxLogStatus(wxDynamicCast(wxGetTopLevelParent(this), wxFrame), "%s", text);
}

void QuorvaneTree::SetAddVertexCoordinates(bool on) {
  addVertexCoordinates = on;
  // The selection is shown again so the option takes effect at once; with no selection ShowItem
  // only clears the status.
  ShowItem(GetSelection());
}

void QuorvaneTree::SetFirstLastOnly(bool on) {
  firstLastOnly = on;
  // Like SetAddVertexCoordinates, the current selection is redrawn with the new setting.
  ShowItem(GetSelection());
}
