// A side file of every kind cut in half: the reader's message, as it
// stands, ends with the file it happened in.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ObjectTestKit.h"
#include "PropertyTestKit.h"
#include "RescueArray.h"
#include "RescueColorTable.h"
#include "RescueDataContainer.h"
#include "RescueDocument.h"
#include "RescuePlatform.h"
#include "RescueSideFile.h"
#include "RescueTripletArray.h"
#include "RescueWellbore.h"
#include "WireframeTestKit.h"

using modelfile::Form;

namespace {

// Numbers that name the document and data-container side files, giving the suffixes ".9000" and
// ".9100".
constexpr int64_t kDocuments = 9000;
constexpr int64_t kContainers = 9100;

// The sample model with a wireframe, a document list and a data-container
// list, and the bytes of each of its side files by the suffix of its name.
struct EveryKindFiles {
  WireframeModelFiles files;
  // Keyed by the suffix added to the main path, such as ".75" or ".wireframe".
  std::map<std::string, std::string> sideFiles;

  explicit EveryKindFiles(Form form) : files(SampleWireframeFiles(37, form)) {
    modelfile::Model& m = files.model;
    // Points the model's "documents" item at kDocuments, the number of the document file written
    // below.
    m.items = {{"documents", {modelfile::ItemValue::Int64(kDocuments)}}};
    modelfile::PropertyFile values;
    values.typeCode = 40;
    // Three values for the wellbore property whose side file is ".75".
    values.values = {1, 2, 1};
    sideFiles[".75"] = modelfile::WritePropertyFile(m, values);
    modelfile::TripletFile trajectory;
    trajectory.x = trajectory.y = trajectory.z = trajectory.md = {1, 2, 3};
    // With md as a fourth column the trajectory file holds quadruplets.
    trajectory.quadruplet = true;
    sideFiles[".72"] = modelfile::WriteTripletFile(m, trajectory);
    modelfile::ColorTableFile colors;
    colors.entries.resize(4);
    sideFiles[".95"] = modelfile::WriteColorTableFile(m, colors);
    modelfile::DocumentFile documents;
    documents.documents = {{201, 7, 1, "Report", {"alpha"}, {}}};
    sideFiles["." + std::to_string(kDocuments)] = modelfile::WriteDocumentFile(m, documents);
    modelfile::DataContainerFile containers;
    containers.containers = {SampleContainer()};
    sideFiles["." + std::to_string(kContainers)] = modelfile::WriteDataContainerFile(m, containers);
    sideFiles[".wireframe"] = modelfile::WriteModelWireframeFile(files.wireframeFile);
    // The side file of wireframe 900 comes from the sample set itself.
    sideFiles[".900"] = modelfile::WriteWireframeSideFile(files.sideFiles.at(900));
  }

