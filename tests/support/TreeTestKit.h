// Helpers for the model tree's GUI tests (tests/gui/test_tree_*.cpp): the
// TreeTest fixture, which opens a frame on the example model or a written
// fixture, and readers of the tree's nodes and of the property list's rows.
#ifndef QUORVANE_TREE_TEST_KIT_H
#define QUORVANE_TREE_TEST_KIT_H

#include <gtest/gtest.h>
#include <wx/progdlg.h>
#include <wx/statusbr.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "GuiTest.h"
#include "PropertyListCtrl.h"
#include "QuorvaneFrame.h"
#include "QuorvaneTree.h"
#include "RescueContext.h"
#include "RescueModel.h"
#include "RescueObject.h"
#include "TestFiles.h"

using Lines = std::vector<std::string>;

inline std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

// Node texts depth first, two spaces per level; an expanded node ends in " +".
inline void CollectNodes(wxTreeCtrl* tree, const wxTreeItemId& parent, int depth, Lines* lines) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId item = tree->GetFirstChild(parent, cookie); item.IsOk();
       item = tree->GetNextChild(parent, cookie)) {
    std::string line = std::string(2 * depth, ' ') + Utf8(tree->GetItemText(item));
    if (tree->IsExpanded(item)) line += " +";
    lines->push_back(line);
    CollectNodes(tree, item, depth + 1, lines);
  }
}

inline Lines Nodes(wxTreeCtrl* tree) {
  Lines lines;
  if (tree->GetRootItem().IsOk()) CollectNodes(tree, tree->GetRootItem(), 0, &lines);
  return lines;
}

inline void CollectItems(wxTreeCtrl* tree, const wxTreeItemId& parent, std::vector<wxTreeItemId>* items) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId item = tree->GetFirstChild(parent, cookie); item.IsOk();
       item = tree->GetNextChild(parent, cookie)) {
    items->push_back(item);
    CollectItems(tree, item, items);
  }
}

inline std::vector<wxTreeItemId> AllItems(wxTreeCtrl* tree) {
  std::vector<wxTreeItemId> items;
  if (tree->GetRootItem().IsOk()) CollectItems(tree, tree->GetRootItem(), &items);
  return items;
}

// The node reached through these texts from the hidden root; invalid when there is none.
inline wxTreeItemId FindNode(wxTreeCtrl* tree, const Lines& path) {
  wxTreeItemId node = tree->GetRootItem();
  for (const std::string& text : path) {
    wxTreeItemIdValue cookie;
    wxTreeItemId child = tree->GetFirstChild(node, cookie);
    while (child.IsOk() && Utf8(tree->GetItemText(child)) != text) child = tree->GetNextChild(node, cookie);
    if (!child.IsOk()) return child;
    node = child;
  }
  return node;
}

// The n-th child of the node with that text.
inline wxTreeItemId NthChild(wxTreeCtrl* tree, const wxTreeItemId& parent, const std::string& text, int n) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId item = tree->GetFirstChild(parent, cookie); item.IsOk(); item = tree->GetNextChild(parent, cookie))
    if (Utf8(tree->GetItemText(item)) == text && n-- == 0) return item;
  return wxTreeItemId();
}

// "name=value" per row of the list.
inline Lines Rows(PropertyListCtrl* list) {
  Lines rows;
  for (size_t line = 0; line < list->GetLineCount(); ++line)
    rows.push_back(Utf8(list->GetLineText(line, 0)) + "=" + Utf8(list->GetLineText(line, 1)));
  return rows;
}

// The line of the row with that name, or the line count when there is none.
inline size_t LineOf(PropertyListCtrl* list, const std::string& name) {
  size_t line = 0;
  while (line < list->GetLineCount() && Utf8(list->GetLineText(line, 0)) != name) ++line;
  return line;
}

// Opens the named row and answers its item lines as "number=text".
inline Lines OpenRow(PropertyListCtrl* list, const std::string& name) {
  const size_t line = LineOf(list, name);
  EXPECT_LT(line, list->GetLineCount()) << name;
  if (line >= list->GetLineCount() || !list->HasButton(line)) return {};
  const size_t before = list->GetLineCount();
  list->Expand(line);
  Lines items;
  for (size_t i = line + 1; i < line + 1 + (list->GetLineCount() - before); ++i)
    items.push_back(Utf8(list->GetLineText(i, 0)) + "=" + Utf8(list->GetLineText(i, 1)));
  return items;
}

