// What a read model answers: its creator record and IJK preference, its tagged
// items and document list, the type dispatcher and history links through the
// model, and the side-file seam.
#include <gtest/gtest.h>

#include <string>

#include "ModelTestKit.h"
#include "RescueCoordinateSystem.h"
#include "RescueDocument.h"
#include "RescueFramework.h"
#include "RescueLogicalOrder.h"
#include "RescueLookup.h"
#include "RescueReferenceSet.h"
#include "RescueWellbore.h"

using modelfile::Form;
using modelfile::ItemValue;

namespace {

// Converts a returned RescueString to std::string and deletes it, so the caller must not touch s
// afterwards. A null string or a null text becomes "(null)", which lets the tests compare null
// answers as ordinary text.
std::string Take(RescueString* s) {
  std::string text = s != nullptr && s->text != nullptr ? s->text : "(null)";
  delete s;
  return text;
}

// Builds a history record that sets only the id and the two descriptions; every other field keeps
// its default, so it has no parents, inputs or outputs.
modelfile::History Record(int64_t id, const std::string& change, const std::string& parsable) {
  modelfile::History h;
  h.id = id;
  h.changeDescription = change;
  h.parsableDescription = parsable;
  return h;
}

// Writes m into dir and opens it; the result carries the model, the context and any thrown text.
std::unique_ptr<OpenedModel> OpenWith(const TempDir& dir, modelfile::Model m) { return WriteAndOpen(dir, m); }

// Sample history 41 sits between a plain "Edited" record and a later creator record. Expecting id
// 41 shows that the first record whose change description marks it as a creator record wins, not
// the first in the list and not a later match. Every field below is then cut from that record's
// parsable description.
TEST(ModelCreatorRecord, FieldsComeFromTheFirstCreatorRecord) {
  modelfile::Model m = SampleModel(37, Form::Text);
  m.histories = {Record(40, "Edited", "<vendor>Other</vendor>"), m.histories[0],
                 Record(42, "Rescue Creator Record: second", "<vendor>Late</vendor>")};
  TempDir dir;
  auto opened = OpenWith(dir, m);
  RescueModel* model = opened->model.get();
  ASSERT_NE(model, nullptr) << opened->thrown;
  EXPECT_EQ(model->CreatorRecord()->Id, 41);
  EXPECT_EQ(Take(model->VendorName()), "ACME");
  EXPECT_EQ(Take(model->VendorVersion()), "2.1");
  EXPECT_EQ(Take(model->ModelDate()), "2024-05-01");
  EXPECT_EQ(Take(model->UserName()), "kim");
  // Tags that do not occur in the description give a null string, which Take shows as "(null)".
  EXPECT_EQ(Take(model->CreatorRecordField("<none>", "</vendor>")), "(null)");
}

// One parsable description and the vendor text expected from it; "(null)" stands for a null
// answer, as Take renders it.
struct FieldCase {
  const char* parsable;
  const char* vendor;
};

class ModelCreatorField : public testing::TestWithParam<FieldCase> {};

// Each case stores a single creator record with the given description and checks what VendorName
// cuts from it.
TEST_P(ModelCreatorField, TagsThatAreMissingOrOutOfOrderGiveNullOrEmpty) {
  modelfile::Model m = SampleModel(37, Form::Binary);
  m.histories = {Record(41, "Rescue Creator Record:", GetParam().parsable)};
  TempDir dir;
  auto opened = OpenWith(dir, m);
  ASSERT_NE(opened->model, nullptr) << opened->thrown;
  EXPECT_EQ(Take(opened->model->VendorName()), GetParam().vendor);
}

// An open tag without its end tag, or an end tag without its open tag, gives null. An empty pair,
// or an end tag ahead of the open tag, gives an empty string rather than "ACME". An empty
// description gives null.
INSTANTIATE_TEST_SUITE_P(Texts, ModelCreatorField,
                         testing::Values(FieldCase{"<vendor>ACME</vendor>", "ACME"},
                                         FieldCase{"x<vendor></vendor>", ""},
                                         FieldCase{"<vendor>ACME", "(null)"},
                                         FieldCase{"ACME</vendor>", "(null)"},
                                         FieldCase{"</vendor><vendor>ACME</vendor>", ""},
                                         FieldCase{"", "(null)"}));

// The change description differs from the creator marker only in letter case and is not taken, so
// the match is case sensitive. The only name/value pair is not the IJK one, so IJKPreference is
// null as well.
TEST(ModelCreatorRecord, AModelWithoutOneAnswersNull) {
  modelfile::Model m = SampleModel(37, Form::Binary);
  m.histories = {Record(40, "Rescue creator record: wrong case", "<vendor>ACME</vendor>")};
  m.nameValuePairs = {{"Zone", "North Sea"}};
  TempDir dir;
  auto opened = OpenWith(dir, m);
  ASSERT_NE(opened->model, nullptr) << opened->thrown;
  EXPECT_EQ(opened->model->CreatorRecord(), nullptr);
  EXPECT_EQ(opened->model->VendorName(), nullptr);
  EXPECT_EQ(opened->model->IJKPreference(), nullptr);
}

// ---- tagged items and the document list ---------------------------------------------------

TEST(ModelItems, Version37TakesTheDocumentsAndPropertiesIdsAndSkipsOtherItems) {
  // Both forms are checked. The leading unknown item holds a string and an int; the reader must
  // step over both values to reach the two known items.
  for (Form form : {Form::Binary, Form::Text}) {
    modelfile::Model m = SampleModel(37, form);
    m.items = {{"unknown", {ItemValue::String("skip me"), ItemValue::Int(9)}},
               {"documents", {ItemValue::Int64(7001)}},
               {"properties", {ItemValue::Int64(7002)}}};
    TempDir dir;
    auto opened = OpenWith(dir, m);
    ASSERT_NE(opened->model, nullptr) << opened->thrown;
    EXPECT_EQ(opened->model->DocumentsId, 7001);
    EXPECT_EQ(opened->model->PropertiesId, 7002);
  }
}

TEST(ModelItems, Version36HasNone) {
  modelfile::Model m = SampleModel(36, Form::Binary);
  m.items = {{"documents", {ItemValue::Int64(7001)}}};  // not written below version 37
  TempDir dir;
  auto opened = OpenWith(dir, m);
  ASSERT_NE(opened->model, nullptr) << opened->thrown;
  // With no items read, both ids stay at zero.
  EXPECT_EQ(opened->model->DocumentsId, 0);
  EXPECT_EQ(opened->model->PropertiesId, 0);
}

// Without a stored documents id, the first call makes an empty list and gives it the context's
// next free id. Later calls hand back the same object rather than making another.
TEST(ModelDocuments, WithoutAStoredIdTheListIsEmptyAndMadeOnce) {
  TempDir dir;
  auto opened = OpenWith(dir, SampleModel(37, Form::Binary));
  RescueModel* model = opened->model.get();
  ASSERT_NE(model, nullptr);
  // NextId is captured before the first call, because making the list takes that id.
  const int64_t next = opened->context->NextId;
  RescueDocumentList* list = model->GetDocumentList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(model->GetDocumentList(), list);
  EXPECT_EQ(list->Count, 0);
  EXPECT_EQ(list->Id, next);
  EXPECT_EQ(list->GetDocument(0), nullptr);
  EXPECT_EQ(list->isA, R_DOCUMENT_LIST);
  EXPECT_EQ(list->IsA(R_DOCUMENT_LIST), 0);
}

// A stored id names a side file: the main file's name, a dot, then the id. For example, the id
// 9000 gives the suffix ".9000".
TEST(ModelDocuments, AStoredIdNamesTheSideFile) {
  for (Form form : {Form::Binary, Form::Text}) {
    modelfile::Model m = SampleModel(37, form);
    m.items = {{"documents", {ItemValue::Int64(9000)}}};
    TempDir dir;
    auto opened = OpenWith(dir, m);
    RescueModel* model = opened->model.get();
    ASSERT_NE(model, nullptr) << opened->thrown;
    const std::string side = ModelFileName(m) + ".9000";
    // Builds a side file holding a save counter of 5 and the given document count. The text form
    // puts the title, the counter and the count on separate lines; the binary form carries the
    // same values after its title.
    auto sideFile = [&](int documents) {
      if (form == Form::Text)
        return "Rescue Document File Version 1\n5\n" + std::to_string(documents) + "\n";
      std::string bytes = std::string("\x01Rescue Document File", 21);
      bytes += std::string("\0\0\0\0\0\0\0\x05", 8);
      bytes += std::string("\0\0\0\0\0\0\0", 7) + static_cast<char>(documents);
      return bytes;
    };
    // A count of documents that are not there refuses the file; nothing is kept of the try.
    dir.Write(side, sideFile(2));
    // A refused file surfaces as a thrown C string, not as error text in the context.
    try {
      model->GetDocumentList();
      ADD_FAILURE() << "a document list without its documents was read";
    } catch (const char* message) {
      EXPECT_NE(std::string(message).find("the document count of 2 needs more than"), std::string::npos) << message;
    }
    // The failed read keeps no list, so the next call reads the side file afresh.
    EXPECT_EQ(model->DocumentList, nullptr);

    // After the file is rewritten with a count of zero, the same model reads it.
    dir.Write(side, sideFile(0));
    RescueDocumentList* list = model->GetDocumentList();
    EXPECT_EQ(list->Id, 9000);
    EXPECT_EQ(list->SaveCounter, 5);
    EXPECT_EQ(list->Count, 0);
    // Reading the list moves the context's next free id past the stored id 9000.
    EXPECT_GT(opened->context->NextId, 9000);
  }
}

// A side file that is absent is not an error: the list is empty, keeps the stored id 12, and no
// error text is recorded.
TEST(ModelDocuments, AMissingSideFileGivesAnEmptyListWithTheStoredId) {
  modelfile::Model m = SampleModel(37, Form::Text);
  m.items = {{"documents", {ItemValue::Int64(12)}}};
  TempDir dir;
  auto opened = OpenWith(dir, m);
  ASSERT_NE(opened->model, nullptr) << opened->thrown;
  RescueDocumentList* list = opened->model->GetDocumentList();
  EXPECT_EQ(list->Id, 12);
  EXPECT_EQ(list->Count, 0);
  EXPECT_EQ(opened->context->ErrorText, nullptr);
}

// ---- the dispatcher and histories through the model ---------------------------------------------

TEST(ModelDispatcher, ModelBackedCodesAnswerThroughTheFinders) {
  TempDir dir;
  auto opened = OpenWith(dir, SampleModel(37, Form::Binary));
  RescueModel* model = opened->model.get();
  ASSERT_NE(model, nullptr);
  // RescueModelFinder gives the model as its finder base and passes null through.
  EXPECT_EQ(RescueModelFinder(model), static_cast<RescueObjectFinder*>(model));
  EXPECT_EQ(RescueModelFinder(nullptr), nullptr);
  // Each case pairs a kind code and an id with the object expected. The finders keep kinds apart:
  // id 22 is a horizon, so the unit code finds nothing for it. A logical order is not found even
  // by its own id.
  struct Case {
    int32_t code;
    int64_t id;
    RescueObject* expected;
  } cases[] = {
      {R_MODEL, 12345, model},
      {R_UNIT, 12, model->Units->At(1)},
      {R_UNIT, 22, nullptr},
      {R_HORIZON, 22, model->Horizons->At(1)},
      {R_COORDINATE_SYSTEM, 500, model->CoordinateSystem},
      {R_HISTORY, 41, model->Histories->At(0)},
      {R_EVENT_DESCR, 61, model->EventDescriptions->At(0)},
      {R_RESERVOIR, 81, nullptr},  // no finder for reservoirs
      {R_WELLBORE, 71, model->Wellbores->At(0)},
      {R_LOOKUP, 91, model->Lookups->At(0)},
      {R_LOOKUP, 92, nullptr},  // an item of the lookup
      {R_LOGICAL_ORDER, model->LogicalOrder->Id, nullptr},
      {R_PROPERTY, 1, nullptr},  // the load indexes are gone after the open
      {R_WELLBORE_PROPERTY, 74, nullptr},
      {22, 11, nullptr},
  };
  // SCOPED_TRACE names the failing code and id.
  for (const Case& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code) + " id " + std::to_string(c.id));
    EXPECT_EQ(RescueFindObject(model, c.code, c.id), c.expected);
  }
  // No object of these kinds holds the unit's id 11, so their codes find nothing for it.
  for (int32_t code : {R_BLOCK, R_SECTION, R_BLOCK_UNIT, R_BLOCK_UNIT_HORIZON_SURFACE, R_SURFACE,
                       R_REFERENCE_SURFACE, R_GEOBODY, R_IJ_SURFACE, R_FAULT_INTERSECTION, R_WIREFRAME})
    EXPECT_EQ(model->FindModelObject(code, 11), nullptr) << code;
  // The typed finder agrees with the dispatcher: unit 11 is the first unit.
  EXPECT_EQ(model->FindUnit(11), model->Units->At(0));
  EXPECT_EQ(model->FindEventDescr(62), nullptr);
  EXPECT_EQ(model->FindGeometry(1), nullptr);
  EXPECT_EQ(model->FindGeometryProperty(1), nullptr);
  // IsA answers 1 for the model's own kind and for the history-object kind it shares, and 0 for an
  // unrelated kind.
  EXPECT_EQ(model->IsA(R_MODEL), 1);
  EXPECT_EQ(model->IsA(R_HISTORY_OBJECT), 1);
  EXPECT_EQ(model->IsA(R_UNIT), 0);
}

