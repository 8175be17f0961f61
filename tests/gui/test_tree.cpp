// The model tree: opening behind the progress dialog, the nodes of a model,
// the rows each node shows, selection dispatch and its messages, Reload, the
// View options, and what a failed or interrupted open leaves behind.
#include <gtest/gtest.h>
#include <wx/eventfilter.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GuiTest.h"
#include "ModelFileWriter.h"
#include "PropertyListCtrl.h"
#include "QuorvaneFrame.h"
#include "QuorvaneTree.h"
#include "RescueArray.h"
#include "RescueContext.h"
#include "RescueFramework.h"
#include "RescueModel.h"
#include "RescueObject.h"
#include "RescueProperty.h"
#include "RescuePropertyGroup.h"
#include "RescueWireframe.h"
#include "RescueWireframeSet.h"
#include "TestFiles.h"
#include "WireframeTestKit.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__ when it builds with the address sanitizer, and Clang reports
// the same through __has_feature instead, so either branch turns on the poison check in Deleted.
#define QUORVANE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVANE_TEST_ASAN 1
#endif
#endif
#ifdef QUORVANE_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

using Lines = std::vector<std::string>;

// The bytes as UTF-8, so node texts and rows can be compared with plain literals such as
// "Mod\xC3\xA8le", the UTF-8 form of a Latin-1 name.
std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

// Node texts depth first, two spaces per level; an expanded node ends in " +".
void CollectNodes(wxTreeCtrl* tree, const wxTreeItemId& parent, int depth, Lines* lines) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId item = tree->GetFirstChild(parent, cookie); item.IsOk();
       item = tree->GetNextChild(parent, cookie)) {
    // Children of the hidden root have depth 0 and no indent, so "Context" and the model node
    // stand flush; a vertex two levels further down gets four spaces, as in "    Vertex (Origin)".
    std::string line = std::string(2 * depth, ' ') + Utf8(tree->GetItemText(item));
    // Only the expansion state of the node itself is marked; a collapsed node is listed the same
    // way, without the suffix.
    if (tree->IsExpanded(item)) line += " +";
    lines->push_back(line);
    // The walk goes into collapsed nodes too, so everything the tree has created is listed,
    // whether or not it is on the screen.
    CollectNodes(tree, item, depth + 1, lines);
  }
}

Lines Nodes(wxTreeCtrl* tree) {
  Lines lines;
  // A tree with no root, as after a failed open, gives an empty list rather than a walk from an
  // invalid item.
  if (tree->GetRootItem().IsOk()) CollectNodes(tree, tree->GetRootItem(), 0, &lines);
  return lines;
}

// The same depth-first walk as CollectNodes, but it keeps the items themselves so a test can
// inspect the data each node carries.
void CollectItems(wxTreeCtrl* tree, const wxTreeItemId& parent, std::vector<wxTreeItemId>* items) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId item = tree->GetFirstChild(parent, cookie); item.IsOk();
       item = tree->GetNextChild(parent, cookie)) {
    items->push_back(item);
    CollectItems(tree, item, items);
  }
}

std::vector<wxTreeItemId> AllItems(wxTreeCtrl* tree) {
  std::vector<wxTreeItemId> items;
  // Without a root there are no items, so a test looping over the result does nothing on an empty
  // tree.
  if (tree->GetRootItem().IsOk()) CollectItems(tree, tree->GetRootItem(), &items);
  return items;
}

// The node reached through these texts from the hidden root; invalid when there is none.
wxTreeItemId FindNode(wxTreeCtrl* tree, const Lines& path) {
  // The hidden root is the start, so a path's first text names a top-level node such as "Context"
  // or the model node.
  wxTreeItemId node = tree->GetRootItem();
  for (const std::string& text : path) {
    wxTreeItemIdValue cookie;
    wxTreeItemId child = tree->GetFirstChild(node, cookie);
    while (child.IsOk() && Utf8(tree->GetItemText(child)) != text) child = tree->GetNextChild(node, cookie);
    // The invalid id goes back to the caller as soon as one step finds no match, and the rest of
    // the path is not tried.
    if (!child.IsOk()) return child;
    node = child;
  }
  return node;
}

// "name=value" per row of the list.
Lines Rows(PropertyListCtrl* list) {
  Lines rows;
  // Every line the list holds is read, including item lines that an expanded row has inserted, so
  // the result reflects the list as it stands now.
  for (size_t line = 0; line < list->GetLineCount(); ++line)
    rows.push_back(Utf8(list->GetLineText(line, 0)) + "=" + Utf8(list->GetLineText(line, 1)));
  return rows;
}

// The toolkit's tree makes its hidden root current when nothing else is.
bool NothingSelected(wxTreeCtrl* tree) {
  const wxTreeItemId selection = tree->GetSelection();
  // Both an invalid id and the hidden root count as no selection, because the toolkit may report
  // either one.
  return !selection.IsOk() || selection == tree->GetRootItem();
}

// The text of the status bar's first field, where the tree's selection messages appear.
wxString StatusOf(QuorvaneFrame* frame) { return frame->GetStatusBar()->GetStatusText(); }

bool AnyProgressDialog() {
  // Any top-level window whose class is the generic progress dialog or derives from it counts,
  // whichever way the open created it.
  for (wxTopLevelWindow* window : TopLevelWindows())
    if (dynamic_cast<wxGenericProgressDialog*>(window) != nullptr) return true;
  return false;
}

// An object of any type code, for the selection messages.
class FakeObject : public RescueObject {
 public:
  // The constructor only forwards the context and the code, so the tree sees an object of that
  // type code with none of the data a real object of that type would have.
  FakeObject(RescueContext* context, int32_t code) : RescueObject(context, code) {}
};

// The message the library throws while opening the file; empty when it throws none.
wxString ThrownWhileOpening(const std::string& path) {
  RescueContext context;
  try {
    // The returned model is deleted at once, so an open that succeeds frees what it read and the
    // result is only whether it threw.
    delete RescueOpenModel(&context, path.c_str());
  } catch (const char* message) {
    // The library's text is copied into a wxString before the context on this stack frame is
    // destroyed.
    return message;
  }
  return wxString();
}

// Freed memory stays poisoned under the address sanitizer, so an object that
// was deleted is told from one that leaked; without it this cannot be seen.
bool Deleted(const void* object) {
#ifdef QUORVANE_TEST_ASAN
  // A nonzero answer means the first byte of the object lies in memory the sanitizer has poisoned,
  // which for a heap object that was allocated means it was freed.
  return __asan_address_is_poisoned(object) != 0;
#else
  (void)object;
  // Without the sanitizer every object counts as deleted, so checks built on this pass whatever
  // happened.
  return true;
#endif
}

// Sees the tree and the list while an open's progress dialog is up, that is,
// while the library reads the new model.
class WhileLoading : public wxEventFilter {
 public:
  // The filter sees every event from the moment it is constructed until it is destroyed, so the
  // scope of the object decides which open it watches.
  explicit WhileLoading(QuorvaneFrame* frame) : frame(frame) { wxEvtHandler::AddFilter(this); }
  ~WhileLoading() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    // Only events whose object is a progress dialog count, that is, those that come while an
    // open's dialog is up and running.
    if (dynamic_cast<wxGenericProgressDialog*>(event.GetEventObject()) != nullptr) {
      seen = true;
      // The largest count seen is kept, so a single moment with any node left from the old model
      // makes the result nonzero.
      nodes = std::max(nodes, frame->GetTree()->GetCount());
      // Rows reads the whole list on each dialog event; the maximum shows whether any row from the
      // old model survived into the load.
      rows = std::max(rows, Rows(frame->GetPropertyList()).size());
    }
    return Event_Skip;
  }
  QuorvaneFrame* frame;
  bool seen = false;
  unsigned nodes = 0;
  size_t rows = 0;
};

void SendMenu(QuorvaneFrame* frame, int id) {
  // A menu event with the command's id, handled as if the user had picked the item in the frame's
  // menu.
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetEventObject(frame);
  // HandleWindowEvent runs the frame's handlers before returning, so whatever the command starts
  // has begun when SendMenu returns.
  frame->HandleWindowEvent(event);
}