// A number that "%g" writes exactly, as an item line of the list shows it.
inline std::string G(double value) { return Utf8(wxString::Format("%g", value)); }

// The toolkit's tree makes its hidden root current when nothing else is.
inline bool NothingSelected(wxTreeCtrl* tree) {
  const wxTreeItemId selection = tree->GetSelection();
  return !selection.IsOk() || selection == tree->GetRootItem();
}

inline wxString StatusOf(QuorvaneFrame* frame) { return frame->GetStatusBar()->GetStatusText(); }

inline bool AnyProgressDialog() {
  for (wxTopLevelWindow* window : TopLevelWindows())
    if (dynamic_cast<wxGenericProgressDialog*>(window) != nullptr) return true;
  return false;
}

// The box of one failure, answered once it is shown.
inline ModalAnswer::Shown BoxShownBy(const std::function<void()>& work) {
  FlushLog();
  ModalAnswer answer(wxID_OK);
  work();
  EXPECT_TRUE(PumpUntil([&] { return FlushLog(), !answer.shown.empty(); }));
  Pump();
  EXPECT_EQ(answer.shown.size(), 1u);
  return answer.shown.empty() ? ModalAnswer::Shown() : answer.shown[0];
}

// An object of any type code, for the selection messages.
class FakeObject : public RescueObject {
 public:
  FakeObject(RescueContext* context, int32_t code) : RescueObject(context, code) {}
};

// The message the library throws while opening the file; empty when it throws none.
inline wxString ThrownWhileOpening(const std::string& path) {
  RescueContext context;
  try {
    delete RescueOpenModel(&context, path.c_str());
  } catch (const char* message) {
    return message;
  }
  return wxString();
}

inline void SendMenu(QuorvaneFrame* frame, int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetEventObject(frame);
  frame->HandleWindowEvent(event);
}

// The lines at the depth given: each moved right by two spaces per level.
inline Lines Indented(const Lines& lines, int depth) {
  Lines moved;
  for (const std::string& line : lines) moved.push_back(std::string(2 * depth, ' ') + line);
  return moved;
}

// An IJ surface of the example model, at the depth of its parent's children:
// a map surface's axes run east and north, a section's north and down.
inline Lines ExampleIJSurfaceNodes(int depth, bool section) {
  const std::string i = section ? "Northing" : "Easting", j = section ? "Depth" : "Northing";
  return Indented({"IJSurface", "  Grid", "    GridAxis (I_AXIS)", "      CoordinateSystemAxis (" + i + ")",
                   "    GridAxis (J_AXIS)", "      CoordinateSystemAxis (" + j + ")", "  TripletArray"},
                  depth);
}

// A section of the example model and its children, at depth 0 ("!n" is a section's IJ surface at depth n).
inline Lines ExampleSectionNodes(const std::string& name) {
  if (name == "Main Fault")
    return {"Section (Main Fault)",   "  Property (Throw)",        "    ArrayFloat",
            "  PropertyGroup (Fault throws)", "    TimeStepGroup (2026)", "      Property (Throw)",
            "        ArrayFloat",     "!1",                        "    StairSteppedFault",
            "  EdgeSet"};
  return {"Section (" + name + ")", "!1", "  EdgeSet"};
}

// A geometry of a block unit of the example model, at depth 0.
inline Lines ExampleBlockUnitGeometryNodes(const std::string& name, const std::string& property) {
  return {"Geometry (" + name + ")",
          "  Grid",
          "    GridAxis (I_AXIS)",
          "      CoordinateSystemAxis (Easting)",
          "    GridAxis (J_AXIS)",
          "      CoordinateSystemAxis (Northing)",
          "    GridAxis (K_AXIS)",
          "      CoordinateSystemAxis (Depth)",
          "  Property (" + property + ")",
          "    ArrayFloat"};
}

