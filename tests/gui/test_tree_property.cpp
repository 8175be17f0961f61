// Property nodes: a version-10 group's "Default Group" with a property of each
// array class and their rows, and arrays whose values wait in their files.
#include <gtest/gtest.h>

#include "ModelFileWriter.h"
#include "RescueArray.h"
#include "RescueFramework.h"
#include "RescueProperty.h"
#include "RescuePropertyGroup.h"
#include "TreeTestKit.h"

namespace {

// A property of a version-10 group, with an array of the class of its code.
modelfile::Property OldProperty(int64_t code, const char* name) {
  // The stored code and the array's code are set to the same value. The expected nodes below map
  // 43 to ArrayFloat, 75 to ArrayInt, 40 to ArrayByte, 41 to ArrayShort, 51 to Array2dVector and
  // 52 to Array3dVector.
  modelfile::Property p;
  p.storedTypeCode = code;
  p.array.typeCode = code;
  p.array.propertyName = name;
  p.array.propertyType = "T";
  p.array.unitOfMeasure = "u";
  // Code 40 gets a null value of 255 and every other code gets -1. The ArrayFloat rows below
  // therefore read NullValue=-1.
  p.array.nullValue = code == 40 ? 255 : -1;
  // The vector arrays show only as many components as they have: Array2dVector shows
  // NullValue=-1,2.5 and Array3dVector shows NullValue=-1,2.5,3.
  p.array.nullComponents = {-1, 2.5f, 3};
  return p;
}

// Before version 11 a group holds its own properties, in one time step named
// "Default Group"; with no block unit to take them they stay there.
TEST_F(TreeTest, AVersion10GroupShowsItsDefaultGroupWithAPropertyOfEachArrayClass) {
  TempDir dir;
  modelfile::Model m;
  m.version = 10;
  m.name = "Old";
  m.trailer.codeVersion = "37.0";
  m.units = {{10, "Upper", 0, 0, 0, 0, 0, {}}};
  modelfile::PropertyGroup group;
  group.id = 100;
  group.name = "Legacy";
  modelfile::Property poro = OldProperty(43, "poro");
  // Only poro gets inline values. Its ArrayFloat reports ValueLength=2, while the vector arrays
  // below report ValueLength=0.
  poro.array.inlineValues = {0.25, 0.5};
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
  // These are the nodes down to the Default Group time step. Later checks use start.size() as the
  // index of the first Property node.
  const Lines start = {"Context", "Model (Old) +", "  CoordinateSystem", "    CoordinateSystemAxis",
                       "    CoordinateSystemAxis", "    CoordinateSystemAxis", "  Unit (Upper)", "    PropertyGroup (Legacy)",
                       "      TimeStepGroup (Default Group)"};
  Lines expected = start;
  // Each property adds its own node and then its array child, in the order of group.properties,
  // and DocumentList closes the list.
  for (const char* line : {"        Property (poro)", "          ArrayFloat", "        Property (zone)", "          ArrayInt",
                           "        Property (facies)", "          ArrayByte", "        Property (code)",
                           "          ArrayShort", "        Property (flow)", "          Array2dVector",
                           "        Property (stress)", "          Array3dVector", "  DocumentList"})
    expected.push_back(line);
  EXPECT_EQ(Nodes(tree), expected);

  const Lines step = {"Model (Old)", "Unit (Upper)", "PropertyGroup (Legacy)", "TimeStepGroup (Default Group)"};
  // Builds a path to a node below the time step, for use with Select.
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
    // A status text is left behind before each selection, and the check afterwards expects it to
    // be empty. Showing each of these nodes must clear it.
    wxLogStatus("%s", "left over");
    EXPECT_EQ(Select(frame, c.path), c.rows);
    EXPECT_EQ(StatusOf(frame), "");
  }
  Select(frame, under({"Property (poro)", "ArrayFloat"}));
  // OpenRow expands the Value row into one line per index: 0.25 at 0 and 0.5 at 1.
  EXPECT_EQ(OpenRow(list, "Value"), (Lines{"0=0.25", "1=0.5"}));

