// Data containers and their "Rescue Data Container File": the layout in both
// forms against bytes written out by hand (which the test-side writer must
// give too), loading in the model's form, version and widths whatever the
// context held, the save counter, ids, writes that fail, the holders' item
// "properties", containers written and read back at the versions that gate
// their properties' fields, and damaged files.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "ArrayTestKit.h"
#include "ObjectTestKit.h"
#include "PropertyTestKit.h"
#include "RecordTestKit.h"
#include "RescueArray.h"
#include "RescueDataContainer.h"
#include "RescueGrid.h"
#include "RescueNameValueBag.h"
#include "RescuePropertyGroup.h"
#include "RescueReferenceSet.h"
#include "ScratchMount.h"

using namespace recordtest;
using modelfile::Form;

namespace {


// One container: grid 70 of three nodes, the pair Case=Base, the property 7
// (kind 4, the array "poro" with its bounds) and the group 330 "Cases" whose
// step 331 "P10" names property 7; the group's owner id as given.
std::string ContainerFileBinary(int64_t counter, int64_t ownerId) {
  // Builds by hand the binary side file that holds the single sample container, and it ends in
  // kMarker. Only the save counter and the group's owner id vary. The second value is the
  // container count, 1. The reading and writing tests compare against these bytes, so a change to
  // the layout must be made here and in the test-side writer together.
  return "\x01" "Rescue Data Container File" + I64(counter) + I64(1) +
         I64(70) + I64(0) + I64(1) + I64(0) + I64(0) + I64(3) + F32(0) + F32(0) + kEod + kEod +
         I64(1) + I64(4) + Rec("Case") + I64(4) + Rec("Base") +
         I64(1) + I64(7) + I16(1) + I64(4) + I64(2) + I64(43) + Rec("poro") + Rec("POROSITY") + Rec("frac") + I16(1) +
         I64(8) + Rec("dirtyMinMax") + I64(2) + I16(0) + Rec("minMax") + I64(8) + F32(0) + F32(0) + kEod +
         F32(0xbf800000) + I64(0) + kEod +
         I64(1) + I64(330) + Rec("Cases") + I16(0) + I64(ownerId) + I64(1) + I64(331) + Rec("P10") + I16(0) + I64(1) +
         I64(7) + Rec("lgrBag") + I64(8) + I64(0) + kEod + kEod +
         kMarker;
}

// Builds the text form of the same container. headerVersion changes only the number after
// "Version" in the first line. The header-version test passes 7 to show that the reader reads the
// rest of the file the same way whatever that number is.
std::string ContainerFileText(int64_t counter, int64_t ownerId, int headerVersion = 1) {
  return "Rescue Data Container File Version " + std::to_string(headerVersion) + "\n" + std::to_string(counter) +
         "\n1\n"
         "; Grid\n70\n0\n1\n; Grid Axis\n0\n0\n3\n0\n0\nEOD\nEOD\n"
         "1\n4\nCase\n4\nBase\n"
         "1\n7\n1\n4\n2\n43\nporo\nPOROSITY\nfrac\n1\n8\ndirtyMinMax\n1\n2\n0\nminMax\n2\n4\n0\n0\nEOD\n-1\n0\nEOD\n"
         "1\n; Block Unit Property Group\n330\nCases\n0\n" +
         std::to_string(ownerId) +
         "\n1\n; RescueTimeStepGroup\n331\nP10\n0\n1\n7\nlgrBag\n1\n2\n0\nEOD\nEOD\n"
         "abracadabra jump jump\n";
}

// The same container for the test-side writer, at any version.
modelfile::DataContainer SampleFullContainer(int64_t ownerId) {
  // Starts from the kit's sample container and gives it the single property 7 and the group 330
  // that both hand-written layouts hold. The result matches those bytes only if the property's
  // items are exactly dirtyMinMax and minMax, in this order.
  modelfile::DataContainer container = SampleContainer();
  modelfile::Property p = SampleProperty(4);
  p.array.items = {{"dirtyMinMax", {modelfile::ItemValue::Short(0)}},
                   {"minMax", {modelfile::ItemValue::Float(0), modelfile::ItemValue::Float(0)}}};
  container.properties = {p};
  modelfile::PropertyGroup group;
  group.id = 330;
  group.name = "Cases";
  group.ownerId = ownerId;
  // Time step 331 "P10" lists property id 7, which is what links the step to the loaded
  // RescueProperty. It carries the single item lgrBag.
  group.timeSteps = {{331, "P10", 0, {7}, std::nullopt, {{"lgrBag", {modelfile::ItemValue::Int64(0)}}}}};
  container.groups = {group};
  return container;
}

// Each test opens a freshly written bare model in a temporary directory. It keeps the fixture's
// model m, which the test-side writer needs, and raw pointers to the opened model and its context.
// Those pointers stay valid only while opened lives.
class DataContainerTest : public testing::Test {
 protected:
  // Writes m at the given version and form, with codeVersion in its trailer, and opens it. The
  // code version decides the model's integer width; "36.9" gives 4-byte integers. Backups are
  // turned off on the context before any test writes a side file.
  RescueModel* Open(int version, Form form, const std::string& codeVersion = "37.0") {
    m = BareModel(version, form);
    m.trailer.codeVersion = codeVersion;
    opened = WriteAndOpen(dir, m);
    EXPECT_NE(opened->model, nullptr) << opened->thrown;
    model = opened->model.get();
    c = opened->context.get();
    c->KeepBackups = 0;
    return model;
  }
  // The side file for a list sits beside the main file, named after the list's id. For example, id
  // 900 gives "<main path>.900".
  std::string SidePath(int64_t id) const { return std::string(model->MainPath) + "." + std::to_string(id); }
  std::string ErrorText() const { return opened->ErrorText(); }
  void WriteSide(int64_t id, const std::string& bytes) { ASSERT_TRUE(modelfile::WriteBytes(bytes, SidePath(id))); }