// The example model's block at depth 1.
inline Lines ExampleBlockNodes() {
  Lines lines = {"Block (Central block)", "  BlockUnit"};
  auto add = [&](const Lines& more, int depth) {
    for (const std::string& line : Indented(more, depth)) lines.push_back(line);
  };
  add(ExampleBlockUnitGeometryNodes("Upper west", "Porosity 2025"), 2);
  add(ExampleBlockUnitGeometryNodes("Upper middle", "Porosity 2025"), 2);
  add(ExampleBlockUnitGeometryNodes("Upper east", "Porosity 2026"), 2);
  lines.push_back("    MacroVolume");
  add({"EdgeSet", "EdgeSet"}, 3);
  for (const char* section : {"Main Fault", "East Boundary"}) {
    lines.push_back("      BlockUnitSide");
    add(ExampleSectionNodes(section), 4);
    lines.push_back("        EdgeSet");
  }
  lines.push_back("  BlockUnit");
  add(ExampleBlockUnitGeometryNodes("Lower", "Water saturation"), 2);
  add({"MacroVolume", "  BlockUnitSide"}, 2);
  add(ExampleSectionNodes("East Boundary"), 4);
  lines.push_back("        EdgeSet");
  return Indented(lines, 1);
}

// The example model's tree under "Context", its model node second.
inline Lines ExampleNodes() {
  Lines lines = {"Context",
          "Model (Example) +",
          "  CoordinateSystem (ED50 UTM 31N)",
          "    Vertex (Origin)",
          "    CoordinateSystemAxis (Easting)",
          "    CoordinateSystemAxis (Northing)",
          "    CoordinateSystemAxis (Depth)",
          "  Unit (Upper Sand)",
          "    PropertyGroup (Porosity runs)",
          "      TimeStepGroup (2025)",
          "        Property (Porosity 2025)",
          "          ArrayFloat",
          "        Property (Porosity 2025)",
          "          ArrayFloat",
          "      TimeStepGroup (2026)",
          "        Property (Porosity 2026)",
          "          ArrayFloat",
          "  Unit (Lower Sand)",
          "    PropertyGroup (Saturation)",
          "      TimeStepGroup (Initial)",
          "        Property (Water saturation)",
          "          ArrayFloat",
          "#",
          "  Horizon (Top Reservoir)",
          "    BlockUnitHorizonSurface",
          "@3",
          "  Horizon (Intra Shale)",
          "  Horizon (Base Reservoir)",
          "    BlockUnitHorizonSurface",
          "@3",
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
          "  Section (Main Fault)",
          "    Property (Throw)",
          "      ArrayFloat",
          "    PropertyGroup (Fault throws)",
          "      TimeStepGroup (2026)",
          "        Property (Throw)",
          "          ArrayFloat",
          "!2",
          "      StairSteppedFault",
          "    EdgeSet",
          "  Section (East Boundary)",
          "!2",
          "    EdgeSet",
          "  Geometry (Field grid)",
          "    Grid",
          "      GridAxis (I_AXIS)",
          "        CoordinateSystemAxis (Easting)",
          "      GridAxis (J_AXIS)",
          "        CoordinateSystemAxis (Northing)",
          "      GridAxis (K_AXIS)",
          "        CoordinateSystemAxis (Depth)",
          "    GeometryUnit",
          "    GeometryUnit",
          "    StairSteppedFault",
          "    Property (Net to gross)",
          "      ArrayFloat",
          "    Geometry (LGR) (North refinement)",
          "      Grid",
          "        GridAxis (I_AXIS)",
          "          CoordinateSystemAxis (Easting)",
          "        GridAxis (J_AXIS)",
          "          CoordinateSystemAxis (Northing)",
          "        GridAxis (K_AXIS)",
          "          CoordinateSystemAxis (Depth)",
          "    Geometry (LGR) (Well refinement)",
          "      Grid",
          "        GridAxis (I_AXIS)",
          "          CoordinateSystemAxis (Easting)",
          "        GridAxis (J_AXIS)",
          "          CoordinateSystemAxis (Northing)",
          "        GridAxis (K_AXIS)",
          "          CoordinateSystemAxis (Depth)",
          "      RadialGrid",
          "  Geometry",
          "    Grid",
          "      GridAxis (I_AXIS)",
          "        CoordinateSystemAxis (Easting)",
          "      GridAxis (J_AXIS)",
          "        CoordinateSystemAxis (Northing)",
          "      GridAxis (K_AXIS)",
          "        CoordinateSystemAxis (Depth)",
          "  ModelPropertyGroup (All runs)",
          "    PropertyGroup (Porosity runs)",
          "      TimeStepGroup (2025)",
          "        Property (Porosity 2025)",
          "          ArrayFloat",
          "        Property (Porosity 2025)",
          "          ArrayFloat",
          "      TimeStepGroup (2026)",
          "        Property (Porosity 2026)",
          "          ArrayFloat",
          "    PropertyGroup (Saturation)",
          "      TimeStepGroup (Initial)",
          "        Property (Water saturation)",
          "          ArrayFloat",
          "    PropertyGroup (Field averages)",
          "      TimeStepGroup (2025)",
          "        Property (Net to gross)",
          "          ArrayFloat",
          "  ModelPropertyGroup (Upper only)",
          "    PropertyGroup (Porosity runs)",
          "      TimeStepGroup (2025)",
          "        Property (Porosity 2025)",
          "          ArrayFloat",
          "        Property (Porosity 2025)",
          "          ArrayFloat",
          "      TimeStepGroup (2026)",
          "        Property (Porosity 2026)",
          "          ArrayFloat",
          "  PropertyGroup (Field averages)",
          "    TimeStepGroup (2025)",
          "      Property (Net to gross)",
          "        ArrayFloat",
          "  History",
          "  Geobody (Salt Dome)",
          "  ReferenceSurface",
          "    Property (Dip)",
          "      ArrayFloat",
          "@2",
          "  Lookup (Facies codes)",
          "    LookupString",
          "    LookupTable",
          "    LookupString",
          "  EventDescr (Channel Erosion)",
          "  EventDescr (Late Faulting)",
          "  FaultIntersection",
          "  Reservoir (Main Reservoir)",
          "  Wireframe",
          "  Wireframe",
          "  Wireframe",
          "  Wireframe",
          "  Wireframe",
          "  DocumentList",
          "    Document (Well report)",
          "    Document (Core photos)"};
  // "#" stands for the block's nodes, "@n" for a map surface's IJ surface at depth n and "!n" for a section's.
  Lines withBlock;
  for (const std::string& line : lines) {
    if (line != "#") withBlock.push_back(line);
    else for (const std::string& block : ExampleBlockNodes()) withBlock.push_back(block);
  }
  Lines nodes;
  for (const std::string& line : withBlock) {
    const size_t at = line.find_first_of("@!");
    if (at == std::string::npos) {
      nodes.push_back(line);
      continue;
    }
    for (const std::string& ij :
         ExampleIJSurfaceNodes(static_cast<int>(at / 2) + (line[at + 1] - '0'), line[at] == '!'))
      nodes.push_back(ij);
  }
  return nodes;
}