// The example model's tree under "Context", its model node second.
Lines ExampleNodes() {
  // Only the model node is expanded after an open, so it alone ends in " +"; its text is the
  // second entry, which tests replace for the text form of the model.
  return {"Context",
          "Model (Example) +",
          "  CoordinateSystem (ED50 UTM 31N)",
          "    Vertex (Origin)",
          "    CoordinateSystemAxis (Easting)",
          "    CoordinateSystemAxis (Northing)",
          "    CoordinateSystemAxis (Depth)",
          "  Unit (Upper Sand)",
          "    PropertyGroup (Porosity runs)",
          "      TimeStepGroup (2025)",
          "      TimeStepGroup (2026)",
          "  Unit (Lower Sand)",
          "    PropertyGroup (Saturation)",
          "      TimeStepGroup (Initial)",
          "  Horizon (Top Reservoir)",
          "  Horizon (Intra Shale)",
          "  Horizon (Base Reservoir)",
          "  Wellbore (Well 1)",
          "    Grid",
          "      GridAxis (I_AXIS)",
          "        CoordinateSystemAxis (Depth)",
          "    QuadrupletArray",
          "    WellboreSampling",
          "      WellboreProperty (Porosity)",
          "        ArrayFloat",
          "      WellboreProperty (Zone)",
          "        ArrayInt",
          "    WellboreSampling",
          "      WellboreProperty (Facies)",
          "        ArrayByte",
          "  ModelPropertyGroup (All runs)",
          "    PropertyGroup (Porosity runs)",
          "      TimeStepGroup (2025)",
          "      TimeStepGroup (2026)",
          "    PropertyGroup (Saturation)",
          "      TimeStepGroup (Initial)",
          "    PropertyGroup (Field averages)",
          "      TimeStepGroup (2025)",
          "  ModelPropertyGroup (Upper only)",
          "    PropertyGroup (Porosity runs)",
          "      TimeStepGroup (2025)",
          "      TimeStepGroup (2026)",
          "  PropertyGroup (Field averages)",
          "    TimeStepGroup (2025)",
          "  History",
          "  Lookup (Facies codes)",
          "    LookupString",
          "    LookupTable",
          "    LookupString",
          "  EventDescr (Channel Erosion)",
          "  EventDescr (Late Faulting)",
          "  Reservoir (Main Reservoir)",
          "  DocumentList",
          "    Document (Well report)",
          "    Document (Core photos)"};
}

// The rows the list shows right after an open, before anything is selected, which are the same
// rows the model node shows when selected.
const Lines kExampleModelRows = {"ModelName=Example",
                                 "VendorName=Quorvane",
                                 "VendorVersion=37.6",
                                 "ModelDate=2026-01-15T09:30:00 Z",
                                 "UserName=example",
                                 "Rotation=12.5",
                                 "IJKPreference=IJK"};

