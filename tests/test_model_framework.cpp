// Units, horizons, event descriptions, reservoirs and the logical order: the
// order built from the neighbour ids of old files and read from new ones, its
// editing and neighbour searches, and the record writers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelTestKit.h"
#include "RescueFramework.h"
#include "RescueLogicalOrder.h"
#include "RescueIdList.h"
#include "RescueReferenceSet.h"

using modelfile::Form;

namespace {

// Returns an empty string when the string or its text is null, so the name checks below never
// dereference null.
const char* Text(const RescueString* s) { return s != nullptr && s->text != nullptr ? s->text : ""; }

// Reads the entries by index from 0 to Count - 1 and keeps each one's Id, so a whole order can be
// compared as one vector.
std::vector<int64_t> OrderIds(const RescueLogicalOrder* order) {
  std::vector<int64_t> ids;
  for (int64_t i = 0; i < order->Count; ++i) ids.push_back(order->At(i)->Id);
  return ids;
}

// Builds a unit named "U" plus its id, with the next and previous horizon ids given in that order
// and every other field zero or empty. An id of 0 means no horizon on that side.
modelfile::Unit U(int64_t id, int64_t nextHorizon, int64_t previousHorizon) {
  return {id, "U" + std::to_string(id), nextHorizon, previousHorizon, 0, 0, 0, {}};
}

// Builds a horizon named "H" plus its id, with the units on its two sides, where 0 means no unit.
// For example, H(101, 1, 2) lies between U1 and U2.
modelfile::Horizon H(int64_t id, int64_t firstUnit, int64_t secondUnit) {
  return {id, "H" + std::to_string(id), firstUnit, secondUnit, 0, 0, 0, {}};
}

modelfile::EventDescr E(int64_t id, modelfile::EventNeighbour next, modelfile::EventNeighbour previous) {
  modelfile::EventDescr e;
  e.id = id;
  e.name = "E" + std::to_string(id);
  e.next = next;
  e.previous = previous;
  return e;
}

// A neighbour record carries a horizon id in its third field and an event description id in its
// fourth. Horizon fills the third, Event fills the fourth, and kNone leaves all four at 0.
modelfile::EventNeighbour Horizon(int64_t id) { return {1, 700, id, 0}; }
modelfile::EventNeighbour Event(int64_t id) { return {1, 701, 0, id}; }
const modelfile::EventNeighbour kNone = {0, 0, 0, 0};

// Describes one case. The name becomes the test's suffix, the version is the file version written,
// and order is the list of ids expected once the file is opened.
struct BuildCase {
  const char* name;
  int version;
  std::vector<modelfile::Unit> units;
  std::vector<modelfile::Horizon> horizons;
  std::vector<modelfile::EventDescr> events;
  std::vector<int64_t> order;
};

class LogicalOrderBuild : public testing::TestWithParam<BuildCase> {};

// Horizons 100 + k lie above unit k + 1 and below unit k in the chains below.
TEST_P(LogicalOrderBuild, OldFilesBuildTheOrderFromTheNeighbourIds) {
  const BuildCase& b = GetParam();
  // Each case runs in both forms. The sample's histories and reservoirs are cleared so that only
  // the case's units, horizons and event descriptions take part.
  for (Form form : {Form::Binary, Form::Text}) {
    modelfile::Model m = SampleModel(b.version, form);
    m.units = b.units;
    m.horizons = b.horizons;
    m.eventDescriptions = b.events;
    m.histories.clear();
    m.reservoirs.clear();
    TempDir dir;
    auto opened = WriteAndOpen(dir, m);
    ASSERT_NE(opened->model, nullptr) << opened->thrown;
    EXPECT_EQ(OrderIds(opened->model->LogicalOrder), b.order);
    // At most seven entries are placed, so the order never grows past the 20 slots reserved at its
    // first insertion.
    EXPECT_EQ(opened->model->LogicalOrder->Capacity, 20);  // the first insertion's growth
  }
}

// An order that already holds entries is built on with its own editing operations.
TEST(LogicalOrderBuildOnto, AnOrderThatHoldsEntriesIsExtended) {
  modelfile::Model m = SampleModel(29, Form::Binary);
  m.units = {U(1, 101, 100), U(2, 102, 101), U(3, 103, 102)};
  m.horizons = {H(100, 0, 1), H(101, 1, 2), H(102, 2, 3), H(103, 3, 0)};
  m.eventDescriptions.clear();
  m.histories.clear();
  m.reservoirs.clear();
  TempDir dir;
  auto opened = WriteAndOpen(dir, m);
  ASSERT_NE(opened->model, nullptr) << opened->thrown;
  // A fresh order on the same context, with H103 (Horizons index 3) appended before building.
  RescueLogicalOrder order(opened->context.get());
  order.Append(opened->model->Horizons->At(3));
  // With H103 placed first, U3 goes first and U2 and U1 follow on later passes.
  order.BuildFromModel(opened->model.get());
  EXPECT_EQ(OrderIds(&order), (std::vector<int64_t>{100, 1, 101, 2, 102, 3, 103}));
}

// The case's name becomes the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Examples, LogicalOrderBuild,
    testing::Values(
        // H100-U1-H101-U2-H102-U3-H103 gives that order.
        BuildCase{"Chain", 29, {U(1, 101, 100), U(2, 102, 101), U(3, 103, 102)},
                  {H(100, 0, 1), H(101, 1, 2), H(102, 2, 3), H(103, 3, 0)}, {}, {100, 1, 101, 2, 102, 3, 103}},
        // The same chain listed from the bottom up.
        BuildCase{"ChainListedUpwards", 29, {U(3, 103, 102), U(2, 102, 101), U(1, 101, 100)},
                  {H(100, 0, 1), H(101, 1, 2), H(102, 2, 3), H(103, 3, 0)}, {}, {100, 1, 101, 2, 102, 3, 103}},
        // U3 sees neither of its horizons placed until U2 is: a second pass places it.
        BuildCase{"SecondPass", 29, {U(1, 101, 100), U(3, 103, 102), U(2, 102, 101)},
                  {H(100, 0, 1), H(101, 1, 2), H(102, 2, 3), H(103, 3, 0)}, {}, {100, 1, 101, 2, 102, 3, 103}},
        BuildCase{"UnitWithoutHorizonsFirst", 29, {U(7, 0, 0), U(1, 101, 100)}, {H(100, 0, 1), H(101, 1, 0)}, {},
                  {7}},
        BuildCase{"UnitWithoutHorizonsAppended", 29, {U(1, 101, 100), U(7, 0, 0)}, {H(100, 0, 1), H(101, 1, 0)},
                  {}, {100, 1, 101, 7}},
        // Neither horizon of U5 is placed, but the unit above its next horizon is: anchor on that unit's upper horizon.
        BuildCase{"AnchorAboveThroughNextHorizon", 29, {U(1, 101, 100), U(5, 109, 108)},
                  {H(100, 0, 1), H(101, 1, 0), H(108, 0, 0), H(109, 1, 0)}, {}, {108, 5, 109, 100, 1, 101}},
        // Or the unit below its previous horizon is: anchor on that unit's lower horizon.
        BuildCase{"AnchorBelowThroughPreviousHorizon", 29, {U(1, 101, 100), U(5, 109, 108)},
                  {H(100, 0, 1), H(101, 1, 0), H(108, 0, 1), H(109, 0, 0)}, {}, {100, 1, 108, 5, 109, 101}},
        // An event description whose next neighbour is a placed horizon goes directly before it.
        BuildCase{"EventBeforeItsHorizon", 27, {U(1, 101, 100)}, {H(100, 0, 1), H(101, 1, 0)},
                  {E(61, Horizon(101), kNone)}, {100, 1, 61, 101}},
        BuildCase{"EventAfterItsHorizonThenItsNextOne", 29, {U(1, 101, 100)},
                  {H(100, 0, 1), H(101, 1, 0), H(102, 0, 0)}, {E(61, Horizon(102), Horizon(101))},
                  {100, 1, 101, 61, 102}},
        // Placed through another event description, on a later pass.
        BuildCase{"EventThroughAnotherEvent", 28, {U(1, 101, 100)}, {H(100, 0, 1), H(101, 1, 0)},
                  {E(62, Event(61), kNone), E(61, Horizon(101), kNone)}, {100, 1, 62, 61, 101}},
        BuildCase{"EventNeverPlaced", 26, {U(1, 101, 100)}, {H(100, 0, 1), H(101, 1, 0)},
                  {E(61, Horizon(555), Event(62))}, {100, 1, 101}}),
    [](const testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.name); });

