// Wellbore nodes: the values of a sampling's arrays, the trajectory with the
// vertex option, and a value row of ten million items.
#include <gtest/gtest.h>

#include <string>

#include "ModelFileWriter.h"
#include "TreeTestKit.h"

namespace {

// Walks one wellbore of the example model: its first sampling's float and int arrays, its second
// sampling's byte array, and its trajectory with the vertex option off and then on.
TEST_F(TreeTest, WellboreArraysShowTheirValuesAndTheTrajectoryTakesTheVertexOption) {
  QuorvaneFrame* frame = Open(Example());
  QuorvaneTree* tree = frame->GetTree();
  PropertyListCtrl* list = frame->GetPropertyList();
  const std::string model = "Model (Example)";
  const std::string well = "Wellbore (Well 1)";

  Select(frame, {model, well, "WellboreSampling", "WellboreProperty (Porosity)", "ArrayFloat"});
  // OpenRow expands the named row and returns its items as "index=value", in order.
  EXPECT_EQ(OpenRow(list, "Value"), (Lines{"0=0.25", "1=0.5", "2=0.125", "3=0"}));
  Select(frame, {model, well, "WellboreSampling", "WellboreProperty (Zone)", "ArrayInt"});
  EXPECT_EQ(OpenRow(list, "Value"), (Lines{"0=1", "1=1", "2=2", "3=-1"}));

  // The byte property stands in the second sampling; its null byte shows as a number from 0 to 255.
  const wxTreeItemId core = NthChild(tree, FindNode(tree, {model, well}), "WellboreSampling", 1);
  ASSERT_TRUE(core.IsOk());
  tree->SelectItem(core);
  // The sampling node itself has no view, so selecting it only writes the status text and leaves
  // the list empty.
  EXPECT_EQ(StatusOf(frame), "No properties for WellboreSampling");
  EXPECT_TRUE(Rows(list).empty());
  const wxTreeItemId codes = NthChild(tree, NthChild(tree, core, "WellboreProperty (Facies)", 0), "ArrayByte", 0);
  ASSERT_TRUE(codes.IsOk());
  tree->SelectItem(codes);
  EXPECT_EQ(Rows(list), (Lines{"PropertyName=Facies", "PropertyType=Facies", "UnitOfMeasure=none",
                               "CellCentered=false", "NullValue=255", "ValueLength=4", "Value=<unsigned char array>",
                               "MinValue=1", "MaxValue=3"}));
  // The third item, 255, equals the NullValue row above yet is listed as a plain number like the
  // others.
  EXPECT_EQ(OpenRow(list, "Value"), (Lines{"0=1", "1=3", "2=255", "3=1"}));

  // With the vertex option the origin vertex is added to the coordinates, not to the depths.
  // The sums show whole: "%g" would write 6780150.25 as 6.78015e+06.
  const Lines trajectory = {model, well, "QuadrupletArray"};
  const struct {
    bool add;
    Lines xs, ys;
  } cases[] = {{false, {"0=35", "1=35", "2=50", "3=50"}, {"0=114", "1=114", "2=150", "3=150"}},
               {true,
                {"0=452035.5", "1=452035.5", "2=452050.5", "3=452050.5"},
                {"0=6780114.25", "1=6780114.25", "2=6780150.25", "3=6780150.25"}}};
  // Each case sets the option before selecting again, so the rows are built under that setting: 35
  // becomes 452035.5 and 114 becomes 6780114.25, so the origin adds 452000.5 to x and 6780000.25
  // to y.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.add);
    tree->SetAddVertexCoordinates(c.add);
    Select(frame, trajectory);
    EXPECT_EQ(OpenRow(list, "RescueGetXValue"), c.xs);
    EXPECT_EQ(OpenRow(list, "RescueGetYValue"), c.ys);
    // Z and MD keep the same values in both cases, so the option leaves depths alone; MD parts
    // from Z from the third point on, 1955 against 1954.
    EXPECT_EQ(OpenRow(list, "RescueGetZValue"), (Lines{"0=0", "1=1194", "2=1954", "3=2030"}));
    EXPECT_EQ(OpenRow(list, "MDValue"), (Lines{"0=0", "1=1194", "2=1955", "3=2031"}));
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
  // Each value equals its index, so the first item reads 0 and the last 9999999.
  for (int64_t i = 0; i < kCount; ++i) values.values[i] = static_cast<double>(i);
  // The values go to the model path with the suffix ".15", the property array's id.
  ASSERT_TRUE(modelfile::WriteBytes(modelfile::WritePropertyFile(m, values), path + ".15"));

  QuorvaneFrame* frame = Open(path);
  ASSERT_NE(frame->GetTree()->GetModel(), nullptr);
  const Lines rows =
      Select(frame, {"Model (Large)", "Wellbore (Long Well)", "WellboreSampling", "WellboreProperty (Gamma)", "ArrayFloat"});
  ASSERT_GE(rows.size(), 7u);
  // ValueLength is the sixth row, as it is in the byte array's rows above.
  EXPECT_EQ(rows[5], "ValueLength=10000000");
  PropertyListCtrl* list = frame->GetPropertyList();
  const size_t line = LineOf(list, "Value");
  ASSERT_TRUE(list->HasButton(line));
  list->Expand(line);
  // Expanding the Value row adds one line per item, so the count grows by exactly kCount.
  ASSERT_EQ(list->GetLineCount(), rows.size() + kCount);
  EXPECT_EQ(list->GetLineText(line + 1, 0), "0");
  EXPECT_EQ(Utf8(list->GetLineText(line + 1, 1)), G(0));
  // The last item sits kCount lines below the Value row, and the line after it is the next row,
  // MinValue.
  EXPECT_EQ(list->GetLineText(line + kCount, 0), "9999999");
  EXPECT_EQ(list->GetLineText(line + kCount, 1), "9999999");
  EXPECT_EQ(list->GetLineText(line + kCount + 1, 0), "MinValue");
}

}  // namespace