// The added history lists itself as a parent and also names a missing id 77. Its inputs name the
// model, an event description and an unknown code 22; its output names unit 12.
TEST(ModelHistories, RelinkThroughTheModelAndLetGoOnEitherSide) {
  modelfile::Model m = SampleModel(37, Form::Text);
  modelfile::History second = Record(42, "Derived", "");
  second.parentIds = {41, 42, 77};               // its own parent, and one that is not there
  second.inputs = {{2, 1}, {63, 61}, {22, 11}};  // the model, the event description, no kind
  second.outputs = {{4, 12}};
  m.histories.push_back(second);
  TempDir dir;
  auto opened = OpenWith(dir, m);
  RescueModel* model = opened->model.get();
  ASSERT_NE(model, nullptr) << opened->thrown;
  RescueHistory* first = model->Histories->At(0);
  RescueHistory* h = model->Histories->At(1);
  // Relinking drops the missing parent 77, leaving the first history and the history itself. The
  // self-link also shows up among its own children.
  EXPECT_EQ(h->Parents->set->count, 2);
  EXPECT_EQ(h->Parents->At(0), first);
  EXPECT_EQ(h->Parents->At(1), h);
  EXPECT_EQ(h->Children->At(0), h);
  EXPECT_EQ(first->Children->At(0), h);
  // Of the three inputs, the one with the unknown code 22 is dropped. The model gains a back link
  // through InputHistories.
  ASSERT_EQ(h->Inputs->set->count, 2);
  EXPECT_EQ(h->Inputs->At(0), model);
  EXPECT_EQ(model->InputHistories->At(0), h);
  EXPECT_EQ(h->Inputs->At(1), model->EventDescriptions->At(0));
  EXPECT_EQ(h->Outputs->At(0), model->Units->At(1));
  // The stored parent ids are released once relinking is done.
  EXPECT_EQ(h->ParentIds, nullptr);

  // A unit that goes first leaves the history; the model's teardown then frees the rest.
  RescueUnit* lower = model->Units->At(1);
  // The unit is taken out of the units list and the logical order before it is deleted; its
  // deletion then removes it from the history's outputs, leaving a count of zero.
  model->Units->Remove(lower);
  model->LogicalOrder->Remove(lower);
  delete lower;
  EXPECT_EQ(h->Outputs->set->count, 0);

  // The history writes itself through its model's context.
  opened->context->FileVersion = 37;
  TempStream out;
  first->Write(out.get());
  // rfind with position 0 checks that the output starts with the history's header line and its id
  // 41.
  EXPECT_EQ(out.Text().rfind("; RescueHistory\n41\n", 0), 0u);
}

