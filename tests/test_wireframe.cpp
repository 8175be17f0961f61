// Wireframes at work: their side files, loading and the generation stamp,
// stubs and their cache, the owners' get-or-create, the topology operations,
// and the model wireframe file's life cycle (reloads, old models, owners).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "RescueContext.h"
#include "RescuePolyLine.h"
#include "RescueString.h"
#include "RescueTrim.h"
#include "RescueWireframe.h"
#include "RescueWireframeSet.h"
#include "RescueWireframeStub.h"
#include "ObjectTestKit.h"
#include "TestFiles.h"
#include "WireframeTestKit.h"

using modelfile::Form;

namespace {

const int64_t kOwnerId = kSampleOwnerId;

// The defaults give a binary version-37 main file with a version-37 side file.
WireframeModelFiles SampleFiles(int version = 37, Form form = Form::Binary, int sideVersion = 37) {
  return SampleWireframeFiles(version, form, sideVersion);
}

// The model opened and its wireframe file read (the wireframes stay unloaded).
struct Loaded : LoadedWireframeModel {
  // Failures here are recorded, but the object is still built, so each test checks wireframe
  // itself before using it.
  explicit Loaded(const WireframeModelFiles& files) : LoadedWireframeModel(files) {
    EXPECT_NE(model, nullptr) << opened->thrown;
    EXPECT_EQ(loadResult, 1) << opened->ErrorText();
  }
};

// Returns an empty string when the context holds no error text.
std::string ErrorText(RescueContext* c) {
  return c->ErrorText != nullptr && c->ErrorText->text != nullptr ? c->ErrorText->text : "";
}

// ---- the side file -----------------------------------------------------------------------------

TEST(WireframeSideFile, BothFormsLoadAndTheBodyIsReadInOrderWithItsTexts) {
  for (Form form : {Form::Binary, Form::Text}) {
    SCOPED_TRACE(form == Form::Binary ? "binary" : "text");
    Loaded l(SampleFiles(37, form));
    ASSERT_NE(l.wireframe, nullptr);
    // Opening the model reads the wireframe file but leaves each wireframe's side file unread.
    EXPECT_EQ(l.wireframe->Loaded, 0);
    // The reporter is cleared so that only Load's section texts remain, in the order the body
    // holds them.
    l.opened->reporter.texts.clear();
    ASSERT_EQ(l.wireframe->Load(), 1);
    EXPECT_EQ(l.opened->reporter.texts, (std::vector<std::string>{"Poly Lines", "Trim Vertexes", "Edge Sets", "Trim Loops"}));
    EXPECT_EQ(l.wireframe->Loaded, 1);
    EXPECT_EQ(l.wireframe->Modified, 0);
    EXPECT_EQ(l.wireframe->PolyLineCount(), 2);
    EXPECT_EQ(l.wireframe->TrimVertexCount(), 2);
    EXPECT_EQ(l.wireframe->EdgeSetCount(), 1);
    EXPECT_EQ(l.wireframe->TrimLoopCount(), 1);
    RescueEdgeSet* edgeSet = l.wireframe->EdgeSets->items[0];
    EXPECT_EQ(edgeSet->isA, R_EDGE_SET);
    EXPECT_EQ(edgeSet->Wireframe, l.wireframe);
    EXPECT_EQ(edgeSet->BoundaryLoops->items[0]->EdgeSet, edgeSet);
    EXPECT_EQ(l.wireframe->PolyLines->items[1]->Wireframe, l.wireframe);
    EXPECT_EQ(l.wireframe->TrimVertexes->items[0]->Wireframe, l.wireframe);
    EXPECT_EQ(l.wireframe->TrimLoops->items[0]->Wireframe, l.wireframe);
    // A header-only read takes the save counter alone.
    l.wireframe->SaveCounter = -1;
    l.wireframe->Unload();
    EXPECT_EQ(l.wireframe->ReadSideFile(l.model->MainPath, 1), 1);
    EXPECT_EQ(l.wireframe->SaveCounter, 0);
    EXPECT_EQ(l.wireframe->Loaded, 0);
  }
}

TEST(WireframeSideFile, ReadingSetsTheSideFilesVersionAndLoadPutsTheCallersBack) {
  // A text side file of 37 under a binary main file of 30 with 4-byte integers.
  WireframeModelFiles files = SampleFiles(30, Form::Binary);
  modelfile::WireframeSideFile& side = files.SideFile(900, 37);
  side.form = Form::Text;
  modelfile::FillSampleLineWork(side, 900);
  Loaded l(files);
  ASSERT_NE(l.wireframe, nullptr);
  RescueContext* c = l.opened->context.get();
  ASSERT_EQ(c->IntWidth, 4);
  c->BinaryFlag = 1;
  c->ReadFileVersion = 30;
  // These values differ from the side file's text form and version 37, so Load has to restore them
  // for these checks to pass.
  c->IntWidth = 8;  // as a caller in the middle of another read might have it
  ASSERT_EQ(l.wireframe->Load(), 1) << ErrorText(c);
  EXPECT_EQ(l.wireframe->PolyLineCount(), 2);
  EXPECT_EQ(c->BinaryFlag, 1);
  EXPECT_EQ(c->ReadFileVersion, 30);
  EXPECT_EQ(c->IntWidth, 8);
  // ReadSideFile itself leaves the side file's form and version in the context.
  l.wireframe->Unload();
  ASSERT_EQ(l.wireframe->ReadSideFile(l.model->MainPath, 0), 1);
  // A direct ReadSideFile leaves the side file's text form and version 37 in the context, unlike
  // Load.
  EXPECT_EQ(c->BinaryFlag, 0);
  EXPECT_EQ(c->ReadFileVersion, 37);
}

TEST(WireframeSideFile, AnotherTitleOrAShortFileIsRefusedWithThePath) {
  // The titles are a misspelt binary title padded with zeros, the same misspelling in text form, a
  // title cut short, and a single byte.
  const std::string titles[] = {std::string("\x25Rescue Wireframe Filx", 22) + std::string(8, '\0'),
                                "Rescue Wireframe Filx Version 37\n0\n", std::string("\x25Rescue Wire", 12), "R"};
  for (const std::string& title : titles) {
    Loaded l(SampleFiles());
    ASSERT_NE(l.wireframe, nullptr);
    // The side file's path is the main path plus "." and the wireframe id 900.
    const std::string path = std::string(l.model->MainPath) + ".900";
    l.WriteSideFile(900, title);
    EXPECT_EQ(l.wireframe->Load(), 0);
    EXPECT_EQ(l.wireframe->Loaded, 0);
    // The message is the fixed text joined directly to the path, with no space between them.
    EXPECT_EQ(ErrorText(l.opened->context.get()), "Not a Rescue Wireframe File:" + path);
  }
}

TEST(WireframeSideFile, AMissingFileOrMainPathFailsSilently) {
  Loaded l(SampleFiles());
  ASSERT_NE(l.wireframe, nullptr);
  // With the side file gone, Load returns 0 without setting error text. A null main path fails the
  // same way.
  remove((std::string(l.model->MainPath) + ".900").c_str());
  EXPECT_EQ(l.wireframe->Load(), 0);
  EXPECT_EQ(l.opened->context->ErrorText, nullptr);
  l.model->SetMainPath(nullptr);
  EXPECT_EQ(l.wireframe->Load(), 0);
}

TEST(WireframeSideFile, Version37EndsItsBodyWithEodAnd36DoesNot) {
  for (int version : {36, 37}) {
    WireframeModelFiles files = SampleFiles(37, Form::Binary, version);
    Loaded l(files);
    ASSERT_NE(l.wireframe, nullptr);
    ASSERT_EQ(l.wireframe->Load(), 1);
    // Without the end marker (and without "EOD" for 37) the body still reads, or does not.
    files.sideFiles[900].endMarker = false;
    files.sideFiles[900].items.clear();
    std::string cut = modelfile::WriteWireframeSideFile(files.sideFiles[900]);
    if (version == 37) cut.resize(cut.size() - 6);
    l.WriteSideFile(900, cut);
    if (version == 36) {
      // Version 36 needs no end marker, so the cut file still loads.
      EXPECT_EQ(l.wireframe->Load(), 1);
    } else {
      EXPECT_FALSE(ThrownText([&] { l.wireframe->Load(); }).empty());
      EXPECT_EQ(l.wireframe->Loaded, 0);
      // A failed version-37 load leaves no half-read poly lines behind.
      EXPECT_EQ(l.wireframe->PolyLines->count, 0);  // nothing half read stays
    }
  }
}

// ---- loading, the stamp and Add ----------------------------------------------------------------

TEST(WireframeLoad, TheStampRisesByOnePerReadAndUnloadAndByTwoOnAReload) {
  Loaded l(SampleFiles());
  RescueWireframe* w = l.wireframe;
  ASSERT_NE(w, nullptr);
  // The stamp counts reads and unloads. It starts at 0, and load, unload and load take it to 1, 2
  // and 3.
  EXPECT_EQ(w->Stamp, 0u);
  ASSERT_EQ(w->Load(), 1);
  EXPECT_EQ(w->Stamp, 1u);
  w->Unload();
  EXPECT_EQ(w->Stamp, 2u);
  // After an unload the counts fall back to the wireframe record's own: 3 trim vertexes, where the
  // loaded body held 2.
  EXPECT_EQ(w->PolyLineCount(), 2);  // the record's counts again
  EXPECT_EQ(w->TrimVertexCount(), 3);
  ASSERT_EQ(w->Load(), 1);
  EXPECT_EQ(w->Stamp, 3u);
  // A reload of a loaded, modified wireframe drops the changes.
  RescuePolyLine* first = w->PolyLines->items[0];
  RescueTrimLoop* removed = w->TrimLoops->items[0];
  w->TrimLoops->Remove(removed);
  delete removed;
  w->Modified = 1;
  // A reload of a loaded wireframe is an unload plus a read, which moves the stamp from 3 to 5 and
  // drops the removed loop's absence and the Modified flag.
  ASSERT_EQ(w->Load(), 1);
  EXPECT_EQ(w->Stamp, 5u);
  EXPECT_EQ(w->Modified, 0);
  EXPECT_EQ(w->TrimLoopCount(), 1);
  // The poly line read earlier has been freed and replaced by a freshly read one.
  EXPECT_NE(w->PolyLines->items[0], first);
}

TEST(WireframeLoad, AnAddWhoseLoadFailsKeepsTheElementThroughLaterResolutions) {
  Loaded l(SampleFiles());
  RescueWireframe* w = l.wireframe;
  ASSERT_NE(w, nullptr);
  // The side file is removed so that the load an Add triggers fails.
  remove((std::string(l.model->MainPath) + ".900").c_str());
  TempStream record(std::string("\0\0\0\0\0\0\0\x55\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 24));
  RescueContext* c = l.opened->context.get();
  c->BinaryFlag = 1;
  // The 24-byte record is read as binary version 28.
  c->ReadFileVersion = 28;
  RescueEdgeSet* edgeSet = new RescueEdgeSet(c, record.get());
  // Even though the load fails, Add marks the wireframe loaded and modified and keeps the element.
  w->AddEdgeSet(edgeSet);
  EXPECT_EQ(w->Loaded, 1);
  EXPECT_EQ(w->Modified, 1);
  EXPECT_EQ(w->EdgeSetCount(), 1);
  TempStream ids(std::string("\0\0\0\0\0\0\x03\x84\0\0\0\0\0\0\0\x55", 16));  // 900, 0x55
  RescueEdgeSetStub stub(c, ids.get());
  // With loading allowed, resolution does not reload the already-loaded wireframe, so the added
  // edge set survives and is found.
  EXPECT_EQ(stub.GetEdgeSet(l.model, 1), edgeSet);
  EXPECT_EQ(w->EdgeSets->items[0], edgeSet);
}

// The element of a record written by the test-side writer, read as a
// wireframe's side file holds it, then added with the wireframe's Add.
template <typename T>
RescueObject* AddRead(RescueWireframe* w, RescueContext* c, const std::string& bytes,
                      void (RescueWireframe::*add)(T*)) {
  TempStream in(bytes);
  // The records were written as binary version 37, so the context is set to that before the
  // element's constructor reads.
  c->BinaryFlag = 1;
  c->ReadFileVersion = 37;
  T* element = new T(c, in.get());
  (w->*add)(element);
  return element;
}

template <typename Record>
Record WithId(int64_t id) {
  // Returns a default record with only its id set, so the test-side writer fills every other field
  // with its defaults.
  Record record;
  record.id = id;
  return record;
}

// Each kind's index, once a search has built it, takes an element added after
// it at once; an unload drops it with the elements, so no search answers a
// freed one (under the sanitizers a stale index would be read after its free).
TEST(WireframeLoad, AnAddedElementIsFoundAtOnceAndNoIndexOutlivesAnUnload) {
  // stored is an id the side file holds, and record is a new element with another id. add and find
  // run one kind's Add and Find.
  struct Case {
    const char* kind;
    int64_t stored;      // an element of the side file
    std::string record;  // of the element added
    std::function<RescueObject*(RescueWireframe*, RescueContext*, const std::string&)> add;
    std::function<RescueObject*(RescueWireframe*, int64_t)> find;
  };
  const Case cases[] = {
      {"poly line", 101, modelfile::WritePolyLineRecord(WithId<modelfile::PolyLine>(150), Form::Binary, 37),
       [](RescueWireframe* w, RescueContext* c, const std::string& bytes) {
         return AddRead<RescuePolyLine>(w, c, bytes, &RescueWireframe::AddPolyLine);
       },
       [](RescueWireframe* w, int64_t id) { return static_cast<RescueObject*>(w->FindPolyLine(id)); }},
      {"trim vertex", 201, modelfile::WriteTrimVertexRecord(WithId<modelfile::TrimVertex>(250), Form::Binary, 37),
       [](RescueWireframe* w, RescueContext* c, const std::string& bytes) {
         return AddRead<RescueTrimVertex>(w, c, bytes, &RescueWireframe::AddTrimVertex);
       },
       [](RescueWireframe* w, int64_t id) { return static_cast<RescueObject*>(w->FindTrimVertex(id)); }},
      {"edge set", 301, modelfile::WriteEdgeSetRecord(WithId<modelfile::EdgeSet>(350), Form::Binary, 37),
       [](RescueWireframe* w, RescueContext* c, const std::string& bytes) {
         return AddRead<RescueEdgeSet>(w, c, bytes, &RescueWireframe::AddEdgeSet);
       },
       [](RescueWireframe* w, int64_t id) { return static_cast<RescueObject*>(w->FindEdgeSet(id)); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    Loaded l(SampleFiles());
    RescueWireframe* w = l.wireframe;
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Load(), 1);
    // Finding the stored element first builds the kind's index before the Add.
    RescueObject* stored = k.find(w, k.stored);
    ASSERT_NE(stored, nullptr);
    RescueObject* added = k.add(w, l.opened->context.get(), k.record);
    const int64_t addedId = added->Id;
    // The index takes the added element at once; no rebuild is needed for it to be found.
    EXPECT_EQ(k.find(w, addedId), added);
    EXPECT_EQ(k.find(w, k.stored), stored);
    w->Unload();
    // After an unload, neither id is found, so no search answers through an index of freed
    // elements.
    EXPECT_EQ(k.find(w, k.stored), nullptr);
    EXPECT_EQ(k.find(w, addedId), nullptr);
    // Loaded again, the file's element is found and the added one, never saved, is gone.
    ASSERT_EQ(w->Load(), 1);
    ASSERT_NE(k.find(w, k.stored), nullptr);
    EXPECT_EQ(k.find(w, k.stored)->Id, k.stored);
    // The added element was never saved, so the reloaded side file does not hold it.
    EXPECT_EQ(k.find(w, addedId), nullptr);
  }
}

// ---- stubs -------------------------------------------------------------------------------------

TEST(WireframeStubs, AHitAnswersFromTheCacheWithoutASearchUntilTheStampMoves) {
  Loaded l(SampleFiles());
  RescueWireframe* w = l.wireframe;
  ASSERT_NE(w, nullptr);
  RescueContext* c = l.opened->context.get();
  RescuePolyLineStub stub(c, 900, 102);
  // The second argument 1 lets resolution load the wireframe.
  RescuePolyLine* found = stub.GetPolyLine(l.model, 1);  // loads the wireframe
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Id, 102);
  EXPECT_EQ(w->Loaded, 1);
  // ElementSearches counts real searches, separating cache hits from look-ups.
  const int64_t searches = w->ElementSearches;
  // The list changes under the stub without the stamp: the hit does not see it.
  w->PolyLines->items[1] = w->PolyLines->items[0];
  w->IndexElements();
  EXPECT_EQ(stub.GetPolyLine(l.model, 1), found);
  EXPECT_EQ(w->ElementSearches, searches);
  // The list is put back before the reload, so the reload frees a list in its original state.
  w->PolyLines->items[1] = found;
  w->IndexElements();
  // A reload gives the newly read element with that id.
  ASSERT_EQ(w->Load(), 1);
  RescuePolyLine* again = stub.GetPolyLine(l.model, 1);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again, w->PolyLines->items[1]);
  EXPECT_EQ(w->ElementSearches, searches + 1);
}

TEST(WireframeStubs, ANullAnswerSearchesAgainAndFindsAnElementAddedLater) {
  Loaded l(SampleFiles());
  RescueWireframe* w = l.wireframe;
  ASSERT_NE(w, nullptr);
  RescueContext* c = l.opened->context.get();
  RescueTrimVertexStub stub(c, 900, 203);
  // No trim vertex 203 exists. A null answer is not cached, so each call searches again.
  EXPECT_EQ(stub.GetTrimVertex(l.model, 1), nullptr);
  const int64_t searches = w->ElementSearches;
  EXPECT_EQ(stub.GetTrimVertex(l.model, 1), nullptr);
  EXPECT_EQ(w->ElementSearches, searches + 1);
  RescueTrimVertex* added = w->TrimVertexes->items[1];
  // An existing vertex is renamed to 203 and reindexed. The stub's next search finds it.
  added->Id = 203;
  w->IndexElements();
  EXPECT_EQ(stub.GetTrimVertex(l.model, 1), added);
}

TEST(WireframeStubs, WithoutLoadingOrAWireframeNothingResolves) {
  Loaded l(SampleFiles());
  ASSERT_NE(l.wireframe, nullptr);
  RescueContext* c = l.opened->context.get();
  RescueEdgeSetStub* edgeSetStub = nullptr;
  {
    TempStream in(std::string("\0\0\0\0\0\0\x03\x84\0\0\0\0\0\0\x01\x2d", 16));  // 900, 301
    c->BinaryFlag = 1;
    edgeSetStub = new RescueEdgeSetStub(c, in.get());
  }
  // With loading not allowed the stub answers null and the wireframe stays unloaded. With it
  // allowed, the same stub resolves.
  EXPECT_EQ(edgeSetStub->GetEdgeSet(l.model, 0), nullptr);
  EXPECT_EQ(l.wireframe->Loaded, 0);
  EXPECT_NE(edgeSetStub->GetEdgeSet(l.model, 1), nullptr);
  delete edgeSetStub;
  // Wireframe id 0 names no wireframe of the model.
  RescuePolyLineStub none(c, 0, 5);
  EXPECT_EQ(none.GetPolyLine(l.model, 1), nullptr);
  EXPECT_EQ(none.GetPolyLine(nullptr, 1), nullptr);
}

TEST(WireframeStubs, StubsMadeFromElementsCopiesAndAssignments) {
  Loaded l(SampleFiles());
  RescueWireframe* w = l.wireframe;
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->Load(), 1);
  RescueContext* c = l.opened->context.get();
  // From an edge set without a wireframe: no wireframe id, no stamp.
  TempStream in(std::string(24, '\0'));
  c->BinaryFlag = 1;
  c->ReadFileVersion = 28;
  // A record of zero bytes read as binary version 28 gives an edge set that belongs to no
  // wireframe.
  RescueEdgeSet loose(c, in.get());
  loose.Id = 66;
  RescueEdgeSetStub looseStub(c, &loose);
  EXPECT_EQ(looseStub.WireframeId, 0);
  EXPECT_EQ(looseStub.Stamp, -1);
  TempStream out;
  c->FileVersion = 37;
  looseStub.Write(c, out.get());
  // Two 8-byte fields are written: wireframe id 0, then the edge set's id 66 in the last byte.
  EXPECT_EQ(out.Contents(), HexBytes("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 42"));
  // From an element of a wireframe: resolved at once.
  RescuePolyLineStub lineStub(c, w->PolyLines->items[0]);
  EXPECT_EQ(lineStub.WireframeId, 900);
  EXPECT_EQ(lineStub.Stamp, static_cast<int64_t>(w->Stamp));
  const int64_t searches = w->ElementSearches;
  EXPECT_EQ(lineStub.GetPolyLine(l.model, 1), w->PolyLines->items[0]);
  EXPECT_EQ(w->ElementSearches, searches);
  // A copy carries the ids and resolves by itself; an assignment carries the cache.
  RescueTrimVertexStub original(c, 900, 202);
  ASSERT_NE(original.GetTrimVertex(l.model, 1), nullptr);
  // A copy takes the ids only, with no target and stamp -1, so it resolves by its own search.
  RescueTrimVertexStub copy(c, &original);
  EXPECT_EQ(copy.TargetId, 202);
  EXPECT_EQ(copy.Target, nullptr);
  EXPECT_EQ(copy.Stamp, -1);
  RescueTrimVertexStub assigned(c, 0, 0);
  const int64_t ownId = assigned.Id;
  // Assign carries the cached target, stamp and wireframe, but the stub keeps its own Id and class
  // code.
  assigned.Assign(&original);
  EXPECT_EQ(assigned.Target, original.Target);
  EXPECT_EQ(assigned.Stamp, original.Stamp);
  EXPECT_EQ(assigned.CachedWireframe, w);
  EXPECT_EQ(assigned.Id, ownId);
  EXPECT_EQ(assigned.isA, R_TRIM_VERTEX_STUB);
  // The poly line's end look-ups go through its stubs.
  EXPECT_EQ(w->PolyLines->items[0]->GetStartTrimVertex(), w->TrimVertexes->items[0]);
  EXPECT_EQ(w->PolyLines->items[0]->GetEndTrimVertex(), w->TrimVertexes->items[1]);
  EXPECT_TRUE(w->PolyLines->items[0]->MatchesStubTarget(&lineStub));
  RescuePolyLineStub otherWireframe(c, 5, 101);
  // The test expects a match on target 101 even though the stub names wireframe 5.
  EXPECT_TRUE(w->PolyLines->items[0]->MatchesStubTarget(&otherWireframe));
  EXPECT_FALSE(w->PolyLines->items[0]->MatchesStubTarget(nullptr));
}

// ---- owners ------------------------------------------------------------------------------------

TEST(WireframeOwners, GetWireframeMakesOneWhileLoadedAndForgetsItWhileUnloaded) {
  Loaded l(SampleFiles());
  ASSERT_NE(l.model, nullptr);
  // 4444 is an owner id the wireframe file does not name.
  TestWireframeOwner* stranger = TestWireframeOwner::RegisteredWith(l.model, 4444);
  const int64_t before = l.model->Wireframes->Count;
  // The first call creates a wireframe and adds it to the set. Later calls return the same one, so
  // the count rises only once.
  RescueWireframe* made = stranger->GetWireframe();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(l.model->Wireframes->Count, before + 1);
  EXPECT_EQ(stranger->GetWireframe(), made);
  EXPECT_EQ(l.model->Wireframes->Count, before + 1);
  EXPECT_EQ(made->Owner, stranger);
  EXPECT_EQ(made->OwnerTypeCode, TestWireframeOwner::kCode);
  EXPECT_EQ(made->OwnerId, 4444);
  EXPECT_EQ(made->Loaded, 1);
  EXPECT_EQ(made->Modified, 1);
  // While the model's wireframes are unloaded, GetWireframe returns null and clears the owner's
  // pointer. The flag is set back to 1 afterwards.
  l.model->WireframesLoaded = 0;
  EXPECT_EQ(stranger->GetWireframe(), nullptr);
  EXPECT_EQ(stranger->Wireframe, nullptr);
  l.model->WireframesLoaded = 1;
}

TEST(WireframeOwners, RelinkTakesOnlyAWireframeOwner) {
  struct Case {
    int64_t code, id;
    bool owner;
  };
  // Only the owner's code together with kOwnerId relinks. 500 names another object of the same
  // code, while R_MODEL and R_UNIT give other codes.
  const Case cases[] = {{TestWireframeOwner::kCode, kOwnerId, true},
                        {TestWireframeOwner::kCode, 500, false},  // the coordinate system
                        {R_MODEL, kOwnerId, false},
                        {R_UNIT, 11, false},
                        {TestWireframeOwner::kCode, 1, false}};
  for (const Case& k : cases) {
    WireframeModelFiles files = SampleFiles();
    files.wireframeFile.wireframes[0].ownerTypeCode = k.code;
    files.wireframeFile.wireframes[0].ownerId = k.id;
    TempDir dir;
    auto opened = files.Open(dir);
    ASSERT_NE(opened->model, nullptr);
    TestWireframeOwner* owner = TestWireframeOwner::RegisteredWith(opened->model.get(), kOwnerId);
    // Loading relinks each wireframe to the owner its type code and id name.
    ASSERT_EQ(opened->model->LoadWireframes(), 1);
    RescueWireframe* w = opened->model->Wireframes->At(0);
    EXPECT_EQ(w->Owner, k.owner ? owner : nullptr) << k.code << " " << k.id;
    EXPECT_EQ(owner->Wireframe, k.owner ? w : nullptr);
  }
}

TEST(WireframeOwners, AfterEveryReloadEachOwnerAnswersALiveWireframe) {
  Loaded l(SampleFiles());
  ASSERT_NE(l.model, nullptr);
  TestWireframeOwner* named = TestWireframeOwner::RegisteredWith(l.model, kOwnerId);
  TestWireframeOwner* unnamed = TestWireframeOwner::RegisteredWith(l.model, 4444);
  ASSERT_EQ(l.model->LoadWireframes(), 1);
  EXPECT_EQ(named->GetWireframe(), l.model->Wireframes->At(0));
  RescueWireframe* made = unnamed->GetWireframe();  // one the file does not hold
  ASSERT_NE(made, nullptr);
  // Each reload frees the wireframes. The owner that has a wireframe in the file gets the reread
  // one, and the other gets a new one at index 1.
  for (int reload = 0; reload < 2; ++reload) {
    ASSERT_EQ(l.model->LoadWireframes(), 1);
    EXPECT_EQ(l.model->Wireframes->Count, 1);
    EXPECT_EQ(named->GetWireframe(), l.model->Wireframes->At(0));
    RescueWireframe* now = unnamed->GetWireframe();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now, l.model->Wireframes->At(1));  // made anew, not the freed one
    EXPECT_EQ(now->Owner, unnamed);
  }
  // Unloading clears every owner's pointer, so no owner holds a freed wireframe.
  l.model->UnloadWireframes();
  EXPECT_EQ(named->Wireframe, nullptr);
  EXPECT_EQ(unnamed->Wireframe, nullptr);
  // The model deletes the owners before the set; the sanitizers watch the set touch none.
  ASSERT_EQ(l.model->LoadWireframes(), 1);
  EXPECT_EQ(named->Wireframe, l.model->Wireframes->At(0));
}