class TreeTest : public testing::Test {
 protected:
  // The example model maker runs once for the whole suite and writes both forms of the example
  // model into one temporary directory.
  static void SetUpTestSuite() {
    examples = new TempDir;
    // Both the program and the directory are quoted so that a space in either path stays inside
    // one argument of the shell command.
    const std::string command =
        std::string("\"") + QUORVANE_EXAMPLE_MODEL_MAKER + "\" \"" + examples->path() + "\" > /dev/null";
    // A maker that fails stops the setup here, and the tests of the suite have no example files to
    // open.
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  static void TearDownTestSuite() {
    // The directory and the example files in it go when the last test of the suite is done.
    delete examples;
    examples = nullptr;
  }
  // Every test starts with no windows, since a frame left over would change the top window and the
  // frame counts that later tests check.
  void TearDown() override { DestroyAllTopLevelWindows(); }

  static std::string Example() { return examples->File("Example/Example.bin"); }
  static std::string ExampleText() { return examples->File("ExampleText/ExampleText.txt"); }

  QuorvaneFrame* Open(const std::string& path, bool delayGeometry = true, bool delayProperty = false) {
    // The frame takes the path, both delay options and the version text that its title and Context
    // rows use, in that order.
    QuorvaneFrame* frame =
        new QuorvaneFrame(nullptr, wxString::FromUTF8(path.c_str()), delayGeometry, delayProperty, "2.7 v37.6");
    frame->Show(true);
    // Pump lets the events queued by the show and the open run before the test looks at the tree
    // or the list.
    Pump();
    return frame;
  }

  // Selects the node and answers the rows it shows.
  static Lines Select(QuorvaneFrame* frame, const Lines& path) {
    const wxTreeItemId node = FindNode(frame->GetTree(), path);
    // A path that leads nowhere fails the test with the path printed, instead of selecting an
    // invalid item.
    EXPECT_TRUE(node.IsOk()) << testing::PrintToString(path);
    if (!node.IsOk()) return {};
    // Selecting the node refills the list before SelectItem returns, which is why the rows can be
    // read on the very next line.
    frame->GetTree()->SelectItem(node);
    return Rows(frame->GetPropertyList());
  }

  static TempDir* examples;
};

// The directory is made only in SetUpTestSuite; until then the pointer is null.
TempDir* TreeTest::examples = nullptr;

TEST_F(TreeTest, ExampleModelShowsItsTreeAndTheModelRows) {
  struct Case {
    std::string path;
    std::string modelNode;
    std::string binaryFlag;
  };
  // Each form of the example gets its own model node text and its own value of the binary flag on
  // the Context node.
  const Case cases[] = {{Example(), "Model (Example) +", "BinaryFlag=true"},
                        {ExampleText(), "Model (Example Text) +", "BinaryFlag=false"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    QuorvaneFrame* frame = Open(c.path);
    QuorvaneTree* tree = frame->GetTree();
    ASSERT_NE(tree->GetModel(), nullptr);
    Lines expected = ExampleNodes();
    // Only the model node differs between the two forms, so the rest of the expected tree is
    // shared.
    expected[1] = c.modelNode;
    EXPECT_EQ(Nodes(tree), expected);
    Lines modelRows = kExampleModelRows;
    // The text form is named "Example Text", so only the first model row differs from the binary
    // form.
    if (c.path == ExampleText()) modelRows[0] = "ModelName=Example Text";
    EXPECT_EQ(Rows(frame->GetPropertyList()), modelRows);
    EXPECT_EQ(Select(frame, {"Context"}),
              (Lines{c.binaryFlag, "ReadFileVersion=37", "FileVersion=37", "LibraryVersion=37",
                     "LibrarySubVersion=6"}));
    // The open is over: its dialog is gone and the library reports to nobody.
    EXPECT_FALSE(AnyProgressDialog());
    // After the open the context no longer reports progress to anything, so later library calls
    // cannot reach a dialog that is gone.
    EXPECT_EQ(tree->GetContext()->ProgressReporter, nullptr);
    DestroyAllTopLevelWindows();
  }
}

TEST_F(TreeTest, EachNodeShowsItsRowsInOrder) {
  QuorvaneFrame* frame = Open(Example());
  struct Case {
    Lines path;
    Lines rows;
  };
  const std::string model = "Model (Example)";
  const std::string cs = "CoordinateSystem (ED50 UTM 31N)";
  const Case cases[] = {
      {{model}, kExampleModelRows},
      {{model, cs},
       {"Name=ED50 UTM 31N", "Orientation=LUF", "InSys=0", "InZone=31", "InUnit=0", "InSpheroid=0",
        "SemiMajorAxis=6378388.000000", "EccentricityOrSemiMinorAxis=0.081992", "StandardLat=0.000000",
        "SecondLat=0.000000", "CentralLong=3.000000", "LatOrigin=0.000000", "FalseEasting=500000.000000",
        "FalseNorthing=0.000000"}},
      {{model, cs, "Vertex (Origin)"},
       {"VertexName=Origin", "X=452000.500000", "Y=6780000.250000", "Z=0.000000"}},
      {{model, cs, "CoordinateSystemAxis (Easting)"}, {"Name=Easting", "UnitOfMeasure=m"}},
      {{model, cs, "CoordinateSystemAxis (Depth)"}, {"Name=Depth", "UnitOfMeasure=m"}},
      {{model, "Unit (Lower Sand)"}, {"UnitName=Lower Sand", "PropertyGroupCount=1"}},
      {{model, "Unit (Upper Sand)", "PropertyGroup (Porosity runs)"},
       {"GroupName=Porosity runs", "(ParentUnit->UnitName)=Upper Sand", "(ParentBlockUnit)=0"}},
      {{model, "Unit (Upper Sand)", "PropertyGroup (Porosity runs)", "TimeStepGroup (2026)"}, {"TimeStepName=2026"}},
      {{model, "ModelPropertyGroup (All runs)"}, {}},
      {{model, "ModelPropertyGroup (All runs)", "PropertyGroup (Saturation)"},
       {"GroupName=Saturation", "(ParentUnit->UnitName)=Lower Sand", "(ParentBlockUnit)=0"}},
      {{model, "ModelPropertyGroup (All runs)", "PropertyGroup (Field averages)", "TimeStepGroup (2025)"},
       {"TimeStepName=2025"}},
      {{model, "PropertyGroup (Field averages)"},
       {"GroupName=Field averages", "(ParentUnit)=0", "(ParentBlockUnit)=0"}},
      {{model, "Horizon (Intra Shale)"}, {"HorizonName=Intra Shale", "BlockUnitHorizonSurfaceCount=0"}},
      {{model, "History"},
       {"ChangeDescription=Rescue Creator Record: example model set",
        "ParsableDescription=<vendor>Quorvane</vendor><version>37.6</version><date>2026-01-15T09:30:00 "
        "Z</date><user>example</user>",
        "TimeStamp=2026-01-15T09:30:00 Z"}},
      {{model, "EventDescr (Late Faulting)"}, {"EventDescrName=Late Faulting"}},
      {{model, "Reservoir (Main Reservoir)"}, {"ReservoirName=Main Reservoir"}},
      {{model, "DocumentList"}, {"Count=2"}},
      {{model, "DocumentList", "Document (Core photos)"}, {"DocumentName=Core photos"}},
      {{model, "Wellbore (Well 1)"}, {"WellboreName=Well 1"}},
      {{model, "Wellbore (Well 1)", "Grid"},
       {"Dimensions=1", "NodeCount (true)=3", "NodeCount (false)=4", "Vertices=0", "Orientation=LUF",
        "IsRegular (0)=0"}},
      {{model, "Wellbore (Well 1)", "Grid", "GridAxis (I_AXIS)"},
       {"AxisIndex=I_AXIS", "LowBound=0", "Count=4", "IsRegular=0", "Origin=0", "Step=0"}},
      {{model, "Wellbore (Well 1)", "Grid", "GridAxis (I_AXIS)", "CoordinateSystemAxis (Depth)"},
       {"Name=Depth", "UnitOfMeasure=m"}},
      {{model, "Wellbore (Well 1)", "QuadrupletArray"},
       {"MissingValue=-999", "RescueGetXValueLength=4", "RescueGetXValue=<float array>", "RescueGetYValueLength=4",
        "RescueGetYValue=<float array>", "RescueGetZValueLength=4", "RescueGetZValue=<float array>",
        "MDValueLength=4", "MDValue=<float array>"}},
      {{model, "Wellbore (Well 1)", "WellboreSampling", "WellboreProperty (Porosity)"}, {}},
      {{model, "Wellbore (Well 1)", "WellboreSampling", "WellboreProperty (Porosity)", "ArrayFloat"},
       {"PropertyName=Porosity", "PropertyType=Porosity", "UnitOfMeasure=frac", "CellCentered=false",
        "NullValue=-999", "ValueLength=4", "Value=<float array>", "MinValue=0", "MaxValue=0"}},
      {{model, "Wellbore (Well 1)", "WellboreSampling", "WellboreProperty (Zone)", "ArrayInt"},
       {"PropertyName=Zone", "PropertyType=Zone", "UnitOfMeasure=none", "CellCentered=false", "NullValue=-1",
        "ValueLength=4", "Value=<int array>", "MinValue=0", "MaxValue=0"}},
      {{model, "Lookup (Facies codes)"}, {"LookupName=Facies codes"}},
      {{model, "Lookup (Facies codes)", "LookupString"}, {"Translation=Sand"}},
      {{model, "Lookup (Facies codes)", "LookupTable"}, {"TranslationLength=6", "Rows=3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.path));
    // The status line is set to a text first, so finding it empty afterwards proves the selection
    // itself cleared it.
    wxLogStatus("%s", "left over");
    EXPECT_EQ(Select(frame, c.path), c.rows);
    // A node with a view leaves the status line empty.
    EXPECT_EQ(StatusOf(frame), "");
  }
}

// The line of the row with that name, or the line count when there is none.
size_t LineOf(PropertyListCtrl* list, const std::string& name) {
  size_t line = 0;
  while (line < list->GetLineCount() && Utf8(list->GetLineText(line, 0)) != name) ++line;
  // The line count marks a missing row, so a caller can compare the result with GetLineCount to
  // see whether the row was found.
  return line;
}

// Opens the named row and answers its item lines as "number=text".
Lines OpenRow(PropertyListCtrl* list, const std::string& name) {
  const size_t line = LineOf(list, name);
  EXPECT_LT(line, list->GetLineCount()) << name;
  // A missing row or a row without a button has no items, and the empty answer then stands in for
  // the comparison.
  if (line >= list->GetLineCount() || !list->HasButton(line)) return {};
  // The count before the expansion tells how many item lines it adds; for a row with four values,
  // nine lines become thirteen.
  const size_t before = list->GetLineCount();
  list->Expand(line);
  Lines items;
  for (size_t i = line + 1; i < line + 1 + (list->GetLineCount() - before); ++i)
    items.push_back(Utf8(list->GetLineText(i, 0)) + "=" + Utf8(list->GetLineText(i, 1)));
  return items;
}

// The n-th child of the node with that text.
wxTreeItemId NthChild(wxTreeCtrl* tree, const wxTreeItemId& parent, const std::string& text, int n) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId item = tree->GetFirstChild(parent, cookie); item.IsOk(); item = tree->GetNextChild(parent, cookie))
    if (Utf8(tree->GetItemText(item)) == text && n-- == 0) return item;
  return wxTreeItemId();
}

// %g gives six significant digits and drops trailing zeros, so 6780200.25 becomes "6.7802e+06";
// the expected values are written through it to match the list's text.
std::string G(double value) { return Utf8(wxString::Format("%g", value)); }

TEST_F(TreeTest, WellboreArraysShowTheirValuesAndTheTrajectoryTakesTheVertexOption) {
  QuorvaneFrame* frame = Open(Example());
  QuorvaneTree* tree = frame->GetTree();
  PropertyListCtrl* list = frame->GetPropertyList();
  const std::string model = "Model (Example)";
  const std::string well = "Wellbore (Well 1)";

  // The float property of the first sampling; its value row opens to the four values the example
  // stores.
  Select(frame, {model, well, "WellboreSampling", "WellboreProperty (Porosity)", "ArrayFloat"});
  EXPECT_EQ(OpenRow(list, "Value"), (Lines{"0=0.25", "1=0.5", "2=0.125", "3=0"}));
  Select(frame, {model, well, "WellboreSampling", "WellboreProperty (Zone)", "ArrayInt"});
  EXPECT_EQ(OpenRow(list, "Value"), (Lines{"0=1", "1=1", "2=2", "3=-1"}));

  // The byte property stands in the second sampling; its null byte shows as a number from 0 to 255.
  const wxTreeItemId core = NthChild(tree, FindNode(tree, {model, well}), "WellboreSampling", 1);
  ASSERT_TRUE(core.IsOk());
  tree->SelectItem(core);
  // A sampling has no view of its own, so the status line says so and the list stays empty.
  EXPECT_EQ(StatusOf(frame), "No properties for WellboreSampling");
  EXPECT_TRUE(Rows(list).empty());
  const wxTreeItemId codes = NthChild(tree, NthChild(tree, core, "WellboreProperty (Facies)", 0), "ArrayByte", 0);
  ASSERT_TRUE(codes.IsOk());
  tree->SelectItem(codes);
  EXPECT_EQ(Rows(list), (Lines{"PropertyName=Facies", "PropertyType=Facies", "UnitOfMeasure=none",
                               "CellCentered=false", "NullValue=255", "ValueLength=4", "Value=<unsigned char array>",
                               "MinValue=0", "MaxValue=0"}));
  EXPECT_EQ(OpenRow(list, "Value"), (Lines{"0=1", "1=3", "2=255", "3=1"}));

  // With the vertex option the origin vertex is added to the coordinates, not to the depths.
  const Lines trajectory = {model, well, "QuadrupletArray"};
  // The stored trajectory coordinates before any offset; the origin vertex of the example adds
  // 452000.5 to each x and 6780000.25 to each y.
  const float x[] = {100, 100.5f, 101, 102}, y[] = {200, 200, 200.25f, 200.5f};
  for (bool add : {false, true}) {
    SCOPED_TRACE(add);
    // The option is set before the trajectory is selected, so the rows read afterwards are built
    // with it.
    tree->SetAddVertexCoordinates(add);
    Select(frame, trajectory);
    Lines xs, ys, zs, mds;
    for (int i = 0; i < 4; ++i) {
      xs.push_back(std::to_string(i) + "=" + G(x[i] + (add ? 452000.5 : 0)));
      ys.push_back(std::to_string(i) + "=" + G(y[i] + (add ? 6780000.25 : 0)));
      // The depths are 1000, 1010, 1020 and 1030 with or without the option, since only x and y
      // take the vertex.
      zs.push_back(std::to_string(i) + "=" + G(1000 + 10 * i));
    }
    EXPECT_EQ(OpenRow(list, "RescueGetXValue"), xs);
    EXPECT_EQ(OpenRow(list, "RescueGetYValue"), ys);
    EXPECT_EQ(OpenRow(list, "RescueGetZValue"), zs);
    // The measured depths are the same in both passes, which shows the option does not touch them.
    EXPECT_EQ(OpenRow(list, "MDValue"), (Lines{"0=1000", "1=1010.1", "2=1020.2", "3=1030.4"}));
  }
}

// A property of a version-10 group, with an array of the class of its code.
modelfile::Property OldProperty(int64_t code, const char* name) {
  modelfile::Property p;
  // The stored type code of the property and the type code of its array are the same number, which
  // decides the array class: 43 float, 75 int, 40 byte, 41 short, 51 and 52 vectors.
  p.storedTypeCode = code;
  p.array.typeCode = code;
  p.array.propertyName = name;
  p.array.propertyType = "T";
  p.array.unitOfMeasure = "u";
  // Only the byte class, code 40, gets 255 as its null value; every other class gets -1.
  p.array.nullValue = code == 40 ? 255 : -1;
  // Three null components are given to every property; the two-vector array shows the first two
  // and the three-vector array all three.
  p.array.nullComponents = {-1, 2.5f, 3};
  return p;
}

// Before version 11 a group holds its own properties, in one time step named
// "Default Group"; with no block unit to take them they stay there.
TEST_F(TreeTest, AVersion10GroupShowsItsDefaultGroupWithAPropertyOfEachArrayClass) {
  TempDir dir;
  modelfile::Model m;
  // Version 10 puts the properties into the group itself rather than into block units.
  m.version = 10;
  m.name = "Old";
  m.trailer.codeVersion = "37.0";
  // One unit with id 10 and no block units, so the group's properties have nowhere else to go.
  m.units = {{10, "Upper", 0, 0, 0, 0, 0, {}}};
  modelfile::PropertyGroup group;
  group.id = 100;
  group.name = "Legacy";
  modelfile::Property poro = OldProperty(43, "poro");
  poro.array.inlineValues = {0.25, 0.5};
  // One property of each array class, in the order the legacy list keeps them, so indexes 4 and 5
  // below are flow and stress.
  group.properties = {poro,
                      OldProperty(75, "zone"),
                      OldProperty(40, "facies"),
                      OldProperty(41, "code"),
                      OldProperty(51, "flow"),
                      OldProperty(52, "stress")};
  m.units[0].propertyGroups = {group};
  const std::string path = dir.File("old.bin");
  ASSERT_TRUE(modelfile::WriteModelFile(m, path));

  QuorvaneFrame* frame = Open(path);
  QuorvaneTree* tree = frame->GetTree();
  ASSERT_NE(tree->GetModel(), nullptr);
  // The part of the tree before the properties; start.size() is then the index of the first
  // property node in the full list.
  const Lines start = {"Context", "Model (Old) +", "  CoordinateSystem", "    CoordinateSystemAxis",
                       "    CoordinateSystemAxis", "    CoordinateSystemAxis", "  Unit (Upper)", "    PropertyGroup (Legacy)",
                       "      TimeStepGroup (Default Group)"};
  Lines expected = start;
  for (const char* line : {"        Property (poro)", "          ArrayFloat", "        Property (zone)", "          ArrayInt",
                           "        Property (facies)", "          ArrayByte", "        Property (code)",
                           "          ArrayShort", "        Property (flow)", "          Array2dVector",
                           "        Property (stress)", "          Array3dVector", "  DocumentList"})
    expected.push_back(line);
  EXPECT_EQ(Nodes(tree), expected);

  const Lines step = {"Model (Old)", "Unit (Upper)", "PropertyGroup (Legacy)", "TimeStepGroup (Default Group)"};
  // A path under the default time step: the step path with the given texts added at its end.
  auto under = [&](std::initializer_list<std::string> rest) {
    Lines path = step;
    path.insert(path.end(), rest);
    return path;
  };
  PropertyListCtrl* list = frame->GetPropertyList();
  struct Case {
    Lines path;
    Lines rows;
  };
  const Case cases[] = {
      {{"Model (Old)", "Unit (Upper)", "PropertyGroup (Legacy)"},
       {"GroupName=Legacy", "(ParentUnit->UnitName)=Upper", "(ParentBlockUnit)=0"}},
      {step, {"TimeStepName=Default Group"}},
      {under({"Property (poro)"}), {"(ParentBlockUnit)=0", "TriangulatedSurface=false"}},
      {under({"Property (poro)", "ArrayFloat"}),
       {"PropertyName=poro", "PropertyType=T", "UnitOfMeasure=u", "CellCentered=false", "NullValue=-1",
        "ValueLength=2", "Value=<float array>", "MinValue=0", "MaxValue=0"}},
      {under({"Property (flow)", "Array2dVector"}),
       {"PropertyName=flow", "PropertyType=T", "UnitOfMeasure=u", "CellCentered=false", "NullValue=-1,2.5",
        "ValueLength=0", "MinValue=0,0", "MaxValue=0,0"}},
      {under({"Property (stress)", "Array3dVector"}),
       {"PropertyName=stress", "PropertyType=T", "UnitOfMeasure=u", "CellCentered=false", "NullValue=-1,2.5,3",
        "ValueLength=0", "MinValue=0,0,0", "MaxValue=0,0,0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.path));
    wxLogStatus("%s", "left over");
    EXPECT_EQ(Select(frame, c.path), c.rows);
    EXPECT_EQ(StatusOf(frame), "");
  }
  Select(frame, under({"Property (poro)", "ArrayFloat"}));
  EXPECT_EQ(OpenRow(list, "Value"), (Lines{"0=0.25", "1=0.5"}));

  // The bounds of a vector array, one component after the other.
  RescuePropertyGroup* legacy = tree->GetModel()->Units->At(0)->PropertyGroups->At(0);
  auto* flow = static_cast<RescueArray2dVector*>(legacy->LegacyProperties->At(4)->ValueArray);
  auto* stress = static_cast<RescueArray3dVector*>(legacy->LegacyProperties->At(5)->ValueArray);
  // The bounds are changed in memory only, and the rows of the next selection read these new
  // values.
  flow->MinValue = {-1.5f, 2};
  flow->MaxValue = {4, 8.25f};
  stress->MinValue = {0.5f, -2, 3};
  stress->MaxValue = {1, 2, 1e6f};
  const Lines flowRows = Select(frame, under({"Property (flow)", "Array2dVector"}));
  // MinValue and MaxValue are the last two rows, so only those two are compared.
  EXPECT_EQ(Lines(flowRows.end() - 2, flowRows.end()), (Lines{"MinValue=-1.5,2", "MaxValue=4,8.25"}));
  const Lines stressRows = Select(frame, under({"Property (stress)", "Array3dVector"}));
  // 1e6f printed with %g is "1e+06", since six digits cannot show it in fixed form.
  EXPECT_EQ(Lines(stressRows.end() - 2, stressRows.end()), (Lines{"MinValue=0.5,-2,3", "MaxValue=1,2,1e+06"}));

  // Only a flag of exactly 1 says the values lie on a triangulated surface.
  RescueProperty* zone = legacy->LegacyProperties->At(1);
  for (int16_t flag : {1, 2}) {
    zone->TriangulatedSurface = flag;
    // Selecting the root in between makes the next Select a change of selection, so the rows are
    // built again with the new flag.
    tree->SelectItem(tree->GetRootItem());
    EXPECT_EQ(Select(frame, under({"Property (zone)"})),
              (Lines{"(ParentBlockUnit)=0", std::string("TriangulatedSurface=") + (flag == 1 ? "true" : "false")}));
  }

  // A property without an array says so and has no child.
  RescueProperty* first = legacy->LegacyProperties->At(0);
  // The selection is moved to zone before poro loses its array, so the list is not showing the
  // array that is deleted.
  Select(frame, under({"Property (zone)"}));
  delete first->ValueArray;
  first->ValueArray = nullptr;
  // The rebuild makes the nodes again from the objects, now with poro lacking an array.
  tree->RebuildTree();
  const Lines rebuilt = Nodes(tree);
  ASSERT_GT(rebuilt.size(), start.size() + 1);
  // The node that had been "Property (poro)" becomes "Property (no data)" and loses its array
  // child, so zone directly follows it.
  EXPECT_EQ(rebuilt[start.size()], "        Property (no data)");
  EXPECT_EQ(rebuilt[start.size() + 1], "        Property (zone)");
  EXPECT_EQ(Select(frame, under({"Property (no data)"})), (Lines{"(ParentBlockUnit)=0", "TriangulatedSurface=false"}));

  // An array whose name is empty or absent leaves the label alone.
  RescueArray* zoneArray = legacy->LegacyProperties->At(1)->ValueArray;
  // An empty name and, further down, no name at all both leave the label as plain "Property".
  zoneArray->PropertyName->Assign("");
  tree->RebuildTree();
  EXPECT_EQ(Nodes(tree)[start.size() + 1], "        Property");
  delete zoneArray->PropertyName;
  zoneArray->PropertyName = nullptr;
  tree->RebuildTree();
  EXPECT_EQ(Nodes(tree)[start.size() + 1], "        Property");
}

TEST_F(TreeTest, WithDelayedPropertiesTheArraysShowNoValues) {
  for (const std::string& path : {Example(), ExampleText()}) {
    // Geometry delayed and property values delayed, so arrays are opened without their values.
    QuorvaneFrame* frame = Open(path, true, true);
    const std::string model = path == Example() ? "Model (Example)" : "Model (Example Text)";
    EXPECT_EQ(Select(frame, {model, "Wellbore (Well 1)", "WellboreSampling", "WellboreProperty (Porosity)",
                             "ArrayFloat"}),
              (Lines{"PropertyName=Porosity", "PropertyType=Porosity", "UnitOfMeasure=frac", "CellCentered=false",
                     "NullValue=-999", "ValueLength=0", "Value=<float array>", "MinValue=0", "MaxValue=0"}));
    PropertyListCtrl* list = frame->GetPropertyList();
    // With no values loaded the value row has no button to expand.
    EXPECT_FALSE(list->HasButton(LineOf(list, "Value")));
    // The trajectory is read when it is shown, whatever the options.
    EXPECT_EQ(Select(frame, {model, "Wellbore (Well 1)", "QuadrupletArray"})[1], "RescueGetXValueLength=4");
    DestroyAllTopLevelWindows();
  }
}

// A row of ten million values opens at once and shows its first and last item.
TEST_F(TreeTest, AWellborePropertyOfTenMillionValuesOpensItsValueRow) {
  constexpr int64_t kCount = 10000000;
  TempDir dir;
  modelfile::Model m;
  m.name = "Large";
  m.trailer.codeVersion = "37.0";
  modelfile::Wellbore well;
  well.id = 10;
  well.name = "Long Well";
  well.grid.id = 11;
  well.trajectory.id = 12;
  modelfile::WellboreSampling sampling;
  sampling.grid.id = 13;
  // One axis whose count is ten million, which sets the length of the sampling's property.
  sampling.grid.axes = {{0, 0, kCount, 0, 0, {}}};
  modelfile::WellboreProperty property;
  property.id = 14;
  property.array.propertyName = "Gamma";
  property.array.id = 15;
  sampling.properties = {property};
  well.samplings = {sampling};
  m.wellbores = {well};
  const std::string path = dir.File("large.bin");
  ASSERT_TRUE(modelfile::WriteModelFile(m, path));
  modelfile::PropertyFile values;
  values.values.resize(kCount);
  // Each value equals its index, so the first item is 0 and the last 9999999.
  for (int64_t i = 0; i < kCount; ++i) values.values[i] = static_cast<double>(i);
  // The values go into a separate file named after the model path with the array's id, 15, as its
  // extension.
  ASSERT_TRUE(modelfile::WriteBytes(modelfile::WritePropertyFile(m, values), path + ".15"));

  QuorvaneFrame* frame = Open(path);
  ASSERT_NE(frame->GetTree()->GetModel(), nullptr);
  const Lines rows =
      Select(frame, {"Model (Large)", "Wellbore (Long Well)", "WellboreSampling", "WellboreProperty (Gamma)", "ArrayFloat"});
  ASSERT_GE(rows.size(), 7u);
  EXPECT_EQ(rows[5], "ValueLength=10000000");
  PropertyListCtrl* list = frame->GetPropertyList();
  const size_t line = LineOf(list, "Value");
  ASSERT_TRUE(list->HasButton(line));
  list->Expand(line);
  // Expanding adds one line per value, so the list holds the rows plus ten million lines.
  ASSERT_EQ(list->GetLineCount(), rows.size() + kCount);
  EXPECT_EQ(list->GetLineText(line + 1, 0), "0");
  EXPECT_EQ(Utf8(list->GetLineText(line + 1, 1)), G(0));
  // The last item sits kCount lines below the value row; the number shown is its index, 9999999.
  EXPECT_EQ(list->GetLineText(line + kCount, 0), "9999999");
  EXPECT_EQ(Utf8(list->GetLineText(line + kCount, 1)), G(static_cast<float>(kCount - 1)));
  // The row that followed the value row before the expansion now follows its last item.
  EXPECT_EQ(list->GetLineText(line + kCount + 1, 0), "MinValue");
}

// Names and paths are 8-bit texts: Latin-1 bytes show as their letters and a
// "%" is shown, never read as a format.
TEST_F(TreeTest, NamesShowAsLatin1AndPercentSignsStayText) {
  TempDir dir;
  // The directory name holds a "%s", so the title and the paths are checked not to be taken as
  // formats.
  dir.MakeDir("100%s models");
  const std::string path = dir.File("100%s models/m.bin");
  modelfile::Model m;
  // \xE8 is a Latin-1 byte; the tree shows it as the letter, which in UTF-8 is \xC3\xA8.
  m.name = "Mod\xE8le 100%s";
  m.coordinateSystem.name = "%d%n";
  // Orientation 8 shows as "Unknown" and the vertex's orientation 7 shows as "RDB" in the rows
  // checked below.
  m.coordinateSystem.orientation = 8;
  // Only the first axis is given a name and a unit; the other two stay unnamed and their nodes
  // show no parentheses.
  m.coordinateSystem.axes[0] = {2, "\xD8st", "%", {}};
  modelfile::Vertex origin;
  origin.name = "Nested";
  modelfile::CoordinateSystem own;
  own.name = "Own";
  own.orientation = 7;
  origin.coordinateSystem.push_back(own);
  // The origin vertex carries its own coordinate system, which appears as a child of the vertex
  // node.
  m.coordinateSystem.originVertex.push_back(origin);
  m.units = {{10, "Gr\xE5 %s", 0, 0, 0, 0, 0, {}}};
  ASSERT_TRUE(modelfile::WriteModelFile(m, path));

  QuorvaneFrame* frame = Open(path);
  ASSERT_NE(frame->GetTree()->GetModel(), nullptr);
  EXPECT_EQ(frame->GetTitle(), wxString::FromUTF8(("Quorvane - " + path).c_str()));
  // Axes without a name show no parentheses; the vertex shows its own system.
  EXPECT_EQ(Nodes(frame->GetTree()), (Lines{"Context",
                                            "Model (Mod\xC3\xA8le 100%s) +",
                                            "  CoordinateSystem (%d%n)",
                                            "    Vertex (Nested)",
                                            "      CoordinateSystem (Own)",
                                            "        CoordinateSystemAxis",
                                            "        CoordinateSystemAxis",
                                            "        CoordinateSystemAxis",
                                            "    CoordinateSystemAxis (\xC3\x98st)",
                                            "    CoordinateSystemAxis",
                                            "    CoordinateSystemAxis",
                                            "  Unit (Gr\xC3\xA5 %s)",
                                            "  DocumentList"}));
  // Without a creator record or an orientation pair the texts are "(null)".
  EXPECT_EQ(Rows(frame->GetPropertyList()),
            (Lines{"ModelName=Mod\xC3\xA8le 100%s", "VendorName=(null)", "VendorVersion=(null)", "ModelDate=(null)",
                   "UserName=(null)", "Rotation=0", "IJKPreference=(null)"}));
  const std::string model = "Model (Mod\xC3\xA8le 100%s)";
  // The second row of a coordinate system is its orientation.
  EXPECT_EQ(Select(frame, {model, "CoordinateSystem (%d%n)"})[1], "Orientation=Unknown");
  EXPECT_EQ(Select(frame, {model, "CoordinateSystem (%d%n)", "Vertex (Nested)", "CoordinateSystem (Own)"})[1],
            "Orientation=RDB");
  EXPECT_EQ(Select(frame, {model, "CoordinateSystem (%d%n)", "CoordinateSystemAxis (\xC3\x98st)"}),
            (Lines{"Name=\xC3\x98st", "UnitOfMeasure=%"}));
  EXPECT_EQ(Select(frame, {model, "Unit (Gr\xC3\xA5 %s)"}), (Lines{"UnitName=Gr\xC3\xA5 %s", "PropertyGroupCount=0"}));
}

TEST_F(TreeTest, FailedOpenLogsThePathAndLeavesAnEmptyUsableFrame) {
  LogCapture log;
  QuorvaneFrame* frame = Open("/nonexistent/100%s.bin");
  QuorvaneTree* tree = frame->GetTree();
  EXPECT_EQ(log.Errors(), std::vector<wxString>{"Unable to open RESCUE model /nonexistent/100%s.bin"});
  // After a failed open the tree keeps no file name, context or model, which is why a Reload tries
  // an empty path.
  EXPECT_EQ(tree->GetFile(), "");
  EXPECT_EQ(tree->GetContext(), nullptr);
  EXPECT_EQ(tree->GetModel(), nullptr);
  EXPECT_TRUE(Nodes(tree).empty());
  EXPECT_TRUE(Rows(frame->GetPropertyList()).empty());
  EXPECT_FALSE(AnyProgressDialog());
  // The frame is still enabled, so no modal state is left over from the failed open.
  EXPECT_TRUE(frame->IsEnabled());

  // Reload tries the emptied path and fails the same way; the options still answer.
  tree->Reload();
  ASSERT_EQ(log.Errors().size(), 2u);
  EXPECT_EQ(log.Errors()[1], "Unable to open RESCUE model ");
  // The option still takes effect on a frame with no model.
  tree->SetAddVertexCoordinates(true);
  EXPECT_TRUE(tree->GetAddVertexCoordinates());
  EXPECT_EQ(Frames().size(), 1u);
}

TEST_F(TreeTest, ModelWhoseReadingThrowsIsReportedAndTheFrameStaysUsable) {
  TempDir dir;
  const std::string path = dir.File("blocks.bin");
  modelfile::Model m;
  m.name = "Has Blocks";
  m.counts.blocks = 1;  // a kind the library refuses to read
  ASSERT_TRUE(modelfile::WriteModelFile(m, path));

  // What the library throws for it.
  wxString thrown;
  {
    RescueContext context;
    try {
      delete RescueOpenModel(&context, path.c_str());
    } catch (const char* message) {
      thrown = message;
    }
  }
  ASSERT_FALSE(thrown.empty());

  LogCapture log;
  QuorvaneFrame* frame = Open(path);
  // Two errors are logged in order: the message that names the path, then the library's own text.
  EXPECT_EQ(log.Errors(), (std::vector<wxString>{"Unable to open RESCUE model " + wxString(path), thrown}));
  EXPECT_EQ(frame->GetTree()->GetModel(), nullptr);
  EXPECT_EQ(frame->GetTree()->GetContext(), nullptr);
  EXPECT_TRUE(Nodes(frame->GetTree()).empty());
  EXPECT_FALSE(AnyProgressDialog());
  EXPECT_TRUE(frame->IsEnabled());

  // The window still opens models.
  QuorvaneFrame* other = frame->OpenInNewFrame(Example());
  Pump();
  EXPECT_NE(other->GetTree()->GetModel(), nullptr);
  EXPECT_EQ(Frames().size(), 2u);
}

// The box names the file first and gives the library's text under it.
TEST_F(TreeTest, FailedOpenBoxNamesTheFileFirstAndTheLibraryTextUnderIt) {
  TempDir dir;
  const std::string cut = dir.File("cut 100%s.bin");
  const Bytes example = ReadFileBytes(Example());
  // The first half of the example's bytes makes a file the library starts to read and then throws
  // on.
  dir.Write("cut 100%s.bin", Bytes(example.begin(), example.begin() + example.size() / 2));
  const wxString thrown = ThrownWhileOpening(cut);
  ASSERT_FALSE(thrown.empty());
  struct Case {
    std::string path;
    wxString details;
  };
  // A missing file gives no library text, so the box has no extended part; the cut file gives the
  // thrown text.
  const Case cases[] = {{dir.File("missing.bin"), ""}, {cut, thrown}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FlushLog();
    ModalAnswer answer(wxID_OK);
    QuorvaneFrame* frame = Open(c.path);
    // The box comes only once the log is flushed, so each round of pumping flushes first and then
    // looks for it.
    ASSERT_TRUE(PumpUntil([&] { return FlushLog(), !answer.shown.empty(); }));
    // One more pump lets the box's dialog end before it is checked.
    Pump();
    ASSERT_EQ(answer.shown.size(), 1u);
    const ModalAnswer::Shown& box = answer.shown[0];
    EXPECT_EQ(box.kind, "message");
    EXPECT_EQ(box.message, "Unable to open RESCUE model " + wxString::FromUTF8(c.path.c_str()));
    EXPECT_EQ(box.extended, c.details);
    // Only the icon, OK and Cancel bits are compared: an error icon and an OK button, without
    // Cancel.
    EXPECT_EQ(box.style & (wxICON_MASK | wxOK | wxCANCEL), wxICON_ERROR | wxOK);
    EXPECT_EQ(box.parent, frame);
    DestroyAllTopLevelWindows();
  }
}

TEST_F(TreeTest, ReloadErrorBoxOpensOverTheFrameThatReloaded) {
  TempDir dir;
  const std::string path = dir.File("copy.bin");
  const Bytes example = ReadFileBytes(Example());
  dir.Write("copy.bin", example);
  QuorvaneFrame* first = Open(Example());
  QuorvaneFrame* second = Open(path);
  ASSERT_NE(second->GetTree()->GetModel(), nullptr);
  // Left to the toolkit, a box without a parent goes over the application's top window.
  ASSERT_EQ(wxTheApp->GetTopWindow(), first);

  // The copy is cut after the second frame opened it, so only the reload meets the damaged file.
  dir.Write("copy.bin", Bytes(example.begin(), example.begin() + example.size() / 2));
  const wxString thrown = ThrownWhileOpening(path);
  ASSERT_FALSE(thrown.empty());
  FlushLog();
  ModalAnswer answer(wxID_OK);
  // The reload runs through the menu command, as a user would start it.
  SendMenu(second, ID_RELOAD);
  ASSERT_TRUE(PumpUntil([&] { return FlushLog(), !answer.shown.empty(); }));
  Pump();
  ASSERT_EQ(answer.shown.size(), 1u);
  EXPECT_EQ(answer.shown[0].parent, second);
  EXPECT_EQ(answer.shown[0].message, "Unable to open RESCUE model " + wxString(path));
  EXPECT_EQ(answer.shown[0].extended, thrown);
  // The first frame's model is left as it was by the other frame's failed reload.
  EXPECT_NE(first->GetTree()->GetModel(), nullptr);
}

TEST_F(TreeTest, OpeningOverAnOpenModelDeletesItAndItsNodesFirst) {
  QuorvaneFrame* frame = Open(Example());
  QuorvaneTree* tree = frame->GetTree();
  Select(frame, {"Model (Example)", "Unit (Upper Sand)"});
  struct Case {
    std::string path;
    std::string name;  // of the model, empty when the open fails
  };
  // The last case fails, and the loop stops there since there is no model left to open over.
  const Case cases[] = {{ExampleText(), "Example Text"}, {Example(), "Example"}, {"/nonexistent/model.bin", ""}};
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The old context and model are taken before the open so that afterwards their memory can be
    // checked.
    const RescueContext* oldContext = tree->GetContext();
    const RescueModel* oldModel = tree->GetModel();
    ASSERT_NE(oldModel, nullptr);
    {
      // The watcher lives only around this open, so only its progress dialog's events count.
      WhileLoading loading(frame);
      tree->OpenModel(c.path);
      // Nothing that points into the old model outlives it.
      EXPECT_TRUE(loading.seen);
      // No node or row was left while the library read the new model, so nothing pointed into the
      // old one during the load.
      EXPECT_EQ(loading.nodes, 0u);
      EXPECT_EQ(loading.rows, 0u);
    }
    EXPECT_TRUE(Deleted(oldModel));
    EXPECT_TRUE(Deleted(oldContext));
    EXPECT_EQ(tree->GetModel() != nullptr, !c.name.empty());
    // Every node points into what is open now.
    for (const wxTreeItemId& item : AllItems(tree)) {
      const QuorvaneTreeItemData* data = dynamic_cast<QuorvaneTreeItemData*>(tree->GetItemData(item));
      ASSERT_NE(data, nullptr);
      // Only nodes that carry a context are compared; nodes without one skip the check.
      if (data->context != nullptr) {
        EXPECT_EQ(data->context, tree->GetContext());
      }
    }
    if (c.name.empty()) {
      EXPECT_EQ(tree->GetContext(), nullptr);
      EXPECT_TRUE(Nodes(tree).empty());
      EXPECT_TRUE(Rows(frame->GetPropertyList()).empty());
      // The failed open leaves no model, so there is nothing to open over in another round.
      break;
    }
    EXPECT_EQ(Nodes(tree).size(), ExampleNodes().size());
    EXPECT_EQ(Rows(frame->GetPropertyList())[0], "ModelName=" + c.name);
    // Each reopened model shows the same unit rows, so the selection works on the new objects.
    EXPECT_EQ(Select(frame, {"Model (" + c.name + ")", "Unit (Lower Sand)"}),
              (Lines{"UnitName=Lower Sand", "PropertyGroupCount=1"}));
  }
  EXPECT_EQ(log.Errors(), std::vector<wxString>{"Unable to open RESCUE model /nonexistent/model.bin"});
}

TEST_F(TreeTest, MessageThrownWhileTheTreeIsBuiltKeepsTheNodesMade) {
  TempDir dir;
  const std::string path = dir.File("documents.txt");
  modelfile::Model m;
  m.form = modelfile::Form::Text;
  m.name = "Documents";
  m.units = {{10, "Only Unit", 0, 0, 0, 0, 0, {}}};
  // The documents item names id 900, so the library looks for its documents in the file with that
  // extension.
  m.items = {{"documents", {modelfile::ItemValue::Int64(900)}}};
  ASSERT_TRUE(modelfile::WriteModelFile(m, path));
  // A document file whose count names a document that is not there.
  dir.Write("documents.txt.900", std::string("Rescue Document File Version 1\n1\n1\n"));

  LogCapture log;
  QuorvaneFrame* frame = Open(path);
  QuorvaneTree* tree = frame->GetTree();
  ASSERT_NE(tree->GetModel(), nullptr);
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_FALSE(log.Errors()[0].empty());
  // The tree stops after the unit: the nodes made before the throw stay, and no DocumentList node
  // is added.
  EXPECT_EQ(Nodes(tree), (Lines{"Context", "Model (Documents)", "  CoordinateSystem", "    CoordinateSystemAxis",
                                "    CoordinateSystemAxis", "    CoordinateSystemAxis", "  Unit (Only Unit)"}));
  EXPECT_EQ(Rows(frame->GetPropertyList())[0], "ModelName=Documents");
  EXPECT_FALSE(AnyProgressDialog());

  // The nodes made still show their objects, and Reload goes the same way.
  EXPECT_EQ(Select(frame, {"Model (Documents)", "Unit (Only Unit)"}),
            (Lines{"UnitName=Only Unit", "PropertyGroupCount=0"}));
  // Reload meets the same document file and logs a second error, ending with the same seven nodes.
  tree->Reload();
  EXPECT_EQ(log.Errors().size(), 2u);
  EXPECT_EQ(Nodes(tree).size(), 7u);
}

TEST_F(TreeTest, ReloadRebuildsTheTreeWithFreshObjects) {
  QuorvaneFrame* frame = Open(Example());
  QuorvaneTree* tree = frame->GetTree();
  const Lines before = Nodes(tree);
  Select(frame, {"Model (Example)", "CoordinateSystem (ED50 UTM 31N)", "Vertex (Origin)"});
  // The coordinate system is expanded and the vertex selected, so the reload can be seen to clear
  // both.
  tree->Expand(FindNode(tree, {"Model (Example)", "CoordinateSystem (ED50 UTM 31N)"}));

  // Reload builds the tree again from the file; the selected and expanded nodes it had are not
  // kept.
  tree->Reload();
  // From scratch: expansion and selection are gone, the model node is open again.
  EXPECT_EQ(Nodes(tree), before);
  EXPECT_TRUE(NothingSelected(tree));
  EXPECT_EQ(Rows(frame->GetPropertyList()), kExampleModelRows);
  EXPECT_EQ(tree->GetFile(), wxString(Example()));
  EXPECT_FALSE(AnyProgressDialog());
  EXPECT_EQ(tree->GetContext()->ProgressReporter, nullptr);
  // Every node carries a live object of the new model.
  for (const wxTreeItemId& item : AllItems(tree)) tree->ShowItem(item);
  EXPECT_EQ(Select(frame, {"Model (Example)", "Unit (Upper Sand)"}),
            (Lines{"UnitName=Upper Sand", "PropertyGroupCount=1"}));
}

TEST_F(TreeTest, ViewOptionsShowTheSelectionAgain) {
  QuorvaneFrame* frame = Open(Example());
  QuorvaneTree* tree = frame->GetTree();
  ASSERT_TRUE(NothingSelected(tree));

  // With nothing selected only the status line is cleared.
  wxLogStatus("%s", "before");
  // With nothing selected the option only clears the status line; the model rows stay in the list.
  tree->SetAddVertexCoordinates(true);
  EXPECT_EQ(StatusOf(frame), "");
  EXPECT_EQ(Rows(frame->GetPropertyList()), kExampleModelRows);

  const Lines vertex = {"Model (Example)", "CoordinateSystem (ED50 UTM 31N)", "Vertex (Origin)"};
  const Lines vertexRows = Select(frame, vertex);
  // The rows of the kinds shown so far do not depend on the options.
  frame->GetPropertyList()->SetProperties(PropertySet());
  tree->SetFirstLastOnly(false);
  EXPECT_EQ(Rows(frame->GetPropertyList()), vertexRows);
  frame->GetPropertyList()->SetProperties(PropertySet());
  tree->SetAddVertexCoordinates(false);
  EXPECT_EQ(Rows(frame->GetPropertyList()), vertexRows);

  // A node without a view says so again.
  RescueContext context;
  // A block has no view, so selecting it writes the "No properties" message.
  FakeObject block(&context, R_BLOCK);
  tree->SelectItem(tree->AppendObjectItem(FindNode(tree, {"Model (Example)"}), "Block", "B", &block));
  EXPECT_EQ(StatusOf(frame), "No properties for Block");
  // The status is set to another text first, so finding the message again shows the option
  // re-showed the block.
  wxLogStatus("%s", "before");
  tree->SetFirstLastOnly(true);
  EXPECT_EQ(StatusOf(frame), "No properties for Block");
  // The block node points at objects on this stack frame, so the items go before those objects do.
  tree->DeleteAllItems();
}

TEST_F(TreeTest, SelectionDispatchesEveryTypeCode) {
  QuorvaneFrame* frame = Open(Example());
  QuorvaneTree* tree = frame->GetTree();
  const wxTreeItemId model = FindNode(tree, {"Model (Example)"});
  RescueContext context;

  // Every valid code shows nothing on a plain object: the codes without a
  // view, those whose views come later, and those whose class it is not.
  struct Case {
    int code;
    std::string label;
    std::string status;
  };
  std::vector<Case> cases;
  // Codes 1 to 84 are the valid range; each is expected to give the "No properties" message for
  // its label.
  for (int code = 1; code <= 84; ++code) cases.push_back({code, "Kind" + std::to_string(code), ""});
  for (Case& c : cases) c.status = "No properties for " + c.label;
  // Codes at or below zero are refused as at or below R_TOMBSTONE, and codes from 85 up as at or
  // above R_LAST_OBJECT_TYPE.
  cases.push_back({0, "Zero", "RescueObject is invalid (isA <= R_TOMBSTONE)"});
  cases.push_back({-3, "Negative", "RescueObject is invalid (isA <= R_TOMBSTONE)"});
  cases.push_back({85, "Last", "RescueObject is invalid (isA >= R_LAST_OBJECT_TYPE)"});
  cases.push_back({1000, "Far", "RescueObject is invalid (isA >= R_LAST_OBJECT_TYPE)"});
  // A label with "%s" must come out as text in the status message, not be used as a format.
  cases.push_back({7, "100%s", "No properties for 100%s"});

  // The objects are kept until the end, since every appended node keeps a pointer to its object.
  std::vector<std::unique_ptr<FakeObject>> objects;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    objects.push_back(std::make_unique<FakeObject>(&context, c.code));
    const wxTreeItemId node = tree->AppendObjectItem(model, c.label, "", objects.back().get());
    // The list is emptied and the model shown again before each case, so the empty rows after the
    // selection come from that case alone.
    frame->GetPropertyList()->SetProperties(PropertySet());
    tree->ShowModel(tree->GetModel());
    tree->SelectItem(node);
    EXPECT_EQ(StatusOf(frame), wxString::FromUTF8(c.status.c_str()));
    EXPECT_TRUE(Rows(frame->GetPropertyList()).empty());
  }

  // A node that carries nothing.
  const wxTreeItemId empty = tree->AppendItem(model, "Missing", -1, -1, 
                                             new QuorvaneTreeItemData("Missing", "", static_cast<RescueObject*>(nullptr)));
  tree->SelectItem(empty);
  EXPECT_EQ(StatusOf(frame), "No object found for this Missing");
  EXPECT_TRUE(Rows(frame->GetPropertyList()).empty());
  tree->DeleteAllItems();
}

// The texts of a node's children, made by expanding it.
Lines ExpandedChildren(wxTreeCtrl* tree, const wxTreeItemId& node) {
  // The expansion makes the children that a node creates only when it is expanded, before they are
  // read.
  tree->Expand(node);
  Lines texts;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree->GetFirstChild(node, cookie); child.IsOk(); child = tree->GetNextChild(node, cookie))
    texts.push_back(Utf8(tree->GetItemText(child)));
  return texts;
}

wxTreeItemId NthChild(wxTreeCtrl* tree, const wxTreeItemId& node, size_t n) {
  wxTreeItemIdValue cookie;
  wxTreeItemId child = tree->GetFirstChild(node, cookie);
  // The n-th child by position from 0; with fewer children the invalid id is returned.
  for (size_t i = 0; i < n && child.IsOk(); ++i) child = tree->GetNextChild(node, cookie);
  return child;
}

TEST_F(TreeTest, WireframeNodesListTheirElementsByTheStoredCountsWhenExpanded) {
  // With g the model wireframe file is read during the open; the wireframes
  // themselves stay unloaded, so no element is in memory.
  QuorvaneFrame* frame = Open(Example(), false);
  QuorvaneTree* tree = frame->GetTree();
  // 57 is the example's 55 nodes and its two Wireframe nodes, which hold no children before they
  // are expanded.
  EXPECT_EQ(Nodes(tree).size(), 57u);  // the example's nodes and its two Wireframe nodes, no element nodes
  const wxTreeItemId first = FindNode(tree, {"Model (Example)", "Wireframe"});
  ASSERT_TRUE(first.IsOk());
  EXPECT_TRUE(tree->ItemHasChildren(first));
  // The node has a button but no children yet; they are made when it is expanded.
  EXPECT_EQ(tree->GetChildrenCount(first, false), 0u);
  EXPECT_EQ(Select(frame, {"Model (Example)", "Wireframe"}), Lines{});
  EXPECT_EQ(ExpandedChildren(tree, first),
            (Lines{"PolyLine", "PolyLine", "TrimVertex", "TrimVertex", "EdgeSet", "TrimLoop"}));
  tree->SelectItem(NthChild(tree, first, 4));
  // The element nodes of an unloaded wireframe carry no object, so selecting one says there is
  // none.
  EXPECT_EQ(StatusOf(frame), "No object found for this EdgeSet");
  EXPECT_TRUE(Rows(frame->GetPropertyList()).empty());
  tree->SelectItem(NthChild(tree, first, 0));
  EXPECT_EQ(StatusOf(frame), "No object found for this PolyLine");
  // Expanding again makes no more nodes.
  tree->Collapse(first);
  EXPECT_EQ(ExpandedChildren(tree, first).size(), 6u);
  const wxTreeItemId second = tree->GetNextSibling(first);
  // The second wireframe stores a single PolyLine.
  EXPECT_EQ(ExpandedChildren(tree, second), Lines{"PolyLine"});
}

TEST_F(TreeTest, ElementsOfALoadedWireframeShowTheirRows) {
  const std::pair<std::string, std::string> models[] = {{Example(), "Model (Example)"},
                                                        {ExampleText(), "Model (Example Text)"}};
  for (const auto& [path, modelNode] : models) {
    SCOPED_TRACE(path);
    QuorvaneFrame* frame = Open(path, false);
    QuorvaneTree* tree = frame->GetTree();
    RescueModel* model = tree->GetModel();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->Wireframes->Count, 2);
    // Only the first wireframe is loaded, so its element nodes carry objects and show rows.
    ASSERT_EQ(model->Wireframes->At(0)->Load(), 1);
    const wxTreeItemId node = FindNode(tree, {modelNode, "Wireframe"});
    ASSERT_TRUE(node.IsOk());
    EXPECT_EQ(ExpandedChildren(tree, node),
              (Lines{"PolyLine", "PolyLine", "TrimVertex", "TrimVertex", "EdgeSet", "TrimLoop"}));
    struct Case {
      size_t child;
      Lines rows;
    };
    // Index 3, the second TrimVertex, is not checked; the first TrimVertex shows no rows.
    const Case cases[] = {{0, {"InnerNodeCount=2"}},
                          {1, {"InnerNodeCount=1"}},
                          {2, {}},
                          {4, {"CountOfBoundaryLoop=1", "CountOfInteriorLoop=0"}},
                          {5, {"LoopClass=Fault trace", "FaceHint=-1", "CountOfLoopEdge=1"}}};
    for (const Case& c : cases) {
      tree->SelectItem(NthChild(tree, node, c.child));
      EXPECT_EQ(Rows(frame->GetPropertyList()), c.rows) << c.child;
      EXPECT_EQ(StatusOf(frame), "") << c.child;
    }
    DestroyAllTopLevelWindows();
  }
}

