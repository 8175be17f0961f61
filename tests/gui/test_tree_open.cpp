// Opening a model in the tree: behind the progress dialog, over an open model,
// Reload, and what a failed or interrupted open or build leaves behind.
#include <gtest/gtest.h>
#include <wx/eventfilter.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ModelFileWriter.h"
#include "RescueFramework.h"
#include "RescueIdList.h"
#include "RescuePropertyGroup.h"
#include "TreeTestKit.h"

#if defined(__SANITIZE_ADDRESS__)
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

// Freed memory stays poisoned under the address sanitizer, so an object that
// was deleted is told from one that leaked; without it this cannot be seen.
bool Deleted(const void* object) {
#ifdef QUORVANE_TEST_ASAN
  return __asan_address_is_poisoned(object) != 0;
#else
  (void)object;
  return true;
#endif
}

// Sees the tree and the list while an open's progress dialog is up, that is,
// while the library reads the new model.
class WhileLoading : public wxEventFilter {
 public:
  explicit WhileLoading(QuorvaneFrame* frame) : frame(frame) { wxEvtHandler::AddFilter(this); }
  ~WhileLoading() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (dynamic_cast<wxGenericProgressDialog*>(event.GetEventObject()) != nullptr) {
      seen = true;
      nodes = std::max(nodes, frame->GetTree()->GetCount());
      rows = std::max(rows, Rows(frame->GetPropertyList()).size());
    }
    return Event_Skip;
  }
  QuorvaneFrame* frame;
  bool seen = false;
  unsigned nodes = 0;
  size_t rows = 0;
};

TEST_F(TreeTest, FailedOpenLogsThePathAndLeavesAnEmptyUsableFrame) {
  LogCapture log;
  QuorvaneFrame* frame = Open("/nonexistent/100%s.bin");
  QuorvaneTree* tree = frame->GetTree();
  EXPECT_EQ(log.Errors(), std::vector<wxString>{"Unable to open RESCUE model /nonexistent/100%s.bin"});
  EXPECT_EQ(tree->GetFile(), "");
  EXPECT_EQ(tree->GetContext(), nullptr);
  EXPECT_EQ(tree->GetModel(), nullptr);
  EXPECT_TRUE(Nodes(tree).empty());
  EXPECT_TRUE(Rows(frame->GetPropertyList()).empty());
  EXPECT_FALSE(AnyProgressDialog());
  EXPECT_TRUE(frame->IsEnabled());

  // Reload tries the emptied path and fails the same way; the options still answer.
  tree->Reload();
  ASSERT_EQ(log.Errors().size(), 2u);
  EXPECT_EQ(log.Errors()[1], "Unable to open RESCUE model ");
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
  dir.Write("cut 100%s.bin", Bytes(example.begin(), example.begin() + example.size() / 2));
  const wxString thrown = ThrownWhileOpening(cut);
  ASSERT_FALSE(thrown.empty());
  struct Case {
    std::string path;
    wxString details;
  };
  const Case cases[] = {{dir.File("missing.bin"), ""}, {cut, thrown}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FlushLog();
    ModalAnswer answer(wxID_OK);
    QuorvaneFrame* frame = Open(c.path);
    ASSERT_TRUE(PumpUntil([&] { return FlushLog(), !answer.shown.empty(); }));
    Pump();
    ASSERT_EQ(answer.shown.size(), 1u);
    const ModalAnswer::Shown& box = answer.shown[0];
    EXPECT_EQ(box.kind, "message");
    EXPECT_EQ(box.message, "Unable to open RESCUE model " + wxString::FromUTF8(c.path.c_str()));
    EXPECT_EQ(box.extended, c.details);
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

  dir.Write("copy.bin", Bytes(example.begin(), example.begin() + example.size() / 2));
  const wxString thrown = ThrownWhileOpening(path);
  ASSERT_FALSE(thrown.empty());
  FlushLog();
  ModalAnswer answer(wxID_OK);
  SendMenu(second, ID_RELOAD);
  ASSERT_TRUE(PumpUntil([&] { return FlushLog(), !answer.shown.empty(); }));
  Pump();
  ASSERT_EQ(answer.shown.size(), 1u);
  EXPECT_EQ(answer.shown[0].parent, second);
  EXPECT_EQ(answer.shown[0].message, "Unable to open RESCUE model " + wxString(path));
  EXPECT_EQ(answer.shown[0].extended, thrown);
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
  const Case cases[] = {{ExampleText(), "Example Text"}, {Example(), "Example"}, {"/nonexistent/model.bin", ""}};
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const RescueContext* oldContext = tree->GetContext();
    const RescueModel* oldModel = tree->GetModel();
    ASSERT_NE(oldModel, nullptr);
    {
      WhileLoading loading(frame);
      tree->OpenModel(c.path);
      // Nothing that points into the old model outlives it.
      EXPECT_TRUE(loading.seen);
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
      if (data->context != nullptr) {
        EXPECT_EQ(data->context, tree->GetContext());
      }
    }
    if (c.name.empty()) {
      EXPECT_EQ(tree->GetContext(), nullptr);
      EXPECT_TRUE(Nodes(tree).empty());
      EXPECT_TRUE(Rows(frame->GetPropertyList()).empty());
      break;
    }
    EXPECT_EQ(Nodes(tree).size(), ExampleNodes().size());
    EXPECT_EQ(Rows(frame->GetPropertyList())[0], "ModelName=" + c.name);
    EXPECT_EQ(Select(frame, {"Model (" + c.name + ")", "Unit (Lower Sand)"}),
              (Lines{"UnitName=Lower Sand", "PropertyGroupCount=1"}));
  }
  EXPECT_EQ(log.Errors(), std::vector<wxString>{"Unable to open RESCUE model /nonexistent/model.bin"});
}