// ---- topology ----------------------------------------------------------------------------------

TEST(WireframeTopology, RefreshingAnEdgeCopiesOnlyWhatDiffersAndMarksTheWireframe) {
  Loaded l(SampleFiles());
  RescueWireframe* w = l.wireframe;
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->Load(), 1);
  RescueContext* c = l.opened->context.get();
  RescuePolyLine* line = w->PolyLines->items[0];  // 201 -> 202
  RescueTrimLoop* loop = w->TrimLoops->items[0];

  // Borrowed stubs: the poly line's own; nothing changes.
  RescueTrimEdge* borrowed = new RescueTrimEdge(line, 4);
  loop->AddTrimEdge(borrowed);
  EXPECT_EQ(borrowed->StartStub, line->StartStub);
  EXPECT_EQ(borrowed->StartOwned, 0);
  EXPECT_EQ(borrowed->PolyLineStub->GetPolyLine(l.model, 1), line);
  EXPECT_EQ(borrowed->GetPolyLine(l.model), line);
  EXPECT_EQ(w->Modified, 0);

  struct Case {
    const char* name;
    int64_t start, end;  // targets the edge's own stubs name; -1: no stub
  };
  // The edge's own stubs name these targets. A refresh points them at the line's 201 and 202,
  // assigning owned stubs in place and creating absent ones, and marks the wireframe only when
  // something differed.
  const Case cases[] = {{"start changed", 999, 202}, {"end changed", 201, 999}, {"both", 999, 998},
                        {"absent", -1, -1}, {"same targets", 201, 202}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    w->Modified = 0;
    RescueTrimEdge* edge = new RescueTrimEdge(line, 4);
    loop->AddTrimEdge(edge);
    edge->StartStub = k.start >= 0 ? new RescueTrimVertexStub(c, 900, k.start) : nullptr;
    edge->EndStub = k.end >= 0 ? new RescueTrimVertexStub(c, 900, k.end) : nullptr;
    // Marking both stubs owned lets the refresh write through them.
    edge->StartOwned = edge->EndOwned = 1;
    RescueTrimVertexStub* ownStart = edge->StartStub;
    edge->RefreshVertexStubs(line);
    ASSERT_NE(edge->StartStub, nullptr);
    EXPECT_EQ(edge->StartStub->TargetId, 201);
    EXPECT_EQ(edge->EndStub->TargetId, 202);
    EXPECT_EQ(edge->StartOwned, 1);
    if (k.start >= 0) {
      EXPECT_EQ(edge->StartStub, ownStart);  // assigned in place
    }
    const bool changed = k.start != 201 || k.end != 202;
    EXPECT_EQ(w->Modified, changed ? 1 : 0);
  }
  // Stubs borrowed from another poly line are never written through: the edge gets its own.
  w->Modified = 0;
  // The edge borrows stubs from line but is refreshed from other. Writing through the borrowed
  // stubs would change line's ends, so the edge gets new stubs of its own.
  RescuePolyLine* other = w->PolyLines->items[1];  // 202 -> 201
  RescueTrimEdge* moved = new RescueTrimEdge(line, 4);
  loop->AddTrimEdge(moved);
  moved->RefreshVertexStubs(other);
  EXPECT_EQ(moved->StartStub->TargetId, 202);
  EXPECT_EQ(moved->EndStub->TargetId, 201);
  EXPECT_EQ(moved->StartOwned, 1);
  EXPECT_EQ(moved->EndOwned, 1);
  EXPECT_EQ(line->StartStub->TargetId, 201);
  EXPECT_EQ(line->EndStub->TargetId, 202);
  EXPECT_EQ(w->Modified, 1);
  // An edge in a loop of an edge set marks the edge set's wireframe.
  w->Modified = 0;
  RescueTrimLoop* inSet = w->EdgeSets->items[0]->BoundaryLoops->items[0];
  // The loop's own wireframe is cleared, so the wireframe can only be marked modified through the
  // edge set.
  inSet->Wireframe = nullptr;
  RescueTrimEdge* edge = inSet->TrimEdges->items[0];
  // The start target is broken to force a difference the refresh must repair.
  edge->StartStub->TargetId = 999;
  edge->RefreshVertexStubs(line);
  EXPECT_EQ(w->Modified, 1);
}