TEST_F(TreeTest, ADamagedStoredCountMakesBoundedNodesAndANegativeOneNone) {
  WireframeModelFiles files(37, modelfile::Form::Binary);
  // One stored count is negative and one is 2 to the 40th; the tree must stay bounded in both.
  files.wireframeFile.wireframes = {{90, 0, 0, -4, int64_t(1) << 40, 0, 1, {}, {}}};
  TempDir dir;
  const std::string path = files.Write(dir);
  QuorvaneFrame* frame = Open(path, false);
  QuorvaneTree* tree = frame->GetTree();
  const wxTreeItemId node = FindNode(tree, {"Model (Sample field)", "Wireframe"});
  ASSERT_TRUE(node.IsOk());
  const Lines children = ExpandedChildren(tree, node);
  // The result is 100000 PolyLine nodes and one TrimLoop; the negative count gives no nodes at
  // all.
  ASSERT_EQ(children.size(), 100001u);
  EXPECT_EQ(children.front(), "PolyLine");
  EXPECT_EQ(children[99999], "PolyLine");
  EXPECT_EQ(children.back(), "TrimLoop");
}

TEST_F(TreeTest, NodeTextsJoinLabelAndSecondary) {
  QuorvaneFrame* frame = Open(Example());
  QuorvaneTree* tree = frame->GetTree();
  RescueContext context;
  FakeObject object(&context, R_BLOCK);
  const wxTreeItemId root = tree->GetRootItem();
  const wxTreeItemId named = tree->AppendObjectItem(root, "Block", "100%s", &object);
  const wxTreeItemId plain = tree->AppendObjectItem(root, "Block", "", &object);
  // A null name is treated as an empty secondary text, so the node shows only its label.
  const wxTreeItemId none = tree->AppendNamedObjectItem(root, "Block", nullptr, &object);
  EXPECT_EQ(tree->GetItemText(named), "Block (100%s)");
  EXPECT_EQ(tree->GetItemText(plain), "Block");
  EXPECT_EQ(tree->GetItemText(none), "Block");
  // The item data keeps the label, the secondary text and the object apart, whatever the joined
  // text shows.
  const QuorvaneTreeItemData* data = dynamic_cast<QuorvaneTreeItemData*>(tree->GetItemData(named));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->label, "Block");
  EXPECT_EQ(data->secondary, "100%s");
  EXPECT_EQ(data->object, &object);
  tree->DeleteAllItems();
}