TEST(LogicalOrderRead, EntriesOfOtherKindsOrUnknownIdsAreLeftOut) {
  modelfile::Model m = SampleModel(30, Form::Binary);
  // Six stored pairs are given, and only four entries survive. The capacity then equals the six
  // pairs stored, not the growth of 20 seen when an order is built.
  m.logicalOrder = {{5, 21}, {12, 11}, {4, 11}, {4, 999}, {63, 61}, {5, 23}};
  TempDir dir;
  auto opened = WriteAndOpen(dir, m);
  ASSERT_NE(opened->model, nullptr) << opened->thrown;
  RescueLogicalOrder* order = opened->model->LogicalOrder;
  EXPECT_EQ(OrderIds(order), (std::vector<int64_t>{21, 11, 61, 23}));
  EXPECT_EQ(order->Capacity, 6);
  // The IsA query answers 0 for the order's own kind, while its isA field still holds that kind.
  EXPECT_EQ(order->IsA(R_LOGICAL_ORDER), 0);  // answers only its base's questions
  EXPECT_EQ(order->isA, R_LOGICAL_ORDER);
}

// ---- editing and neighbour searches, on the sample model's order ----------------------------

class LogicalOrderOnSample : public testing::Test {
 protected:
  void SetUp() override {
    opened_ = WriteAndOpen(dir_, SampleModel(37, Form::Text));
    ASSERT_NE(opened_->model, nullptr) << opened_->thrown;
    model_ = opened_->model.get();
    // The model's own order, read from the version 37 file.
    order_ = model_->LogicalOrder;  // H21, U11, E61, H22, U12, H23
  }
  RescueUnit* Unit(int i) { return model_->Units->At(i); }
  RescueHorizon* Horizon(int i) { return model_->Horizons->At(i); }
  RescueEventDescr* Event() { return model_->EventDescriptions->At(0); }