  // Writes the main file, then each side file next to it, then opens the model from disk.
  std::unique_ptr<OpenedModel> Open(const TempDir& dir) const {
    const std::string main = files.Write(dir);
    for (const auto& side : sideFiles) modelfile::WriteBytes(side.second, main + side.first);
    return OpenPath(main);
  }
};

// The first property of the first sampling of the first wellbore, whose values the ".75" file
// holds.
RescueArray* WellboreValues(RescueModel* m) {
  return m->Wellbores->At(0)->Samplings->At(0)->Properties->At(0)->ValueArray;
}

struct CutCase {
  const char* name;
  const char* suffix;  // of the main file's path
  const char* binaryMessage;
  const char* textMessage;
  // Triggers the read of the cut side file on an opened model.
  std::function<void(RescueModel*)> read;
};

class CutSideFile : public testing::TestWithParam<CutCase> {};

// Each case runs in both forms, since offsets and the failing read differ between them.
TEST_P(CutSideFile, TheMessageEndsWithTheFile) {
  const CutCase& k = GetParam();
  for (Form form : {Form::Binary, Form::Text}) {
    SCOPED_TRACE(form == Form::Binary ? "binary" : "text");
    EveryKindFiles every(form);
    TempDir dir;
    auto opened = every.Open(dir);
    RescueModel* model = opened->model.get();
    ASSERT_NE(model, nullptr) << opened->thrown;
    // The file is cut only after the model is open, so opening succeeds and only the later read
    // meets the cut.
    const std::string path = std::string(model->MainPath) + k.suffix;
    const std::string& whole = every.sideFiles.at(k.suffix);
    // Keeps the first half of the bytes, e.g. a 100-byte file becomes 50.
    modelfile::WriteBytes(whole.substr(0, whole.size() / 2), path);
    const std::string thrown = ThrownText([&] { k.read(model); });
    // The expected text is the reader's own message, then " in " and the full side-file path.
    EXPECT_EQ(thrown, std::string(form == Form::Binary ? k.binaryMessage : k.textMessage) + " in " + path);
  }
}

// The last argument turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CutSideFile,
    testing::Values(
        CutCase{"Property", ".75",
                "Unexpected end of file at byte 30 while reading a 64-bit integer.",
                "Unexpected end of file at byte 31 while reading an integer.",
                [](RescueModel* m) { WellboreValues(m)->LoadValues(); }},
        CutCase{"PropertyMerge", ".75",
                "Unexpected end of file at byte 30 while reading a 64-bit integer.",
                "Unexpected end of file at byte 31 while reading an integer.",
                [](RescueModel* m) {
                  // A modified fragment makes FlushValues touch the existing ".75" file, which
                  // meets the cut with the same message as a plain load.
                  RescueArray* values = WellboreValues(m);
                  values->NewFragment2D(0, 1, 0, 1);
                  values->Modified = 1;
                  values->FlushValues();
                }},
        CutCase{"Triplet", ".72",
                "Unexpected end of file at byte 78 while reading float values.",
                "Unexpected end of file at byte 60 while reading a 64-bit integer.",
                [](RescueModel* m) { m->Wellbores->At(0)->Trajectory->Load(); }},
        CutCase{"ColorTable", ".95",
                "Damaged file at byte 36: the colour-table entry count of 4 needs more than the 53 bytes left.",
                "Unexpected end of file at byte 56 while reading a float.",
                [](RescueModel* m) { m->ColorTables->TableAt(0)->ReadSideFile(m->MainPath, 0); }},
        CutCase{"Document", ".9000",
                "Damaged file at byte 37: the document count of 1 needs more than the 17 bytes left.",
                "Unexpected end of file at byte 33 while reading a 64-bit integer.",
                [](RescueModel* m) { m->GetDocumentList(); }},
        CutCase{"DataContainer", ".9100",
                "Unexpected end of file at byte 94 while reading a float.",
                "Unexpected end of file at byte 63 while reading a 64-bit integer.",
                [](RescueModel* m) { delete new RescueDataContainerList(m, kContainers); }},
        CutCase{"ModelWireframe", ".wireframe",
                "Unexpected end of file at byte 163 while reading a string record.",
                "Unexpected end of file at byte 75 while reading a float.",
                [](RescueModel* m) { m->LoadWireframes(); }},
        CutCase{"Wireframe", ".900",
                "Unexpected end of file at byte 483 while reading a 64-bit integer.",
                "Unexpected end of file at byte 319 while reading a double.",
                [](RescueModel* m) {
                  // The model wireframe file is loaded first, intact, so only the later Load meets
                  // the cut ".900" file.
                  m->LoadWireframes();
                  m->Wireframes->At(0)->Load();
                }}),
    [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

// A read nested in another (a wireframe loaded while the model wireframe file
// is read) names only its own file; what a read answers passes through.
TEST(SideFileRead, NamesOnlyTheInnermostFileAndPassesTheAnswerThrough) {
  // The inner read throws inside the outer one; only the innermost file is appended, giving "in
  // inner" and not also "in outer".
  const std::string thrown = ThrownText([] {
    RescueReadSideFile("outer", [] { return RescueReadSideFile("inner", []() -> int { RescueThrow("Cut."); }); });
  });
  EXPECT_EQ(thrown, "Cut. in inner");
  // A read that succeeds returns its callback's value unchanged.
  EXPECT_EQ(RescueReadSideFile("file", [] { return 7; }), 7);
  // A second failure in the same file is named afresh.
  EXPECT_EQ(ThrownText([] { RescueReadSideFile("inner", [] { RescueThrowf("Cut %d.", 2); }); }), "Cut 2. in inner");
}

}  // namespace