TEST_F(TreeTest, StatusTextsOfEveryWindowGoToTheFirst) {
  QuorvaneFrame* first = Open(Example());
  QuorvaneFrame* second = first->OpenInNewFrame(ExampleText());
  Pump();
  ASSERT_EQ(Frames().size(), 2u);
  // Each window has its own model.
  EXPECT_NE(second->GetTree()->GetModel(), first->GetTree()->GetModel());
  EXPECT_EQ(Utf8(first->GetTree()->GetItemText(FindNode(first->GetTree(), {"Model (Example)"}))),
            "Model (Example)");
  EXPECT_TRUE(FindNode(second->GetTree(), {"Model (Example Text)"}).IsOk());

  RescueContext context;
  FakeObject object(&context, R_LOOKUP);
  QuorvaneTree* tree = second->GetTree();
  tree->SelectItem(tree->AppendObjectItem(tree->GetRootItem(), "Lookup", "", &object));
  // The status message written by the second frame's tree appears in the first frame's status bar,
  // and the second's stays empty.
  EXPECT_EQ(StatusOf(first), "No properties for Lookup");
  EXPECT_EQ(StatusOf(second), "");
  tree->DeleteAllItems();
}

// Records every Update the monitor makes.
class RecordingDialog : public wxProgressDialog {
 public:
  // App-modal and auto-hiding with a range of 100, as the monitor's counts run from 1 to 100.
  RecordingDialog() : wxProgressDialog("Loading", "Starting", 100, nullptr, wxPD_APP_MODAL | wxPD_AUTO_HIDE) {}
  // The flag lets the test see the dialog was deleted after the monitor has taken it.
  ~RecordingDialog() override { *deleted = true; }
  bool Update(int value, const wxString& message, bool* skip) override {
    values->push_back(value);
    messages->push_back(Utf8(message));
    // Each update is recorded first and then passed to the real dialog, so the dialog still
    // behaves as usual.
    return wxProgressDialog::Update(value, message, skip);
  }
  // The records are shared pointers so the test can keep reading them after the monitor deletes
  // the dialog.
  std::shared_ptr<std::vector<int>> values = std::make_shared<std::vector<int>>();
  std::shared_ptr<Lines> messages = std::make_shared<Lines>();
  std::shared_ptr<bool> deleted = std::make_shared<bool>(false);
};