TEST(WireframeTopology, OwnerConstructorsJoinTheWireframeAndBoundaryLoopsMoveInOrder) {
  Loaded l(SampleFiles());
  ASSERT_NE(l.model, nullptr);
  TestWireframeOwner* owner = TestWireframeOwner::RegisteredWith(l.model, kOwnerId);
  ASSERT_EQ(l.model->LoadWireframes(), 1);
  RescueWireframe* w = owner->GetWireframe();
  ASSERT_NE(w, nullptr);
  // The owner constructor adds the edge set to the wireframe, and that first Add loads it.
  RescueEdgeSet* edgeSet = new RescueEdgeSet(owner);
  EXPECT_EQ(w->Loaded, 1);  // the first Add loaded it
  EXPECT_EQ(edgeSet->isA, R_EDGE_SET);
  // The owner's code is stored only once SetOwner runs, and SetOwner marks the wireframe modified.
  EXPECT_EQ(edgeSet->OwnerTypeCode, 0);
  EXPECT_EQ(w->EdgeSets->items[w->EdgeSets->count - 1], edgeSet);
  w->Modified = 0;
  edgeSet->SetOwner(owner);
  EXPECT_EQ(edgeSet->OwnerTypeCode, TestWireframeOwner::kCode);
  EXPECT_EQ(edgeSet->OwnerId, kOwnerId);
  EXPECT_EQ(w->Modified, 1);

  RescueTrimLoop* a = new RescueTrimLoop(owner, "A");
  RescueTrimLoop* b = new RescueTrimLoop(owner, "B");
  RescueTrimLoop* c = new RescueTrimLoop(owner, "C");
  // The side file's one loose loop comes first, then a, b and c.
  ASSERT_EQ(w->TrimLoops->count, 4);  // the file's loose loop first
  EXPECT_EQ(b->FaceHint, -1);
  EXPECT_EQ(b->Wireframe, w);
  // Moving b into the edge set takes it out of the wireframe's loop list. a and c keep their
  // order.
  edgeSet->AddBoundaryTrimLoop(b);
  EXPECT_EQ(w->TrimLoops->count, 3);
  EXPECT_EQ(w->TrimLoops->items[1], a);
  EXPECT_EQ(w->TrimLoops->items[2], c);
  EXPECT_EQ(b->Wireframe, nullptr);
  EXPECT_EQ(b->EdgeSet, edgeSet);
  EXPECT_EQ(edgeSet->FindTrimLoop(b->Id), b);
  // The file's boundary loop 401 is found only through its own edge set.
  EXPECT_EQ(w->EdgeSets->items[0]->FindTrimLoop(401), w->EdgeSets->items[0]->BoundaryLoops->items[0]);
  EXPECT_EQ(edgeSet->FindTrimLoop(401), nullptr);

  // Without loaded wireframe data an owner has no wireframe to put line work in.
  l.model->UnloadWireframes();
  // With the wireframes unloaded, the owner has no wireframe, so both constructors throw.
  EXPECT_FALSE(ThrownText([&] { new RescueEdgeSet(owner); }).empty());
  EXPECT_FALSE(ThrownText([&] { new RescueTrimLoop(owner, "D"); }).empty());
}