  TempDir dir_;
  std::unique_ptr<OpenedModel> opened_;
  RescueModel* model_ = nullptr;
  RescueLogicalOrder* order_ = nullptr;
};

TEST_F(LogicalOrderOnSample, NeighbourSearchesStopAtTheNextUnit) {
  // In the order H21, U11, E61, H22, U12, H23, U11's next horizon is H22 and its previous one is
  // H21. E61 is the next event description after U11 and the previous one before U12. Searching
  // back from E61 reaches U11 before any horizon or event, so PreviousHorizonOrEvent gives null.
  EXPECT_EQ(order_->NextHorizon(Unit(0)), Horizon(1));
  EXPECT_EQ(order_->PreviousHorizon(Unit(0)), Horizon(0));
  EXPECT_EQ(order_->NextEventDescr(Unit(0)), Event());
  EXPECT_EQ(order_->PreviousEventDescr(Unit(0)), nullptr);
  EXPECT_EQ(order_->PreviousEventDescr(Unit(1)), Event());
  EXPECT_EQ(order_->NextEventDescr(Unit(1)), nullptr);
  EXPECT_EQ(order_->NextHorizonOrEvent(Event()), Horizon(1));
  EXPECT_EQ(order_->PreviousHorizonOrEvent(Event()), nullptr);
  EXPECT_EQ(order_->PreviousHorizonOrEvent(Horizon(1)), Event());
  // E61 first counts as enclosed when a horizon or event lies on each side of it before any unit
  // is reached. In the order U11, H21, E61, H22, E61 sits between H21 and H22, so it is enclosed.
  EXPECT_EQ(Event()->IsEnclosed(model_), 0);
  EXPECT_EQ(Horizon(0)->IsEnclosed(model_), 0);
  order_->InsertAfter(Horizon(0), Event());  // H21, E61, U11, H22, U12, H23
  EXPECT_EQ(Event()->IsEnclosed(model_), 0);
  order_->InsertFirst(Unit(0));  // U11, H21, E61, H22, U12, H23
  EXPECT_EQ(Event()->IsEnclosed(model_), 1);
  EXPECT_EQ(order_->NextEventDescr(Unit(0)), Event());
  // Once U11 is removed it is no longer in the order, so searches from it return null.
  order_->Remove(Unit(0));
  EXPECT_EQ(order_->NextHorizon(Unit(0)), nullptr);  // not in the order
}