TEST(ProgressMonitorTest, BarRunsToNinetyNineAndStartsAgainThenFinishes) {
  RecordingDialog* dialog = new RecordingDialog;
  const auto values = dialog->values;
  const auto messages = dialog->messages;
  const auto deleted = dialog->deleted;
  RescueContext context;
  ProgressMonitor monitor(dialog);
  monitor.Attach(&context);
  EXPECT_EQ(context.ProgressReporter, &monitor);

  // A Latin-1 message reaches the dialog as its letters, here \xE5 as \xC3\xA5, and "%s" stays
  // text.
  context.Report("Gr\xE5 %s");
  // A null message gives an empty text.
  context.Report(nullptr);
  // With the two reports above this makes 101: the 99th report shows 99, the 100th starts again at
  // 0, and the 101st shows 1.
  for (int i = 0; i < 99; ++i) context.Report("Units");
  ASSERT_EQ(values->size(), 101u);
  EXPECT_EQ((*messages)[0], "Gr\xC3\xA5 %s");
  EXPECT_EQ((*messages)[1], "");
  EXPECT_EQ((*values)[0], 1);
  EXPECT_EQ((*values)[98], 99);
  EXPECT_EQ((*values)[99], 0);
  EXPECT_EQ((*values)[100], 1);

  // Finish sets the bar to 100 with an empty text, deletes the dialog and takes the monitor off
  // the context.
  monitor.Finish();
  EXPECT_EQ(values->back(), 100);
  EXPECT_EQ(messages->back(), "");
  EXPECT_TRUE(*deleted);
  EXPECT_EQ(monitor.GetDialog(), nullptr);
  EXPECT_EQ(context.ProgressReporter, nullptr);
  // Nothing reaches the gone dialog.
  monitor.Report("late");
  // The count is 101 reports plus the one from Finish, so the late report recorded nothing.
  EXPECT_EQ(values->size(), 102u);
}

