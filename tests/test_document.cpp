// Documents and the model's document list read from the "Rescue Document
// File": both forms against bytes written out from the layout, name flags,
// repeated strings, growth of the list, the form it is read in, the source
// path, and damaged files.
#include <gtest/gtest.h>

#include <string>

#include "ModelTestKit.h"
#include "ObjectTestKit.h"
#include "RecordTestKit.h"
#include "RescueDocument.h"

using namespace recordtest;
using modelfile::Form;

namespace {

const char* Text(const RescueString* s) { return s != nullptr && s->text != nullptr ? s->text : "(null)"; }

// Three documents: named "Report" with a string stored twice; without a name
// (flag 0) with a string that needs escaping in text; flag 2, no strings, an item.
std::string DocumentFile(bool binary) {
  if (!binary)
    return "Rescue Document File Version 1\n5\n3\n"
           "201\n7\n1\n6\nReport\n2\n5\nalpha\n5\nalpha\nEOD\n"
           "202\n0\n0\n1\n10\nbeta+%2f+1\nEOD\n"
           "203\n-3\n2\n0\nmore\n1\n4\nabc\nEOD\n";
  return "\x01" "Rescue Document File" + I64(5) + I64(3) +
         I64(201) + I64(7) + I64(1) + I64(6) + Rec("Report") + I64(2) + I64(5) + Rec("alpha") + I64(5) + Rec("alpha") +
         kEod +
         I64(202) + I64(0) + I64(0) + I64(1) + I64(8) + Rec("beta / 1") + kEod +
         I64(203) + I64(-3) + I64(2) + I64(0) + Rec("more") + I64(4) + "abcd" + kEod;
}

class DocumentTest : public testing::TestWithParam<Form> {
 protected:
  bool Binary() const { return GetParam() == Form::Binary; }

  // A model whose main file names the document list 9000.
  RescueModel* Open() {
    modelfile::Model m = SampleModel(37, GetParam());
    m.items = {{"documents", {modelfile::ItemValue::Int64(9000)}}};
    opened = WriteAndOpen(dir, m);
    EXPECT_NE(opened->model, nullptr) << opened->thrown;
    return opened->model.get();
  }
  void WriteSide(const std::string& bytes) { dir.Write(ModelFileName(SampleModel(37, GetParam())) + ".9000", bytes); }

  TempDir dir;
  std::unique_ptr<OpenedModel> opened;
};

TEST_P(DocumentTest, ReadsNamesStringsAndValuesOfEveryDocument) {
  RescueModel* model = Open();
  WriteSide(DocumentFile(Binary()));
  RescueDocumentList* list = model->GetDocumentList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Id, 9000);
  EXPECT_EQ(list->SaveCounter, 5);
  ASSERT_EQ(list->Count, 3);
  EXPECT_EQ(list->Capacity, 10);
  EXPECT_EQ(list->Model, model);

  RescueDocument* report = list->GetDocument(0);
  EXPECT_EQ(report->Id, 201);
  EXPECT_EQ(report->isA, R_DOCUMENT);
  EXPECT_EQ(report->Model, model);
  EXPECT_EQ(report->StoredValue, 7);
  EXPECT_STREQ(Text(report->DocumentName()), "Report");
  ASSERT_NE(report->Strings, nullptr);
  ASSERT_EQ(report->Strings->CountAsInt(), 1);  // the repeated string is kept once
  EXPECT_STREQ(Text(report->Strings->At(0)), "alpha");

  RescueDocument* plain = list->GetDocument(1);
  EXPECT_EQ(plain->DocumentName(), nullptr);  // name flag 0
  ASSERT_EQ(plain->Strings->CountAsInt(), 1);
  EXPECT_STREQ(Text(plain->Strings->At(0)), "beta / 1");

  RescueDocument* other = list->GetDocument(2);
  EXPECT_EQ(other->DocumentName(), nullptr);  // name flag 2
  EXPECT_EQ(other->Strings, nullptr);
  EXPECT_EQ(other->StoredValue, -3);
  EXPECT_EQ(list->GetDocument(3), nullptr);
  EXPECT_EQ(list->GetDocument(-1), nullptr);
  EXPECT_GT(opened->context->NextId, 9000);
}

// Both kinds answer only their base's questions; their stored codes tell them apart.
TEST_P(DocumentTest, DocumentsAndTheirListAnswerOnlyTheHistoryObjectsQuestions) {
  RescueModel* model = Open();
  WriteSide(DocumentFile(Binary()));
  RescueDocumentList* list = model->GetDocumentList();
  EXPECT_EQ(list->isA, R_DOCUMENT_LIST);
  for (RescueObject* object : {static_cast<RescueObject*>(list), static_cast<RescueObject*>(list->GetDocument(0))}) {
    EXPECT_EQ(object->IsA(R_HISTORY_OBJECT), 1);
    EXPECT_EQ(object->IsA(R_OBJECT), 1);
    EXPECT_EQ(object->IsA(R_DOCUMENT), 0);
    EXPECT_EQ(object->IsA(R_DOCUMENT_LIST), 0);
    EXPECT_EQ(object->NameMatches("Report"), 0);
  }
}