// ---- the model wireframe file ------------------------------------------------------------------

TEST(ModelWireframeFile, ReadingItTwiceLeavesOneSetOfWireframes) {
  WireframeModelFiles files = SampleFiles();
  // A second wireframe, 901, is added to the wireframe file.
  files.wireframeFile.wireframes.push_back({901, 2, 0, 0, 0, 0, 0, {}, {}});
  Loaded l(files);
  ASSERT_NE(l.model, nullptr);
  EXPECT_EQ(l.model->Wireframes->Count, 2);
  // Reading the wireframe file again replaces the set rather than adding to it, so the count stays
  // 2.
  ASSERT_EQ(l.model->LoadWireframes(), 1);
  EXPECT_EQ(l.model->Wireframes->Count, 2);
  EXPECT_EQ(l.model->FindWireframe(901), l.model->Wireframes->At(1));
  EXPECT_EQ(RescueFindObject(l.model, R_WIREFRAME, 900), l.model->Wireframes->At(0));
}

// The set answers look-ups by id with the first wireframe of that id, also
// for wireframes added after the first look-up and none once they are gone.
TEST(ModelWireframeFile, TheSetFindsTheFirstWireframeOfAnIdAsItGrows) {
  WireframeModelFiles files = SampleFiles();
  files.wireframeFile.wireframes.push_back({901, 2, 0, 0, 0, 0, 0, {}, {}});
  // A second entry with id 900 at index 2 must never answer a look-up for 900.
  files.wireframeFile.wireframes.push_back({900, 2, 0, 0, 0, 0, 0, {}, {}});
  Loaded l(files);
  ASSERT_NE(l.model, nullptr);
  cSetRescueWireframe* set = l.model->Wireframes;
  EXPECT_EQ(set->FindById(900), set->At(0));
  EXPECT_EQ(set->FindById(901), set->At(1));
  EXPECT_EQ(set->FindById(902), nullptr);
  RescueWireframe* made = TestWireframeOwner::RegisteredWith(l.model, 4444)->GetWireframe();
  ASSERT_NE(made, nullptr);
  const int64_t madeId = made->Id;
  EXPECT_EQ(set->FindById(madeId), made);
  // Once the set is emptied, look-ups return null for ids that were found before.
  set->DeleteAll();
  EXPECT_EQ(set->FindById(900), nullptr);
  EXPECT_EQ(set->FindById(madeId), nullptr);
}