// The message the library throws when the model's document list is first asked for.
wxString ThrownReadingDocuments(const std::string& path) {
  RescueContext context;
  std::unique_ptr<RescueModel> model(RescueOpenModel(&context, path.c_str()));
  if (model == nullptr) return wxString();
  try {
    model->GetDocumentList();
  } catch (const char* message) {
    return message;
  }
  return wxString();
}

// The document file is read while the tree is built: its failure is named in
// the box, the DocumentList node stays without children and every other node is made.
TEST_F(TreeTest, ADocumentFileThatFailsWhileTheTreeIsBuiltIsNamedAndEveryOtherNodeIsMade) {
  TempDir dir;
  // A small model whose document count names a document that is not there.
  const std::string missing = dir.File("documents.txt");
  modelfile::Model m;
  m.form = modelfile::Form::Text;
  m.name = "Documents";
  m.units = {{10, "Only Unit", 0, 0, 0, 0, 0, {}}};
  m.items = {{"documents", {modelfile::ItemValue::Int64(900)}}};
  ASSERT_TRUE(modelfile::WriteModelFile(m, missing));
  dir.Write("documents.txt.900", std::string("Rescue Document File Version 1\n1\n1\n"));
  // The example model with its document file cut in half.
  dir.MakeDir("cut");
  const std::string cut = dir.File("cut/Example.bin");
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(Example()).parent_path())) {
    Bytes bytes = ReadFileBytes(entry.path().string());
    const std::string text(bytes.begin(), bytes.end());
    if (text.find("Rescue Document File") != std::string::npos) bytes.resize(bytes.size() / 2);
    dir.Write("cut/" + entry.path().filename().string(), bytes);
  }
  Lines cutNodes = ExampleNodes();
  cutNodes.resize(cutNodes.size() - 2);  // the two documents

  struct Case {
    std::string path;
    std::string model;
    Lines nodes;
    std::string unit;
    Lines unitRows;
  };
  const Case cases[] = {
      {missing,
       "Documents",
       {"Context", "Model (Documents) +", "  CoordinateSystem", "    CoordinateSystemAxis", "    CoordinateSystemAxis",
        "    CoordinateSystemAxis", "  Unit (Only Unit)", "  DocumentList"},
       "Unit (Only Unit)",
       {"UnitName=Only Unit", "PropertyGroupCount=0"}},
      {cut, "Example", cutNodes, "Unit (Upper Sand)", {"UnitName=Upper Sand", "PropertyGroupCount=1"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const wxString thrown = ThrownReadingDocuments(c.path);
    ASSERT_FALSE(thrown.empty());
    const wxString headline = "Unable to read the document list of RESCUE model " + wxString(c.path);
    QuorvaneFrame* frame = nullptr;
    const ModalAnswer::Shown box = BoxShownBy([&] { frame = Open(c.path); });
    EXPECT_EQ(box.message, headline);
    EXPECT_EQ(box.extended, thrown);
    EXPECT_EQ(box.style & (wxICON_MASK | wxOK | wxCANCEL), wxICON_ERROR | wxOK);
    EXPECT_EQ(box.parent, frame);

    QuorvaneTree* tree = frame->GetTree();
    ASSERT_NE(tree->GetModel(), nullptr);
    EXPECT_EQ(Nodes(tree), c.nodes);
    EXPECT_EQ(Rows(frame->GetPropertyList())[0], "ModelName=" + c.model);
    EXPECT_FALSE(AnyProgressDialog());
    // The failing node carries nothing; the others still show their objects.
    EXPECT_EQ(Select(frame, {"Model (" + c.model + ")", "DocumentList"}), Lines{});
    EXPECT_EQ(StatusOf(frame), "No object found for this DocumentList");
    EXPECT_EQ(Select(frame, {"Model (" + c.model + ")", c.unit}), c.unitRows);

    // Reload goes the same way.
    const ModalAnswer::Shown again = BoxShownBy([&] { tree->Reload(); });
    EXPECT_EQ(again.message, headline);
    EXPECT_EQ(again.extended, thrown);
    EXPECT_EQ(Nodes(tree), c.nodes);
    DestroyAllTopLevelWindows();
  }
}

// A throw outside the build's reads of side files (here a time step resolving
// its property ids) stops the build where it happened; the box says so, the
// nodes made stay and the model node opens.
TEST_F(TreeTest, AnyOtherThrowWhileTheTreeIsBuiltKeepsTheNodesMadeAndOpensTheModelNode) {
  QuorvaneFrame* frame = Open(Example());
  QuorvaneTree* tree = frame->GetTree();
  RescueTimeStepGroup* step = tree->GetModel()->Units->At(0)->PropertyGroups->At(0)->TimeStepGroups->At(0);
  // Property ids, resolved on the next request, waiting for more properties than memory can hold.
  ASSERT_EQ(step->PendingPropertyIds, nullptr);
  step->PendingPropertyIds = new RescueIdList;
  step->PendingPropertyIds->count = INT64_MAX / 2;
  step->Model = tree->GetModel();
  wxString thrown;
  try {
    step->PropertyCount();
  } catch (const char* message) {
    thrown = message;
  }
  ASSERT_FALSE(thrown.empty());

  const ModalAnswer::Shown box = BoxShownBy([&] { tree->RebuildTree(); });
  EXPECT_EQ(box.message, "Unable to build the tree of RESCUE model " + wxString(Example()));
  EXPECT_EQ(box.extended, thrown);
  EXPECT_EQ(box.parent, frame);
  const Lines all = ExampleNodes();
  EXPECT_EQ(Nodes(tree), Lines(all.begin(), all.begin() + 10));  // up to the step's own node
  EXPECT_EQ(Select(frame, {"Model (Example)", "Unit (Upper Sand)"}),
            (Lines{"UnitName=Upper Sand", "PropertyGroupCount=1"}));
  step->PendingPropertyIds->count = 0;
  step->Model = nullptr;
}

TEST_F(TreeTest, ReloadRebuildsTheTreeWithFreshObjects) {
  QuorvaneFrame* frame = Open(Example());
  QuorvaneTree* tree = frame->GetTree();
  const Lines before = Nodes(tree);
  Select(frame, {"Model (Example)", "CoordinateSystem (ED50 UTM 31N)", "Vertex (Origin)"});
  tree->Expand(FindNode(tree, {"Model (Example)", "CoordinateSystem (ED50 UTM 31N)"}));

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

// Records every Update the monitor makes.
class RecordingDialog : public wxProgressDialog {
 public:
  RecordingDialog() : wxProgressDialog("Loading", "Starting", 100, nullptr, wxPD_APP_MODAL | wxPD_AUTO_HIDE) {}
  ~RecordingDialog() override { *deleted = true; }
  bool Update(int value, const wxString& message, bool* skip) override {
    values->push_back(value);
    messages->push_back(Utf8(message));
    return wxProgressDialog::Update(value, message, skip);
  }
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

  context.Report("Gr\xE5 %s");
  context.Report(nullptr);
  for (int i = 0; i < 99; ++i) context.Report("Units");
  ASSERT_EQ(values->size(), 101u);
  EXPECT_EQ((*messages)[0], "Gr\xC3\xA5 %s");
  EXPECT_EQ((*messages)[1], "");
  EXPECT_EQ((*values)[0], 1);
  EXPECT_EQ((*values)[98], 99);
  EXPECT_EQ((*values)[99], 0);
  EXPECT_EQ((*values)[100], 1);

  monitor.Finish();
  EXPECT_EQ(values->back(), 100);
  EXPECT_EQ(messages->back(), "");
  EXPECT_TRUE(*deleted);
  EXPECT_EQ(monitor.GetDialog(), nullptr);
  EXPECT_EQ(context.ProgressReporter, nullptr);
  // Nothing reaches the gone dialog.
  monitor.Report("late");
  EXPECT_EQ(values->size(), 102u);
}

TEST(ProgressMonitorTest, MonitorThatGoesWithoutFinishingTakesItsDialogAndLeavesTheContext) {
  RecordingDialog* dialog = new RecordingDialog;
  const auto deleted = dialog->deleted;
  RescueContext context;
  {
    ProgressMonitor monitor(dialog);
    monitor.Attach(&context);
  }
  EXPECT_TRUE(*deleted);
  EXPECT_EQ(context.ProgressReporter, nullptr);
  context.Report("after");
}

TEST_F(TreeTest, ProgressDialogReceivesTheLibraryTexts) {
  RecordingDialog* dialog = new RecordingDialog;
  const auto values = dialog->values;
  const auto messages = dialog->messages;
  RescueContext context;
  ProgressMonitor monitor(dialog);
  monitor.Attach(&context);
  std::unique_ptr<RescueModel> model(RescueOpenModel(&context, Example().c_str()));
  ASSERT_NE(model, nullptr);
  monitor.Finish();

  ASSERT_GE(messages->size(), 3u);
  EXPECT_EQ(messages->front(), "Coordinate System");
  for (const char* text : {"Upper Sand", "Histories", "Event Descriptions", "Relinking units", "Relinking histories"})
    EXPECT_NE(std::find(messages->begin(), messages->end(), text), messages->end()) << text;
  EXPECT_EQ((*messages)[messages->size() - 2], "Relinking global geometry property groups");
  for (size_t i = 0; i + 1 < values->size(); ++i) EXPECT_EQ((*values)[i], static_cast<int>(i + 1));
  EXPECT_EQ(values->back(), 100);
}

}  // namespace