  // The bounds of a vector array, one component after the other.
  RescuePropertyGroup* legacy = tree->GetModel()->Units->At(0)->PropertyGroups->At(0);
  // Indexes 4 and 5 are flow and stress, by their order in group.properties.
  auto* flow = static_cast<RescueArray2dVector*>(legacy->LegacyProperties->At(4)->ValueArray);
  auto* stress = static_cast<RescueArray3dVector*>(legacy->LegacyProperties->At(5)->ValueArray);
  // The bounds are changed in the live arrays. The next Select reads its rows afresh, so the last
  // two rows, MinValue and MaxValue, show the new numbers.
  flow->MinValue = {-1.5f, 2};
  flow->MaxValue = {4, 8.25f};
  stress->MinValue = {0.5f, -2, 3};
  stress->MaxValue = {1, 6780001, 1e6f};
  const Lines flowRows = Select(frame, under({"Property (flow)", "Array2dVector"}));
  EXPECT_EQ(Lines(flowRows.end() - 2, flowRows.end()), (Lines{"MinValue=-1.5,2", "MaxValue=4,8.25"}));
  const Lines stressRows = Select(frame, under({"Property (stress)", "Array3dVector"}));
  EXPECT_EQ(Lines(stressRows.end() - 2, stressRows.end()), (Lines{"MinValue=0.5,-2,3", "MaxValue=1,6780001,1e+06"}));

  // Only a flag of exactly 1 says the values lie on a triangulated surface.
  RescueProperty* zone = legacy->LegacyProperties->At(1);
  for (int16_t flag : {1, 2}) {
    zone->TriangulatedSurface = flag;
    // Moves the selection away from zone, so that the Select that follows is a real change of
    // selection.
    tree->SelectItem(tree->GetRootItem());
    EXPECT_EQ(Select(frame, under({"Property (zone)"})),
              (Lines{"(ParentBlockUnit)=0", std::string("TriangulatedSurface=") + (flag == 1 ? "true" : "false")}));
  }

  // A property without an array says so and has no child.
  RescueProperty* first = legacy->LegacyProperties->At(0);
  // The list shows zone, not poro, while poro's array is deleted.
  Select(frame, under({"Property (zone)"}));
  delete first->ValueArray;
  first->ValueArray = nullptr;
  // The nodes are remade from the model. Poro, now without an array, is labelled "no data" and
  // gets no ArrayFloat child.
  tree->RebuildTree();
  const Lines rebuilt = Nodes(tree);
  ASSERT_GT(rebuilt.size(), start.size() + 1);
  // With no child under poro, zone's node follows directly at start.size() + 1.
  EXPECT_EQ(rebuilt[start.size()], "        Property (no data)");
  EXPECT_EQ(rebuilt[start.size() + 1], "        Property (zone)");
  EXPECT_EQ(Select(frame, under({"Property (no data)"})), (Lines{"(ParentBlockUnit)=0", "TriangulatedSurface=false"}));

  // An array whose name is empty or absent leaves the label alone.
  RescueArray* zoneArray = legacy->LegacyProperties->At(1)->ValueArray;
  // An empty name and, after the delete, a null name both give the plain label "Property".
  zoneArray->PropertyName->Assign("");
  tree->RebuildTree();
  EXPECT_EQ(Nodes(tree)[start.size() + 1], "        Property");
  delete zoneArray->PropertyName;
  zoneArray->PropertyName = nullptr;
  tree->RebuildTree();
  EXPECT_EQ(Nodes(tree)[start.size() + 1], "        Property");
}

TEST_F(TreeTest, WithDelayedPropertiesTheArraysShowNoValues) {
  // The same checks run on the binary example and its text copy. The model node's label depends on
  // which file is open.
  for (const std::string& path : {Example(), ExampleText()}) {
    QuorvaneFrame* frame = Open(path, true, true);
    const std::string model = path == Example() ? "Model (Example)" : "Model (Example Text)";
    // The bounds stand in the record, so they show without the values.
    EXPECT_EQ(Select(frame, {model, "Wellbore (Well 1)", "WellboreSampling", "WellboreProperty (Porosity)",
                             "ArrayFloat"}),
              (Lines{"PropertyName=Porosity", "PropertyType=Porosity", "UnitOfMeasure=frac", "CellCentered=false",
                     "NullValue=-999", "ValueLength=0", "Value=<float array>", "MinValue=0", "MaxValue=0.5"}));
    PropertyListCtrl* list = frame->GetPropertyList();
    // The Value row has no expand button, because no values were read (ValueLength=0).
    EXPECT_FALSE(list->HasButton(LineOf(list, "Value")));
    // The trajectory is read when it is shown, whatever the options.
    EXPECT_EQ(Select(frame, {model, "Wellbore (Well 1)", "QuadrupletArray"})[1], "RescueGetXValueLength=4");
    // Closes every window, so the next path starts with no frame left over.
    DestroyAllTopLevelWindows();
  }
}

}  // namespace