TEST_F(LogicalOrderOnSample, AnEntryIsNeverHeldTwiceAndAnAbsentAnchorInsertsNothing) {
  // Inserting an entry that is already held moves it. H23 leaves the end and goes before H21, and
  // the call returns 1.
  EXPECT_EQ(order_->InsertBefore(Horizon(0), Horizon(2)), 1);
  EXPECT_EQ(OrderIds(order_), (std::vector<int64_t>{23, 21, 11, 61, 22, 12}));
  EXPECT_EQ(order_->Remove(Unit(1)), 1);
  EXPECT_EQ(order_->Remove(Unit(1)), 0);
  // With U12 gone, E61 is still taken out of the order, but it is not put back anywhere and the
  // call returns 0.
  EXPECT_EQ(order_->InsertAfter(Unit(1), Event()), 0);  // the anchor is gone: the entry is only taken out
  EXPECT_EQ(OrderIds(order_), (std::vector<int64_t>{23, 21, 11, 22}));
  EXPECT_EQ(order_->IndexOf(Event()), -1);
  EXPECT_EQ(order_->InsertAfter(Horizon(1), Unit(1)), 1);
  EXPECT_EQ(OrderIds(order_), (std::vector<int64_t>{23, 21, 11, 22, 12}));
  EXPECT_EQ(order_->IndexOf(Unit(1)), 4);
}

// The 21 units have no horizons. Capacity starts at 0, becomes 20 at the first insertion, stays 20
// through the twentieth entry, and becomes 40 at the twenty-first.
TEST(LogicalOrderEdit, GrowsByTwentySlots) {
  TempDir dir;
  modelfile::Model m = SampleModel(37, Form::Binary);
  m.units.clear();
  for (int i = 0; i < 21; ++i) m.units.push_back(U(1000 + i, 0, 0));
  m.logicalOrder.clear();
  m.histories.clear();
  auto opened = WriteAndOpen(dir, m);
  ASSERT_NE(opened->model, nullptr) << opened->thrown;
  RescueModel* model = opened->model.get();
  RescueLogicalOrder order(opened->context.get());
  EXPECT_EQ(order.Capacity, 0);
  order.InsertFirst(model->Units->At(0));
  EXPECT_EQ(order.Capacity, 20);
  for (int i = 1; i < 20; ++i) order.InsertAfter(model->Units->At(i - 1), model->Units->At(i));
  EXPECT_EQ(order.Capacity, 20);
  order.InsertAfter(model->Units->At(19), model->Units->At(20));
  EXPECT_EQ(order.Capacity, 40);
  EXPECT_EQ(order.Count, 21);
  EXPECT_EQ(order.At(20), model->Units->At(20));
  EXPECT_NE(model->GetLogicalOrder(), nullptr);
  // A version 37 file's order is read as stored, not built from neighbour ids, so an empty stored
  // order stays empty even with 21 units.
  EXPECT_EQ(model->GetLogicalOrder()->Count, 0);  // the file stored an empty order
}

// ---- records -------------------------------------------------------------------------------------

