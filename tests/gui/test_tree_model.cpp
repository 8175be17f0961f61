// The model tree on a whole model: the example model's nodes and the rows of
// each of its nodes, in both forms, and names and paths shown as 8-bit texts.
#include <gtest/gtest.h>

#include "ModelFileWriter.h"
#include "TreeTestKit.h"

namespace {

// Opens the example model in its binary and its text form and, for each, checks the whole tree,
// the rows shown right after the open, and the Context node's rows.
TEST_F(TreeTest, ExampleModelShowsItsTreeAndTheModelRows) {
  // A case is one file of the example, the label its model node gets in the tree, and the
  // BinaryFlag row the Context node shows for that form.
  struct Case {
    std::string path;
    std::string modelNode;
    std::string binaryFlag;
  };
  const Case cases[] = {{Example(), "Model (Example) +", "BinaryFlag=true"},
                        {ExampleText(), "Model (Example Text) +", "BinaryFlag=false"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Each case opens a frame of its own; DestroyAllTopLevelWindows at the end of the loop closes
    // it, so the second case's checks see only its own frame.
    QuorvaneFrame* frame = Open(c.path);
    QuorvaneTree* tree = frame->GetTree();
    // ASSERT rather than EXPECT: without a model, none of the tree and row checks below have
    // anything to look at.
    ASSERT_NE(tree->GetModel(), nullptr);
    Lines expected = ExampleNodes();
    // Both forms share ExampleNodes except the entry at index 1, the model node after "Context",
    // whose name differs between the two files.
    expected[1] = c.modelNode;
    EXPECT_EQ(Nodes(tree), expected);
    // kExampleModelRows holds the binary file's rows; the text file differs only in its model
    // name, so only row 0 is replaced.
    Lines modelRows = kExampleModelRows;
    if (c.path == ExampleText()) modelRows[0] = "ModelName=Example Text";
    // Without any Select, the property list already shows the model's rows, so the open leaves the
    // model node's view in place.
    EXPECT_EQ(Rows(frame->GetPropertyList()), modelRows);
    // The version rows are the same for both forms; only BinaryFlag tells them apart.
    EXPECT_EQ(Select(frame, {"Context"}),
              (Lines{c.binaryFlag, "ReadFileVersion=37", "FileVersion=37", "LibraryVersion=37",
                     "LibrarySubVersion=6"}));
    // The open is over: its dialog is gone and the library reports to nobody.
    EXPECT_FALSE(AnyProgressDialog());
    // The open must also clear the context's reporter, not only close the dialog, or the library
    // would go on reporting after the open.
    EXPECT_EQ(tree->GetContext()->ProgressReporter, nullptr);
    DestroyAllTopLevelWindows();
  }
}

// Walks the example tree in one frame: each case is a path of node labels from the model down and
// the rows that node shows, in order.
TEST_F(TreeTest, EachNodeShowsItsRowsInOrder) {
  QuorvaneFrame* frame = Open(Example());
  struct Case {
    Lines path;
    Lines rows;
  };
  const std::string model = "Model (Example)";
  const std::string cs = "CoordinateSystem (ED50 UTM 31N)";
  // An empty row list means the node can be selected but shows no rows. A group with no parent
  // unit shows "(ParentUnit)=0" where one with a parent shows "(ParentUnit->UnitName)=" and the
  // name.
  const Case cases[] = {
      {{model}, kExampleModelRows},
      {{model, cs},
       {"Name=ED50 UTM 31N", "Orientation=LUF", "InSys=0", "InZone=31", "InUnit=0", "InSpheroid=0",
        "SemiMajorAxis=6378388.000000", "EccentricityOrSemiMinorAxis=0.0819918899790298", "StandardLat=0.000000",
        "SecondLat=0.000000", "CentralLong=3.000000", "LatOrigin=0.000000", "FalseEasting=500000.000000",
        "FalseNorthing=0.000000"}},
      {{model, cs, "Vertex (Origin)"},
       {"VertexName=Origin", "X=452000.500000", "Y=6780000.250000", "Z=0.000000"}},
      {{model, cs, "CoordinateSystemAxis (Easting)"}, {"Name=Easting", "UnitOfMeasure=m"}},
      {{model, cs, "CoordinateSystemAxis (Depth)"}, {"Name=Depth", "UnitOfMeasure=m"}},
      {{model, "Unit (Lower Sand)"}, {"UnitName=Lower Sand", "PropertyGroupCount=1"}},
      {{model, "Unit (Upper Sand)", "PropertyGroup (Porosity runs)"},
       {"GroupName=Porosity runs", "(ParentUnit->UnitName)=Upper Sand", "(ParentBlockUnit->BlockName)=Central block"}},
      {{model, "Unit (Upper Sand)", "PropertyGroup (Porosity runs)", "TimeStepGroup (2026)"}, {"TimeStepName=2026"}},
      {{model, "ModelPropertyGroup (All runs)"}, {}},
      {{model, "ModelPropertyGroup (All runs)", "PropertyGroup (Saturation)"},
       {"GroupName=Saturation", "(ParentUnit->UnitName)=Lower Sand", "(ParentBlockUnit->BlockName)=Central block"}},
      {{model, "ModelPropertyGroup (All runs)", "PropertyGroup (Field averages)", "TimeStepGroup (2025)"},
       {"TimeStepName=2025"}},
      {{model, "PropertyGroup (Field averages)"},
       {"GroupName=Field averages", "(ParentUnit)=0", "(ParentBlockUnit)=0"}},
      {{model, "Horizon (Intra Shale)"}, {"HorizonName=Intra Shale", "BlockUnitHorizonSurfaceCount=0"}},
      {{model, "Horizon (Top Reservoir)"}, {"HorizonName=Top Reservoir", "BlockUnitHorizonSurfaceCount=1"}},
      {{model, "Horizon (Top Reservoir)", "BlockUnitHorizonSurface"}, {"SurfaceType=HORIZON"}},
      {{model, "Section (Main Fault)"}, {"SectionName=Main Fault", "SurfaceType=FAULT"}},
      {{model, "Section (Main Fault)", "Property (Throw)", "ArrayFloat"},
       {"PropertyName=Throw", "PropertyType=LENGTH", "UnitOfMeasure=m", "CellCentered=false", "NullValue=-999",
        "ValueLength=6", "Value=<float array>", "MinValue=7.5", "MaxValue=15"}},
      {{model, "Section (Main Fault)", "PropertyGroup (Fault throws)", "TimeStepGroup (2026)"},
       {"TimeStepName=2026"}},
      {{model, "Section (Main Fault)", "IJSurface"},
       {"SurfaceCellCount=1", "SurfaceGridCount=0", "StairSteppedFaultCount=1"}},
      {{model, "Section (Main Fault)", "IJSurface", "StairSteppedFault"}, {"CellPairCount=2"}},
      {{model, "Geometry (Field grid)", "GeometryUnit"}, {"TopLayerNdx=0", "BottomLayerNdx=1"}},
      {{model, "Geometry (Field grid)", "StairSteppedFault"}, {"CellPairCount=2"}},
      {{model, "Section (Main Fault)", "EdgeSet"}, {"CountOfBoundaryLoop=1", "CountOfInteriorLoop=0"}},
      {{model, "Section (East Boundary)"}, {"SectionName=East Boundary", "SurfaceType=BOUNDARY"}},
      {{model, "Section (East Boundary)", "EdgeSet"}, {"CountOfBoundaryLoop=1", "CountOfInteriorLoop=0"}},
      {{model, "ReferenceSurface"}, {"SurfaceType=AUXILLIARY"}},
      {{model, "ReferenceSurface", "Property (Dip)"}, {"(ParentBlockUnit)=0", "TriangulatedSurface=true"}},
      {{model, "ReferenceSurface", "Property (Dip)", "ArrayFloat"},
       {"PropertyName=Dip", "PropertyType=ANGLE", "UnitOfMeasure=deg", "CellCentered=false", "NullValue=-999",
        "ValueLength=2", "Value=<float array>", "MinValue=2.5", "MaxValue=4"}},
      {{model, "ReferenceSurface", "IJSurface", "TripletArray"},
       {"MissingValue=-999", "RescueGetXValueLength=6", "RescueGetXValue=<float array>", "RescueGetYValueLength=6",
        "RescueGetYValue=<float array>", "RescueGetZValueLength=6", "RescueGetZValue=<float array>"}},
      {{model, "History"},
       {"ChangeDescription=Rescue Creator Record: example model set",
        "ParsableDescription=<vendor>Quorvane</vendor><version>37.6</version><date>2026-01-15T09:30:00 "
        "Z</date><user>example</user>",
        "TimeStamp=2026-01-15T09:30:00 Z"}},
      {{model, "EventDescr (Late Faulting)"}, {"EventDescrName=Late Faulting"}},
      {{model, "Geobody (Salt Dome)"}, {"BodyName=Salt Dome"}},
      {{model, "FaultIntersection"}, {}},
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
        "NullValue=-999", "ValueLength=4", "Value=<float array>", "MinValue=0", "MaxValue=0.5"}},
      {{model, "Wellbore (Well 1)", "WellboreSampling", "WellboreProperty (Zone)", "ArrayInt"},
       {"PropertyName=Zone", "PropertyType=Zone", "UnitOfMeasure=none", "CellCentered=false", "NullValue=-1",
        "ValueLength=4", "Value=<int array>", "MinValue=1", "MaxValue=2"}},
      {{model, "Lookup (Facies codes)"}, {"LookupName=Facies codes"}},
      {{model, "Lookup (Facies codes)", "LookupString"}, {"Translation=Sand"}},
      {{model, "Lookup (Facies codes)", "LookupTable"}, {"TranslationLength=6", "Rows=3"}},
  };
  // The frame stays open across cases, so each Select moves from the previous node's view to the
  // next one.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.path));
    // A status text is set before every Select, so the empty status checked below proves that
    // showing the node cleared it, not that it was empty already.
    wxLogStatus("%s", "left over");
    EXPECT_EQ(Select(frame, c.path), c.rows);
    // A node with a view leaves the status line empty.
    EXPECT_EQ(StatusOf(frame), "");
  }
}