// ---- the side-file seam and the stored widths ---------------------------------------------------

TEST(ModelSideFiles, TheModelServesItsSideFilesWithItsPathsWidthsAndLists) {
  modelfile::Model m = SampleModel(36, Form::Binary);  // code version 36.9: 4-byte ids
  TempDir dir;
  auto opened = OpenWith(dir, m);
  RescueModel* model = opened->model.get();
  ASSERT_NE(model, nullptr) << opened->thrown;
  RescueContext* c = opened->context.get();
  RescueSideFileHost* host = model;
  // The main path is the file that was actually opened.
  EXPECT_STREQ(host->HostMainPath(), dir.File("m.bin").c_str());
  // There is no source path until SetSourcePath gives one.
  EXPECT_EQ(host->HostSourcePath(), nullptr);
  model->SetSourcePath(dir.File("other.bin").c_str());
  EXPECT_STREQ(host->HostSourcePath(), dir.File("other.bin").c_str());
  EXPECT_EQ(host->HostReadFileVersion(), 36);
  EXPECT_EQ(host->HostCodeVersionMajor(), 36);
  EXPECT_EQ(host->HostCodeVersionMinor(), 9);
  EXPECT_EQ(host->HostBinaryFlag(), 1);
  EXPECT_EQ(host->HostCoordinateSystem(), model->CoordinateSystem);
  EXPECT_EQ(host->HostContext(), c);

  // RestoreContextWidths copies the model's stored widths back into the context, overwriting the
  // 8-byte values set here with 4, 4 and swap 1. SaveContextWidths copies in the other direction.
  c->IntWidth = c->RunCountWidth = 8;
  c->IntSwap = 0;
  model->RestoreContextWidths();
  EXPECT_EQ(c->IntWidth, 4);
  EXPECT_EQ(c->RunCountWidth, 4);
  EXPECT_EQ(c->IntSwap, 1);
  c->IntWidth = 8;
  model->SaveContextWidths();
  EXPECT_EQ(model->IntWidth, 8);

  // ContextForWrite always hands back the model's own context, setting its Limit32Bit from the
  // argument.
  c->Limit32Bit = 0;
  EXPECT_EQ(model->ContextForWrite(0), c);
  EXPECT_EQ(c->Limit32Bit, 0);
  EXPECT_EQ(model->ContextForWrite(1), c);
  EXPECT_EQ(c->Limit32Bit, 1);

  // Names queued for deletion are kept exactly as given, even relative ones.
  model->QueueFileForDeletion("a.1");
  ASSERT_EQ(model->FilesToDelete()->CountAsInt(), 1);
  EXPECT_STREQ(model->FilesToDelete()->At(0)->text, "a.1");
  host->BackUpFile(dir.File("m.bin.77").c_str());  // nothing there to back up
  // A backup that cannot be made records the full path among the failed backups.
  ASSERT_EQ(model->FailedBackups()->CountAsInt(), 1);
  EXPECT_STREQ(model->FailedBackups()->At(0)->text, dir.File("m.bin.77").c_str());
}

}  // namespace