inline const Lines kExampleModelRows = {"ModelName=Example",
                                        "VendorName=Quorvane",
                                        "VendorVersion=37.6",
                                        "ModelDate=2026-01-15T09:30:00 Z",
                                        "UserName=example",
                                        "Rotation=12.5",
                                        "IJKPreference=IJK"};

// Every test file of the tree shares this suite: the example model (binary
// and text) is made once for the run, and every window goes after each test.
class TreeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    examples = new TempDir;
    const std::string command =
        std::string("\"") + QUORVANE_EXAMPLE_MODEL_MAKER + "\" \"" + examples->path() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  static void TearDownTestSuite() {
    delete examples;
    examples = nullptr;
  }
  void TearDown() override { DestroyAllTopLevelWindows(); }

  static std::string Example() { return examples->File("Example/Example.bin"); }
  static std::string ExampleText() { return examples->File("ExampleText/ExampleText.txt"); }

  QuorvaneFrame* Open(const std::string& path, bool delayGeometry = true, bool delayProperty = false) {
    QuorvaneFrame* frame =
        new QuorvaneFrame(nullptr, wxString::FromUTF8(path.c_str()), delayGeometry, delayProperty, "2.7 v37.6");
    frame->Show(true);
    Pump();
    return frame;
  }

  // Selects the node and answers the rows it shows.
  static Lines Select(QuorvaneFrame* frame, const Lines& path) {
    const wxTreeItemId node = FindNode(frame->GetTree(), path);
    EXPECT_TRUE(node.IsOk()) << testing::PrintToString(path);
    if (!node.IsOk()) return {};
    frame->GetTree()->SelectItem(node);
    return Rows(frame->GetPropertyList());
  }

  inline static TempDir* examples = nullptr;
};

#endif