TEST(ModelWireframeFile, TheBodyIsReadUnderTheMainFilesVersionWhateverTheHeaderSays) {
  // Header versions 30 and 27 are both ignored; the body is read under the main file's 36 and must
  // give one wireframe without error.
  for (int header : {30, 27}) {
    WireframeModelFiles files = SampleFiles(36, Form::Text);
    files.wireframeFile.headerVersion = header;
    Loaded l(files);
    ASSERT_NE(l.model, nullptr);
    EXPECT_EQ(l.model->Wireframes->Count, 1) << header;
    EXPECT_EQ(l.opened->context->ErrorText, nullptr);
  }
}

TEST(ModelWireframeFile, FaultIntersectionEntriesAreReadByTheirLayout) {
  struct Case {
    int version;
    bool stub;
  };
  // Versions 28, 30 and 37 carry a stub in the entry, while 24 and 29 do not. Two entries and a
  // trailing item mean each entry must be read to its exact end for the rest to line up.
  for (const Case& k : {Case{24, false}, Case{28, true}, Case{29, false}, Case{30, true}, Case{37, true}}) {
    for (Form form : {Form::Binary, Form::Text}) {
      WireframeModelFiles files(k.version, form);
      modelfile::FaultIntersectionPart part;
      part.id = 65;
      part.hasStub = k.stub;
      part.stub = {900, 301};
      part.trimLoopId = 401;
      part.items = {{"other", {modelfile::ItemValue::Int(1)}}};
      files.wireframeFile.faultIntersections = {part, part};
      files.wireframeFile.items = {{"later", {}}};
      TempDir dir;
      auto opened = files.Open(dir);
      ASSERT_NE(opened->model, nullptr) << opened->thrown;
      EXPECT_EQ(opened->model->LoadWireframes(), 1) << k.version;
      EXPECT_EQ(opened->model->WireframesLoaded, 1);
    }
  }
}