TEST(FrameworkRecords, NamesMatchOnlyForNamedKinds) {
  TempDir dir;
  auto opened = WriteAndOpen(dir, SampleModel(37, Form::Binary));
  RescueModel* m = opened->model.get();
  ASSERT_NE(m, nullptr);
  // Names match only exactly and with case: "upper" fails against "Upper", and "Fault" fails
  // against "Fault A". The event description and the reservoir answer 0 even for their own names.
  EXPECT_EQ(m->Units->At(0)->NameMatches("Upper"), 1);
  EXPECT_EQ(m->Units->At(0)->NameMatches("upper"), 0);
  EXPECT_EQ(m->Horizons->At(0)->NameMatches("Top"), 1);
  EXPECT_EQ(m->EventDescriptions->At(0)->NameMatches("Erosion"), 0);
  EXPECT_EQ(m->Reservoirs->At(0)->NameMatches("Main reservoir"), 0);
  EXPECT_EQ(m->Units->At(0)->IsA(R_LOGICAL_ORDER_ENTRY), 1);
  EXPECT_EQ(m->EventDescriptions->At(0)->IsA(R_HISTORY_OBJECT), 1);
  EXPECT_EQ(m->Reservoirs->At(0)->IsA(R_HISTORY_OBJECT), 0);
  EXPECT_EQ(m->Units->At(0)->BlockUnitCount(), 1);
  // The event description's first section resolves to section 601, and its PendingSectionIds is
  // null in the opened model.
  EXPECT_EQ(m->EventDescriptions->At(0)->SectionAt(0), m->FindSection(601));
  EXPECT_EQ(m->EventDescriptions->At(0)->PendingSectionIds, nullptr);
  EXPECT_EQ(m->Sections->At(0)->NameMatches("Fault A"), 1);
  EXPECT_EQ(m->Sections->At(0)->NameMatches("Fault"), 0);
  EXPECT_EQ(m->Sections->At(0)->IsA(R_SURFACE) && m->Sections->At(0)->IsA(R_WIREFRAME_OWNER), 1);
  EXPECT_EQ(m->Sections->At(0)->IsA(R_REFERENCE_SURFACE), 0);
}

TEST(FrameworkRecords, NeighbourRecordsAndTaggedItemsAreRead) {
  modelfile::Model m = SampleModel(29, Form::Text);
  // Only the third and fourth fields of each neighbour record are read as ids here. The first two
  // fields differ from those set by Horizon and Event, yet 22 and 62 still come through.
  m.eventDescriptions = {E(61, {2, 5, 22, 0}, {7, 6, 0, 62})};
  m.eventDescriptions[0].sectionIds = {3, 4};
  TempDir dir;
  auto opened = WriteAndOpen(dir, m);
  ASSERT_NE(opened->model, nullptr) << opened->thrown;
  RescueEventDescr* e = opened->model->EventDescriptions->At(0);
  EXPECT_EQ(e->NextHorizonId, 22);
  EXPECT_EQ(e->NextEventDescrId, 0);
  EXPECT_EQ(e->PreviousHorizonId, 0);
  EXPECT_EQ(e->PreviousEventDescrId, 62);

  modelfile::Model tagged = SampleModel(37, Form::Binary);
  // Items with tags the reader does not use must be passed over whole. If they were not, the next
  // unit's name and the reservoir's three object ids would not read back.
  tagged.units[0].items = {{"unknown", {modelfile::ItemValue::String("x"), modelfile::ItemValue::Int(3)}}};
  tagged.reservoirs[0].items = {{"other", {modelfile::ItemValue::Float(1.5f)}}};
  auto withItems = WriteAndOpen(dir, tagged);
  ASSERT_NE(withItems->model, nullptr) << withItems->thrown;
  EXPECT_STREQ(Text(withItems->model->Units->At(1)->UnitName), "Lower");
  EXPECT_EQ(withItems->model->Reservoirs->At(0)->ObjectIds->count, 3);
}

// The writers, against the records written out by hand.
class FrameworkWriters : public testing::Test {
 protected:
  void SetUp() override {
    opened_ = WriteAndOpen(dir_, SampleModel(37, Form::Text));
    ASSERT_NE(opened_->model, nullptr) << opened_->thrown;
    model_ = opened_->model.get();
    context_ = opened_->context.get();
  }
  // Sets the file version on the shared context before writing the unit at that index, so each
  // call can pick its own version's layout.
  std::string WriteUnit(int version, int index) {
    context_->FileVersion = version;
    TempStream out;
    model_->Units->At(index)->Write(out.get());
    return out.Text();
  }