// Names and paths are 8-bit texts: Latin-1 bytes show as their letters and a
// "%" is shown, never read as a format.
TEST_F(TreeTest, NamesShowAsLatin1AndPercentSignsStayText) {
  // The directory name holds "%s", so the window title, which shows the path, would go wrong if
  // the path were ever used as a format.
  TempDir dir;
  dir.MakeDir("100%s models");
  const std::string path = dir.File("100%s models/m.bin");
  modelfile::Model m;
  // The single byte 0xE8 is expected back as the two UTF-8 bytes C3 A8, and the "%s" after it must
  // stay as text.
  m.name = "Mod\xE8le 100%s";
  // A name made only of format directives; the tree and the rows must show it as it stands.
  m.coordinateSystem.name = "%d%n";
  // Orientation 8 is shown as "Unknown", while 7 on the vertex's own system below is shown as
  // "RDB".
  m.coordinateSystem.orientation = 8;
  // Only the first axis gets a name and a unit, "%", which comes back as "UnitOfMeasure=%"; the
  // other two have no name, so the tree shows them without parentheses.
  m.coordinateSystem.axes[0] = {2, "\xD8st", "%", {}};
  modelfile::Vertex origin;
  origin.name = "Nested";
  modelfile::CoordinateSystem own;
  own.name = "Own";
  own.orientation = 7;
  // The vertex carries a coordinate system of its own, which the tree nests under the vertex with
  // three unnamed axes.
  origin.coordinateSystem.push_back(own);
  m.coordinateSystem.originVertex.push_back(origin);
  // A unit with no property groups, so its view shows "PropertyGroupCount=0"; its name mixes a
  // Latin-1 byte with "%s".
  m.units = {{10, "Gr\xE5 %s", 0, 0, 0, 0, 0, {}}};
  // ASSERT: with no file written there is nothing to open.
  ASSERT_TRUE(modelfile::WriteModelFile(m, path));

  QuorvaneFrame* frame = Open(path);
  ASSERT_NE(frame->GetTree()->GetModel(), nullptr);
  // The title is "Quorvane - " followed by the path, read as UTF-8, with its "%s" kept.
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
  // Select paths name the model node without the trailing " +" that Nodes lists for it.
  const std::string model = "Model (Mod\xC3\xA8le 100%s)";
  // Row 0 is the system's name; row 1 is its orientation.
  EXPECT_EQ(Select(frame, {model, "CoordinateSystem (%d%n)"})[1], "Orientation=Unknown");
  EXPECT_EQ(Select(frame, {model, "CoordinateSystem (%d%n)", "Vertex (Nested)", "CoordinateSystem (Own)"})[1],
            "Orientation=RDB");
  // The axis name comes back as UTF-8 and the lone "%" as its unit, not as a format.
  EXPECT_EQ(Select(frame, {model, "CoordinateSystem (%d%n)", "CoordinateSystemAxis (\xC3\x98st)"}),
            (Lines{"Name=\xC3\x98st", "UnitOfMeasure=%"}));
  EXPECT_EQ(Select(frame, {model, "Unit (Gr\xC3\xA5 %s)"}), (Lines{"UnitName=Gr\xC3\xA5 %s", "PropertyGroupCount=0"}));
}

}  // namespace