  TempDir dir;
  modelfile::Model m;
  std::unique_ptr<OpenedModel> opened;
  RescueModel* model = nullptr;
  RescueContext* c = nullptr;
};

// Runs once per form. First the test-side writer must reproduce the hand layout. Then the hand
// bytes are loaded and checked object by object. Finally they are written back and must match the
// layout again.
TEST_F(DataContainerTest, TheFileIsReadAndWrittenBackAsLaidOut) {
  for (Form form : {Form::Binary, Form::Text}) {
    const bool binary = form == Form::Binary;
    SCOPED_TRACE(binary ? "binary" : "text");
    ASSERT_NE(Open(37, form), nullptr);
    const std::string stored = binary ? ContainerFileBinary(5, 0) : ContainerFileText(5, 0);
    modelfile::DataContainerFile file;
    file.saveCounter = 5;
    file.containers = {SampleFullContainer(0)};
    EXPECT_EQ(modelfile::WriteDataContainerFile(m, file), stored) << "the test-side writer departs from the layout";
    WriteSide(900, stored);

    RescueDataContainerList list(model, 900);
    EXPECT_EQ(list.Id, 900);
    EXPECT_EQ(list.Model, model);
    EXPECT_EQ(list.SaveCounter, 5);
    ASSERT_EQ(list.Containers->count, 1);
    RescueDataContainer* container = list.Containers->At(0);
    EXPECT_EQ(container->isA, R_DATA_CONTAINER);
    // IsA answers only the base kinds, so a container reports false for its own code even though
    // isA holds R_DATA_CONTAINER.
    EXPECT_FALSE(container->IsA(R_DATA_CONTAINER));
    EXPECT_TRUE(container->IsA(R_HISTORY_OBJECT) && container->IsA(R_OBJECT));
    EXPECT_EQ(container->Model, model);
    EXPECT_EQ(container->Grid->Id, 70);
    EXPECT_EQ(container->Grid->NodeCount(0), 3);
    EXPECT_STREQ(container->NameValuePairs->Lookup("Case"), "Base");
    ASSERT_EQ(container->Properties->count, 1);
    RescueProperty* property = container->Properties->At(0);
    EXPECT_EQ(property->Id, 7);
    EXPECT_EQ(property->OwnerDataContainer, container);
    // The property's value array is bound to the container's own grid 70, not to a separate copy.
    EXPECT_EQ(property->ValueArray->Grid, container->Grid);
    ASSERT_EQ(container->PropertyGroups->count, 1);
    RescuePropertyGroup* group = container->PropertyGroups->At(0);
    EXPECT_EQ(group->OwnerDataContainer, container);
    RescueTimeStepGroup* step = group->TimeStepGroups->At(0);
    ASSERT_EQ(step->PropertyCount(), 1);
    EXPECT_EQ(step->GetProperty(0), property);

    // The group names its container by the container's id of this load.
    ASSERT_EQ(list.WriteSideFile(), 1) << ErrorText();
    // Each successful write advances the counter by one, so 5 is stored as 6.
    EXPECT_EQ(list.SaveCounter, 6);
    // On write the group's stored owner id (0 on read) becomes the container's id from this load.
    // That is why the expected bytes take container->Id.
    EXPECT_EQ(arraytest::FileText(SidePath(900)),
              binary ? ContainerFileBinary(6, container->Id) : ContainerFileText(6, container->Id));
  }
}

// The list id 901 has no side file. The load gives zero containers, counter 0 and no error
// message. The first write then creates a file holding counter 1 and container count 0.
TEST_F(DataContainerTest, AnAbsentFileLoadsEmptyAndALaterWriteCreatesItWithCounterOne) {
  for (Form form : {Form::Binary, Form::Text}) {
    ASSERT_NE(Open(37, form), nullptr);
    RescueDataContainerList list(model, 901);
    EXPECT_EQ(list.Containers->count, 0);
    EXPECT_EQ(list.SaveCounter, 0);
    EXPECT_EQ(ErrorText(), "");
    ASSERT_EQ(list.WriteSideFile(), 1) << ErrorText();
    EXPECT_EQ(list.SaveCounter, 1);
    EXPECT_EQ(arraytest::FileText(SidePath(901)),
              form == Form::Binary ? "\x01" "Rescue Data Container File" + I64(1) + I64(0) + kMarker
                                   : std::string("Rescue Data Container File Version 1\n1\n0\nabracadabra jump jump\n"));
  }
}

// The 64-bit counter read at the top of its range goes on from the smallest
// value, as the stored field wraps, and reads back as written.
TEST_F(DataContainerTest, TheCounterGoesOnFromTheSmallestValueAfterTheLargest) {
  constexpr int64_t kTop = std::numeric_limits<int64_t>::max();
  // Each pair is a stored counter and the counter expected after one write. kTop-1 becomes kTop,
  // and kTop becomes the int64 minimum.
  const std::pair<int64_t, int64_t> cases[] = {{kTop - 1, kTop}, {kTop, std::numeric_limits<int64_t>::min()}};
  ASSERT_NE(Open(37, Form::Binary), nullptr);
  for (const auto& [stored, next] : cases) {
    SCOPED_TRACE(stored);
    const auto file = [](int64_t counter) { return "\x01" "Rescue Data Container File" + I64(counter) + I64(0) + kMarker; };
    WriteSide(901, file(stored));
    RescueDataContainerList list(model, 901);
    ASSERT_EQ(list.SaveCounter, stored);
    ASSERT_EQ(list.WriteSideFile(), 1) << ErrorText();
    EXPECT_EQ(list.SaveCounter, next);
    EXPECT_EQ(arraytest::FileText(SidePath(901)), file(next));
    // A fresh load of the rewritten file must report the wrapped value as well.
    EXPECT_EQ(RescueDataContainerList(model, 901).SaveCounter, next);
  }
}

// The text header's version number 7 is not checked against 1; the counter and the property still
// load.
TEST_F(DataContainerTest, ATextHeaderOfAnotherVersionReadsTheSame) {
  ASSERT_NE(Open(37, Form::Text), nullptr);
  WriteSide(900, ContainerFileText(5, 0, 7));
  RescueDataContainerList list(model, 900);
  EXPECT_EQ(list.SaveCounter, 5);
  ASSERT_EQ(list.Containers->count, 1);
  EXPECT_EQ(list.Containers->At(0)->Properties->At(0)->Id, 7);
}

// Two loads of the same file each hand out fresh container ids above the list's id, and the second
// load's ids come after the first's.
TEST_F(DataContainerTest, EachLoadGivesTheContainersNewIdsPastTheListsId) {
  ASSERT_NE(Open(37, Form::Binary), nullptr);
  WriteSide(5000, ContainerFileBinary(1, 0));
  // Keeping the context's counter below 5000 shows that the ids rise past the list id because the
  // list's id moved the counter.
  ASSERT_LT(c->NextId, 5000);
  RescueDataContainerList first(model, 5000);
  RescueDataContainerList second(model, 5000);
  ASSERT_EQ(first.Containers->count, 1);
  ASSERT_EQ(second.Containers->count, 1);
  EXPECT_GT(first.Containers->At(0)->Id, 5000);
  EXPECT_GT(second.Containers->At(0)->Id, first.Containers->At(0)->Id);
  // A stored id at the counter moves it too, with or without a file.
  const int64_t next = c->NextId;
  // The id equal to the current NextId has no side file, yet constructing the list still bumps
  // NextId by exactly one.
  RescueDataContainerList none(model, next);
  EXPECT_EQ(c->NextId, next + 1);
}

TEST_F(DataContainerTest, TheBinarySaveCounterTakesTheModelsIntegerWidth) {
  // With code version "36.9" the model stores integers in 4 bytes. Both the counter and the
  // container count are written with I32.
  ASSERT_NE(Open(37, Form::Binary, "36.9"), nullptr);  // 4-byte integers
  ASSERT_EQ(model->IntWidth, 4);
  RescueDataContainerList empty(model, 901);
  ASSERT_EQ(empty.WriteSideFile(), 1) << ErrorText();
  EXPECT_EQ(arraytest::FileText(SidePath(901)), "\x01" "Rescue Data Container File" + I32(1) + I32(0) + kMarker);
  modelfile::DataContainerFile file;
  file.saveCounter = 9;
  file.containers = {SampleFullContainer(0)};
  WriteSide(900, modelfile::WriteDataContainerFile(m, file));
  RescueDataContainerList list(model, 900);
  EXPECT_EQ(list.SaveCounter, 9);
  ASSERT_EQ(list.Containers->count, 1);
  EXPECT_EQ(list.Containers->At(0)->Properties->At(0)->Id, 7);
}

// The file is read and written in the model's form, version and widths,
// whatever the file read before left in the context, which gets it all back.
TEST_F(DataContainerTest, LoadsAndWritesInTheModelsFormAndLeaveTheContextAsTheyFoundIt) {
  ASSERT_NE(Open(37, Form::Binary), nullptr);
  WriteSide(900, ContainerFileBinary(5, 0));
  // Sets the context to values that differ from the model's binary, version 37, 8-byte form. A
  // correct load must read in the model's form and put these exact values back afterwards.
  auto scramble = [&] {
    c->BinaryFlag = 0;
    c->ReadFileVersion = 12;
    c->CodeVersionMajor = 5;
    c->CodeVersionMinor = 3;
    c->IntWidth = c->RunCountWidth = 4;
    c->IntSwap = 0;
  };
  auto expectScrambled = [&] {
    EXPECT_EQ(c->BinaryFlag, 0);
    EXPECT_EQ(c->ReadFileVersion, 12);
    EXPECT_EQ(c->CodeVersionMajor, 5);
    EXPECT_EQ(c->CodeVersionMinor, 3);
    EXPECT_EQ(c->IntWidth, 4);
    EXPECT_EQ(c->RunCountWidth, 4);
    EXPECT_EQ(c->IntSwap, 0);
  };
  scramble();
  // GridLocation 2 shows the property was read with the model's version 37 fields, not with the
  // scrambled ReadFileVersion 12.
  RescueDataContainerList list(model, 900);
  expectScrambled();
  ASSERT_EQ(list.Containers->count, 1);
  EXPECT_EQ(list.Containers->At(0)->Properties->At(0)->GridLocation, 2);
  ASSERT_EQ(list.WriteSideFile(), 1) << ErrorText();
  expectScrambled();
  // The write also ignores the scrambled widths. Its output is the original binary layout with
  // counter 6 and the new owner id.
  EXPECT_EQ(arraytest::FileText(SidePath(900)), ContainerFileBinary(6, list.Containers->At(0)->Id));
}

// The data container's property form is gated as its reader reads it, so a
// file written at any version reads back in step.
TEST_F(DataContainerTest, ContainersWrittenAtVersions20To27ReadBackInStep) {
  // Versions 20, 21, 26 and 27 sit on either side of the two version gates for property fields.
  // Each is written in both forms, read, rewritten, compared byte for byte and read again.
  for (int version : {20, 21, 26, 27}) {
    for (Form form : {Form::Binary, Form::Text}) {
      SCOPED_TRACE(std::to_string(version) + (form == Form::Binary ? " binary" : " text"));
      ASSERT_NE(Open(version, form), nullptr);
      modelfile::DataContainerFile file;
      file.saveCounter = 3;
      file.containers = {SampleFullContainer(0)};
      // The property's items are cleared, so the file written at each version carries none.
      file.containers[0].properties[0].array.items.clear();
      WriteSide(900, modelfile::WriteDataContainerFile(m, file));
      int64_t containerId = 0;
      {
        // The first list is destroyed at the end of this block, before the rewritten file is
        // compared and loaded a second time.
        RescueDataContainerList list(model, 900);
        ASSERT_EQ(list.Containers->count, 1);
        containerId = list.Containers->At(0)->Id;
        ASSERT_EQ(list.WriteSideFile(), 1) << ErrorText();
      }
      file.saveCounter = 4;
      // The expected rewrite is the writer's own output with counter 4 and the owner id taken from
      // this load.
      file.containers[0].groups[0].ownerId = containerId;
      EXPECT_EQ(arraytest::FileText(SidePath(900)), modelfile::WriteDataContainerFile(m, file));
      RescueDataContainerList again(model, 900);
      ASSERT_EQ(again.Containers->count, 1);
      RescueProperty* p = again.Containers->At(0)->Properties->At(0);
      // StoredFlag reads as 1 only from version 21; GridLocation reads as 2 only from version 27.
      // At earlier versions both come back as 0.
      EXPECT_EQ(p->StoredFlag, version >= 21 ? 1 : 0);
      EXPECT_EQ(p->GridLocation, version >= 27 ? 2 : 0);
      EXPECT_EQ(p->NameMatches("poro"), 1);
      EXPECT_EQ(again.Containers->At(0)->PropertyGroups->At(0)->TimeStepGroups->At(0)->PropertyCount(), 1);
    }
  }
}

TEST_F(DataContainerTest, AFailedReplaceAnswersFailureAndKeepsTheOldFileAndCounter) {
  ASSERT_NE(Open(37, Form::Binary), nullptr);
  WriteSide(900, ContainerFileBinary(5, 0));
  RescueDataContainerList list(model, 900);
  // The replace hook fails every rename with EACCES. It is reset right after the write so that
  // later tests use real renames.
  RescueSetSideFileReplaceHookForTesting([](const char*, const char*) { return EACCES; });
  const int16_t written = list.WriteSideFile();
  RescueSetSideFileReplaceHookForTesting(nullptr);
  EXPECT_EQ(written, 0);
  // rfind at position 0 checks that the error text starts with the message, the side path and the
  // errno value 13.
  EXPECT_EQ(ErrorText().rfind("Error writing to Rescue Data Container File:" + SidePath(900) + " (13)", 0), 0u)
      << ErrorText();
  EXPECT_EQ(list.SaveCounter, 5);
  EXPECT_EQ(arraytest::FileText(SidePath(900)), ContainerFileBinary(5, 0));
  // A failed replace must leave the old file and the counter untouched and must leave no ".tmp"
  // file behind.
  EXPECT_FALSE(RescueStatPath((SidePath(900) + ".tmp").c_str()).exists);
}

TEST_F(DataContainerTest, AWriteIntoAReadOnlyDirectoryAnswersFailureAndKeepsTheOldFile) {
  ASSERT_NE(Open(37, Form::Binary), nullptr);
  // A 1 MiB scratch file system is mounted under the test directory. The test is skipped where
  // mounting is not permitted.
  ScratchMount mount(dir.File("ro"), 1 << 20);
  if (!mount.mounted()) GTEST_SKIP() << "no right to mount a scratch file system here";
  // Moves the main path into the mount so that the side file is read from there and written there.
  model->SetMainPath(dir.File("ro/m.bin").c_str());
  WriteSide(900, ContainerFileBinary(5, 0));
  RescueDataContainerList list(model, 900);
  ASSERT_EQ(list.Containers->count, 1);
  if (!mount.MakeReadOnly()) GTEST_SKIP() << "cannot make the scratch file system read-only";
  EXPECT_EQ(list.WriteSideFile(), 0);
  EXPECT_EQ(list.SaveCounter, 5);
  // The message must name the EROFS number, the ".tmp" file that could not be created and the
  // system's text for EROFS.
  EXPECT_NE(ErrorText().find("Error writing to Rescue Data Container File:" + SidePath(900) + " (" +
                             std::to_string(EROFS) + ") cannot create " + SidePath(900) + ".tmp: " + strerror(EROFS)),
            std::string::npos)
      << ErrorText();
  EXPECT_EQ(arraytest::FileText(SidePath(900)), ContainerFileBinary(5, 0));
}

// ---- the holders' item ----------------------------------------------------------------------------

// A holder's record: one value, then its tagged items.
struct Holder {
  // Owned by Holder and deleted with it. RescueWritePropertiesItem may fill this in by loading the
  // list.
  RescueDataContainerList* list = nullptr;
  // Used as the side-file id when list is null.
  int64_t storedId = 0;
  ~Holder() { delete list; }
};

TEST_F(DataContainerTest, AHolderWritesItsListOrItsStoredIdAndReadsBackTheIdAlone) {
  ASSERT_NE(Open(37, Form::Binary), nullptr);
  WriteSide(900, ContainerFileBinary(5, 0));
  // The item expected from writing the holder's properties. The id is 900 in every case that
  // writes one.
  const std::string item = Rec("properties") + I64(8) + I64(900);
  auto write = [&](Holder& h) {
    // Written runs the writer against a binary version-37 stream and returns the bytes it
    // produced.
    return Written(c, true, 37, [&](FILE* f) { RescueWritePropertiesItem(model, c, f, &h.list, h.storedId); });
  };
  // Never loaded, the model not loading all properties: the stored id alone, the file untouched.
  Holder stored;
  stored.storedId = 900;
  // With LoadAllProperties 0 and no list, the item is written from the stored id alone. No list is
  // loaded, and the side file keeps counter 5.
  model->LoadAllProperties = 0;
  EXPECT_EQ(write(stored), item);
  EXPECT_EQ(stored.list, nullptr);
  EXPECT_EQ(arraytest::FileText(SidePath(900)), ContainerFileBinary(5, 0));
  // Loading all properties: the list is loaded first and its file rewritten.
  model->LoadAllProperties = 1;
  EXPECT_EQ(write(stored), item);
  ASSERT_NE(stored.list, nullptr);
  EXPECT_EQ(stored.list->SaveCounter, 6);
  EXPECT_EQ(arraytest::FileText(SidePath(900)), ContainerFileBinary(6, stored.list->Containers->At(0)->Id));
  // Neither a list nor an id: no item.
  Holder none;
  EXPECT_EQ(write(none), "");
  EXPECT_EQ(none.list, nullptr);

  // The stream holds the properties item, an unrelated "other" item and the end marker.
  // RescueReadRecordEnd hands each tagged item to the callback, and only the properties tag yields
  // an id.
  TempStream s(item + Rec("other") + I64(8) + I64(1) + kEod);
  ReadAs as(c, true, 37);
  int64_t id = 0;
  RescueReadRecordEnd(c, s.get(), [&](const char* tag, RescueExtensionBlock& block) {
    if (strcmp(tag, RescuePropertiesItemTag) == 0) id = RescueReadPropertiesItem(block);
  });
  EXPECT_EQ(id, 900);
}

// ---- damaged files ----------------------------------------------------------------------------------

TEST_F(DataContainerTest, EveryPrefixOfAFileLoadsWhollyOrThrowsAndLeavesTheContext) {
  // Every length of the file from 0 to its full size is loaded. Each load must either give the
  // whole container or throw, and in both cases it must leave the context as it found it.
  for (Form form : {Form::Binary, Form::Text}) {
    const bool binary = form == Form::Binary;
    ASSERT_NE(Open(37, form), nullptr);
    const std::string whole = binary ? ContainerFileBinary(5, 0) : ContainerFileText(5, 0);
    const size_t marker = binary ? kMarker.size() : std::string("abracadabra jump jump\n").size();
    for (size_t n = 0; n <= whole.size(); ++n) {
      SCOPED_TRACE(n);
      WriteSide(900, whole.substr(0, n));
      // These sentinel values must survive both a successful load and a thrown one.
      c->BinaryFlag = 7;
      c->ReadFileVersion = 12;
      RescueDataContainerList* list = nullptr;
      const std::string thrown = ThrownText([&] { list = new RescueDataContainerList(model, 900); });
      EXPECT_EQ(c->BinaryFlag, 7);
      EXPECT_EQ(c->ReadFileVersion, 12);
      if (list != nullptr) {
        // The end marker is not read, so only a file cut inside it loads.
        EXPECT_GE(n, whole.size() - marker);
        EXPECT_EQ(list->Containers->count, 1);
        delete list;
      } else {
        EXPECT_FALSE(thrown.empty());
      }
    }
  }
}

// Each case raises one count to a value no real file holds. The load must throw, and the message
// must name that count and the list, before any storage is set aside for it.
TEST_F(DataContainerTest, HostileCountsAreRefusedNamingTheListBeforeTheyAllocate) {
  struct Case {
    void (*set)(modelfile::DataContainerFile&);
    const char* what;
  } cases[] = {
      {[](modelfile::DataContainerFile& f) { f.containerCount = 1000000; }, "data container count"},
      {[](modelfile::DataContainerFile& f) { f.containerCount = 2000000000; }, "data container count"},
      {[](modelfile::DataContainerFile& f) { f.containers[0].propertyCount = 1000000; },
       "data container property count"},
      {[](modelfile::DataContainerFile& f) { f.containers[0].groupCount = 1000000; },
       "data container property group count"},
      {[](modelfile::DataContainerFile& f) { f.containers[0].pairCount = 1000000; }, "name/value pair count"},
      {[](modelfile::DataContainerFile& f) { f.containers[0].groups[0].listCount = 1000000; }, "time-step group count"},
      {[](modelfile::DataContainerFile& f) { f.containers[0].groups[0].timeSteps[0].propertyCount = 1000000; },
       "time-step property count"},
  };
  for (Form form : {Form::Binary, Form::Text}) {
    ASSERT_NE(Open(37, form), nullptr);
    for (const Case& k : cases) {
      SCOPED_TRACE(k.what);
      modelfile::DataContainerFile file;
      file.containers = {SampleFullContainer(0)};
      // Only the count field changes; the body still holds one container as written by
      // SampleFullContainer.
      k.set(file);
      WriteSide(900, modelfile::WriteDataContainerFile(m, file));
      // The list is deleted at once if construction does not throw. Only the thrown text matters
      // here.
      const std::string thrown = ThrownText([&] { delete new RescueDataContainerList(model, 900); });
      EXPECT_NE(thrown.find(k.what), std::string::npos) << thrown;
    }
  }
  // A count of 0 or less is an empty list.
  for (int64_t count : {int64_t{0}, int64_t{-3}}) {
    modelfile::DataContainerFile file;
    file.containerCount = count;
    WriteSide(900, modelfile::WriteDataContainerFile(m, file));
    RescueDataContainerList list(model, 900);
    EXPECT_EQ(list.Containers->count, 0);
  }
}

}  // namespace