  TempDir dir_;
  std::unique_ptr<OpenedModel> opened_;
  RescueModel* model_ = nullptr;
  RescueContext* context_ = nullptr;
};

TEST_F(FrameworkWriters, UnitsWriteTheLegacyIdsTheirVersionStores) {
  // Order H21, U11, E61, H22, U12, H23.
  EXPECT_EQ(WriteUnit(24, 0), "; Unit\n11\nUpper\n22\n21\n0\n");
  EXPECT_EQ(WriteUnit(25, 0), "; Unit\n11\nUpper\n22\n21\n0\n0\n0\n");  // E61 is not enclosed
  EXPECT_EQ(WriteUnit(29, 0), "; Unit\n11\nUpper\n22\n21\n61\n0\n0\n");
  EXPECT_EQ(WriteUnit(30, 1), "; Unit\n12\nLower\n0\n");
  EXPECT_EQ(WriteUnit(37, 1), "; Unit\n12\nLower\n0\nEOD\n");
  model_->LogicalOrder->InsertFirst(model_->Units->At(0));  // U11, H21, E61, H22, U12, H23
  // After U11 moves to the front, its next horizon is H21 and it has no previous one. E61, now
  // enclosed, is written at version 25.
  EXPECT_EQ(WriteUnit(25, 0), "; Unit\n11\nUpper\n21\n0\n61\n0\n0\n");
  // The reporter's last text is the unit's name.
  EXPECT_EQ(opened_->reporter.texts.back(), "Upper");
}

TEST_F(FrameworkWriters, EventDescriptionsTakeTheirNeighbourRecordsFromTheOrder) {
  RescueEventDescr* e = model_->EventDescriptions->At(0);
  context_->FileVersion = 27;
  // At version 27, writing the event description takes one id from NextId for its RescueEvent
  // sub-record. That id is followed by the next horizon, 22, and then the section list, 1 and 601.
  const int64_t next = context_->NextId;
  TempStream out;
  e->Write(model_, context_, out.get());
  EXPECT_EQ(out.Text(),
            "; EventDescr\n61\n7\nErosion\n1\n; RescueEvent\n" + std::to_string(next) + "\n22\n0\n0\n1\n601\n");
  EXPECT_EQ(context_->NextId, next + 1);

  context_->FileVersion = 24;
  TempStream old;
  e->Write(model_, context_, old.get());
  // At version 24, only the id and the section list are written.
  EXPECT_EQ(old.Text(), "; EventDescr\n61\n1\n601\n");
}

TEST_F(FrameworkWriters, ReservoirsWriteTheirIdsAsStored) {
  context_->FileVersion = 37;
  TempStream out;
  model_->Reservoirs->At(0)->Write(context_, out.get());
  // In text form the name is written after its length, 14, with its space as "+". The three object
  // ids follow exactly as stored.
  EXPECT_EQ(out.Text(), "; Reservoir\n81\n14\nMain+reservoir\n3\n11\n12\n99\nEOD\n");
}

TEST_F(FrameworkWriters, AUnitWrittenInBinaryReadsBackWithItsLegacyIds) {
  context_->FileVersion = 29;
  context_->BinaryFlag = 1;
  context_->Limit32Bit = 0;
  TempStream out;
  model_->Units->At(0)->Write(out.get());
  // The unit is written in binary at version 29 and read back on a separate context with the same
  // version. After reading, that context's NextId is 12, one past the unit's id 11.
  out.Rewind();
  RescueContext reader;
  reader.BinaryFlag = 1;
  reader.ReadFileVersion = 29;
  RescueUnit copy(&reader, out.get());
  EXPECT_EQ(copy.Id, 11);
  EXPECT_STREQ(Text(copy.UnitName), "Upper");
  EXPECT_EQ(copy.NextHorizonId, 22);
  EXPECT_EQ(copy.PreviousHorizonId, 21);
  EXPECT_EQ(copy.NextEventDescrId, 61);
  EXPECT_EQ(copy.PreviousEventDescrId, 0);
  EXPECT_EQ(reader.NextId, 12);
}

}  // namespace