TEST_P(DocumentTest, TwelveDocumentsGrowTheArrayToTwenty) {
  RescueModel* model = Open();
  modelfile::DocumentFile file;
  for (int i = 0; i < 12; ++i) {
    modelfile::Document document;
    document.id = 300 + i;
    document.nameFlag = 1;
    document.name = "Doc " + std::to_string(i);
    file.documents.push_back(document);
  }
  WriteSide(modelfile::WriteDocumentFile(SampleModel(37, GetParam()), file));
  RescueDocumentList* list = model->GetDocumentList();
  ASSERT_EQ(list->Count, 12);
  EXPECT_EQ(list->Capacity, 20);
  EXPECT_STREQ(Text(list->GetDocument(11)->DocumentName()), "Doc 11");
}

// Whatever form a side file read before left in the context, the list is read
// in the model's; whatever version, every document ends in its tagged items.
TEST_P(DocumentTest, TheListIsReadInTheModelsFormAndLeavesTheContextsAlone) {
  struct Case {
    const char* name;
    bool otherForm;
    int32_t version;
  };
  const Case cases[] = {{"the other form", true, 37}, {"version 36", false, 36}, {"version 20", false, 20}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RescueModel* model = Open();
    WriteSide(DocumentFile(Binary()));
    RescueContext* c = opened->context.get();
    const int16_t form = k.otherForm ? !Binary() : Binary();
    c->BinaryFlag = form;
    c->ReadFileVersion = k.version;
    RescueDocumentList* list = model->GetDocumentList();
    ASSERT_EQ(list->Count, 3);
    // Each document is read in step after the items of the one before.
    EXPECT_EQ(list->GetDocument(1)->Id, 202);
    ASSERT_NE(list->GetDocument(1)->Strings, nullptr);
    EXPECT_STREQ(Text(list->GetDocument(1)->Strings->At(0)), "beta / 1");
    EXPECT_EQ(list->GetDocument(2)->Id, 203);
    EXPECT_EQ(list->GetDocument(2)->StoredValue, -3);
    EXPECT_EQ(c->BinaryFlag, form);
    EXPECT_EQ(c->ReadFileVersion, k.version);
  }
}

TEST_P(DocumentTest, TheSourcePathIsReadBeforeTheMainPath) {
  RescueModel* model = Open();
  WriteSide(DocumentFile(Binary()));
  TempDir source;
  const std::string other = source.File("o.bin");
  model->SetSourcePath(other.c_str());
  // No list beside the source: an empty list with the stored id, and no message.
  RescueDocumentList* list = model->GetDocumentList();
  EXPECT_EQ(list->Count, 0);
  EXPECT_EQ(list->Id, 9000);
  EXPECT_EQ(opened->context->ErrorText, nullptr);
  delete model->DocumentList;
  model->DocumentList = nullptr;
  source.Write("o.bin.9000", DocumentFile(Binary()));
  EXPECT_EQ(model->GetDocumentList()->Count, 3);
}

TEST_P(DocumentTest, EveryPrefixOfTheFileIsReadWhollyOrRefused) {
  RescueModel* model = Open();
  const std::string whole = DocumentFile(Binary());
  for (size_t n = 0; n <= whole.size(); ++n) {
    SCOPED_TRACE(n);
    WriteSide(whole.substr(0, n));
    delete model->DocumentList;
    model->DocumentList = nullptr;
    const std::string thrown = ThrownText([&] { model->GetDocumentList(); });
    if (thrown.empty()) {
      EXPECT_EQ(model->DocumentList->Count, 3);
    } else {
      EXPECT_EQ(model->DocumentList, nullptr);
    }
  }
  // The end of the body is not tested: bytes after the last document are not read.
  WriteSide(whole + "trailing bytes\n");
  delete model->DocumentList;
  model->DocumentList = nullptr;
  EXPECT_EQ(model->GetDocumentList()->Count, 3);
}

TEST_P(DocumentTest, HostileCountsAndLengthsAreRefusedBeforeTheyAllocate) {
  RescueModel* model = Open();
  const bool binary = Binary();
  auto header = [&](int64_t count) {
    return binary ? "\x01" "Rescue Document File" + I64(5) + I64(count)
                  : "Rescue Document File Version 1\n5\n" + std::to_string(count) + "\n";
  };
  auto number = [&](int64_t value) { return binary ? I64(value) : std::to_string(value) + "\n"; };
  const std::string eod = binary ? kEod : "EOD\n";
  struct Case {
    std::string bytes;
    const char* message;
  } cases[] = {
      {header(1000000), "document count"},
      {header(-1), "document count"},
      {header(1) + number(201) + number(0) + number(0) + number(1000000) + eod, "document string count"},
      {header(1) + number(201) + number(0) + number(1) + number(1000000) + eod, "string length"},
      {header(1) + number(201) + number(0) + number(0) + number(1) + number(1000000) + eod, "string length"},
  };
  for (const Case& k : cases) {
    WriteSide(k.bytes);
    delete model->DocumentList;
    model->DocumentList = nullptr;
    const std::string thrown = ThrownText([&] { model->GetDocumentList(); });
    EXPECT_NE(thrown.find(k.message), std::string::npos) << thrown;
    EXPECT_EQ(model->DocumentList, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, DocumentTest, testing::Values(Form::Binary, Form::Text),
                         [](const testing::TestParamInfo<Form>& info) {
                           return std::string(info.param == Form::Binary ? "Binary" : "Text");
                         });

}  // namespace