TEST(ProgressMonitorTest, MonitorThatGoesWithoutFinishingTakesItsDialogAndLeavesTheContext) {
  RecordingDialog* dialog = new RecordingDialog;
  const auto deleted = dialog->deleted;
  RescueContext context;
  {
    // The monitor takes the dialog when it is built and deletes it in its destructor when Finish
    // was never called.
    ProgressMonitor monitor(dialog);
    monitor.Attach(&context);
  }
  EXPECT_TRUE(*deleted);
  EXPECT_EQ(context.ProgressReporter, nullptr);
  // After the monitor is gone the context has no reporter, so this report goes nowhere.
  context.Report("after");
}

TEST_F(TreeTest, ProgressDialogReceivesTheLibraryTexts) {
  RecordingDialog* dialog = new RecordingDialog;
  const auto values = dialog->values;
  const auto messages = dialog->messages;
  RescueContext context;
  ProgressMonitor monitor(dialog);
  monitor.Attach(&context);
  // A real open with the monitor attached, so the recorded texts are the ones the library reports.
  std::unique_ptr<RescueModel> model(RescueOpenModel(&context, Example().c_str()));
  ASSERT_NE(model, nullptr);
  monitor.Finish();

  ASSERT_GE(messages->size(), 3u);
  EXPECT_EQ(messages->front(), "Coordinate System");
  for (const char* text : {"Upper Sand", "Histories", "Event Descriptions", "Relinking units", "Relinking histories"})
    EXPECT_NE(std::find(messages->begin(), messages->end(), text), messages->end()) << text;
  // The second-to-last text is the last one the library reports; the last record is Finish's empty
  // text.
  EXPECT_EQ((*messages)[messages->size() - 2], "Relinking global geometry property groups");
  // Each report advances the bar by one from 1, and the example reports fewer than 99 times, so
  // the count never starts again before Finish sets 100.
  for (size_t i = 0; i + 1 < values->size(); ++i) EXPECT_EQ((*values)[i], static_cast<int>(i + 1));
  EXPECT_EQ(values->back(), 100);
}

}  // namespace