TEST(ModelWireframeFile, AnOldModelKeepsItsMainFileLineWorkWhenAskedToLoad) {
  for (Form form : {Form::Binary, Form::Text}) {
    modelfile::Model m = SampleModel(13, form);
    modelfile::PolyLine line;
    line.id = 31;
    // The line's ends name trim vertexes 32 and 33, and both legacy vertex copies carry id 32.
    line.start = {0, 32};
    line.end = {0, 33};
    line.nodes.resize(2);
    m.legacyPolyLines = {line};
    modelfile::TrimVertex vertex;
    vertex.id = 32;
    vertex.polyLines = {{0, 31}};
    m.legacyTrimVertexes = {vertex, vertex};
    TempDir dir;
    auto opened = WriteAndOpen(dir, m, 1, 0);
    ASSERT_NE(opened->model, nullptr) << opened->thrown;
    RescueModel* model = opened->model.get();
    // A version-13 model counts as loaded at open. Its legacy line work is dropped at relink,
    // since no owner or wireframe takes it.
    EXPECT_EQ(model->WireframesLoaded, 1);
    // No owner and no wireframe take the legacy line work: it went at relink.
    EXPECT_EQ(model->Wireframes->LegacyPolyLines, nullptr);
    EXPECT_EQ(model->Wireframes->Count, 0);
    // A later LoadWireframes still returns 1, keeps the loaded state and sets no error.
    EXPECT_EQ(model->LoadWireframes(), 1);
    EXPECT_EQ(model->WireframesLoaded, 1);
    EXPECT_EQ(opened->context->ErrorText, nullptr);
  }
}

}  // namespace
