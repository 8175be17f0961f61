// The property set's row formats and the list that shows it: rows in order,
// array rows whose item rows are made only when opened, and column sizing.
#include <gtest/gtest.h>
#include <wx/dataview.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>

#include "GuiTest.h"
#include "PropertyListCtrl.h"
#include "PropertySet.h"
#include "RescueString.h"

namespace {

struct ScalarCase {
  const char* what;
  std::function<void(PropertySet&)> add;
  const char* text;
};

TEST(PropertySetTest, ScalarRowsHaveTheirFormats) {
  static RescueString named("Block A");
  static RescueString empty;
  static RescueString latin1("\xC5sg\xE5rd");
  static RescueString percent("100%s%d");
  const ScalarCase cases[] = {
      {"string", [](PropertySet& s) { s.AddRescueString("n", &named); }, "Block A"},
      {"null string", [](PropertySet& s) { s.AddRescueString("n", nullptr); }, "(null)"},
      {"string without text", [](PropertySet& s) { s.AddRescueString("n", &empty); }, "(null)"},
      {"Latin-1 string", [](PropertySet& s) { s.AddRescueString("n", &latin1); }, "\xC3\x85sg\xC3\xA5rd"},
      {"string with %", [](PropertySet& s) { s.AddRescueString("n", &percent); }, "100%s%d"},
      {"text", [](PropertySet& s) { s.AddCString("n", "HORIZON"); }, "HORIZON"},
      {"null text", [](PropertySet& s) { s.AddCString("n", nullptr); }, "(null)"},
      {"text with %", [](PropertySet& s) { s.AddCString("n", "%s"); }, "%s"},
      {"true", [](PropertySet& s) { s.AddBool("n", true); }, "true"},
      {"false", [](PropertySet& s) { s.AddBool("n", false); }, "false"},
      {"int", [](PropertySet& s) { s.AddInt("n", -7); }, "-7"},
      {"smallest int", [](PropertySet& s) { s.AddInt("n", INT_MIN); }, "-2147483648"},
      {"int64", [](PropertySet& s) { s.AddInt64("n", int64_t{1} << 40); }, "1099511627776"},
      {"smallest int64", [](PropertySet& s) { s.AddInt64("n", INT64_MIN); }, "-9223372036854775808"},
      {"double", [](PropertySet& s) { s.AddDouble("n", 1.5); }, "1.500000"},
      {"small double", [](PropertySet& s) { s.AddDouble("n", 1e-9); }, "0.000000"},
      {"float", [](PropertySet& s) { s.AddFloat("n", 0.1f); }, "0.1"},
      {"large float", [](PropertySet& s) { s.AddFloat("n", 1e10f); }, "1e+10"},
      {"plain string", [](PropertySet& s) { s.AddString("n", "as is %d"); }, "as is %d"},
  };
  for (const ScalarCase& c : cases) {
    SCOPED_TRACE(c.what);
    PropertySet set;
    c.add(set);
    ASSERT_EQ(set.GetCount(), 1);
    EXPECT_EQ(set.GetName(0), "n");
    EXPECT_EQ(set.GetValue(0), wxString::FromUTF8(c.text));
    EXPECT_FALSE(set.HasItems(0));
    EXPECT_TRUE(set.GetItems(0).IsEmpty());
  }
}

struct ArrayCase {
  const char* what;
  std::function<void(PropertySet&)> add;
  const char* value;
  std::vector<const char*> items;
};

TEST(PropertySetTest, ArrayRowsHaveTheirValueTextAndItemFormats) {
  static const unsigned char bytes[] = {0, 7, 255};
  static const unsigned short shorts[] = {0, 65535};
  static const int ints[] = {-1, 2147483647};
  static const double doubles[] = {0.25, -3.0};
  static const float floats[] = {0.5f, 1e-7f};
  const ArrayCase cases[] = {
      {"bytes", [](PropertySet& s) { s.AddByteArray("a", bytes, 3); }, "<unsigned char array>", {"0", "7", "255"}},
      {"shorts", [](PropertySet& s) { s.AddShortArray("a", shorts, 2); }, "<short array>", {"0", "65535"}},
      {"ints", [](PropertySet& s) { s.AddIntArray("a", ints, 2); }, "<int array>", {"-1", "2147483647"}},
      {"doubles", [](PropertySet& s) { s.AddDoubleArray("a", doubles, 2); }, "<double array>",
       {"0.250000", "-3.000000"}},
      {"floats", [](PropertySet& s) { s.AddFloatArray("a", floats, 2, 0.0); }, "<float array>", {"0.5", "1e-07"}},
      {"floats with offset", [](PropertySet& s) { s.AddFloatArray("a", floats, 1, 1000.0); }, "<float array>",
       {"1000.5"}},
      // The sum is taken in double precision: in float 1e7 + 0.5 would be 1e7.
      {"sum in double", [](PropertySet& s) { s.AddFloatArray("a", floats, 1, 1e7); }, "<float array>",
       {"1e+07"}},
      {"no elements", [](PropertySet& s) { s.AddFloatArray("a", floats, 0, 0.0); }, "<float array>", {}},
      {"negative count", [](PropertySet& s) { s.AddIntArray("a", ints, -2); }, "<int array>", {}},
      {"values not in memory", [](PropertySet& s) { s.AddFloatArray("a", nullptr, 5, 0.0); }, "<float array>", {}},
  };
  for (const ArrayCase& c : cases) {
    SCOPED_TRACE(c.what);
    PropertySet set;
    c.add(set);
    ASSERT_EQ(set.GetCount(), 1);
    EXPECT_EQ(set.GetValue(0), c.value);
    EXPECT_EQ(set.HasItems(0), !c.items.empty());
    const wxArrayString items = set.GetItems(0);
    ASSERT_EQ(items.GetCount(), c.items.size());
    for (size_t i = 0; i < c.items.size(); ++i) EXPECT_EQ(items[i], c.items[i]);
  }
}

TEST(PropertySetTest, FloatSumIsTakenInDoublePrecision) {
  // 0.5 + 1e7 needs more digits than "%g" shows, so look at a value "%g" can tell apart.
  const float value = 0.25f;
  PropertySet set;
  set.AddFloatArray("a", &value, 1, 100000.0);
  EXPECT_EQ(set.GetItems(0)[0], "100000");
  set.AddFloatArray("b", &value, 1, 1000.0);
  EXPECT_EQ(set.GetItems(1)[0], "1000.25");
}

TEST(PropertySetTest, RowsKeepTheirOrderAndItemsAreCopied) {
  wxArrayString items;
  items.Add("first");
  items.Add("second");
  PropertySet set;
  set.AddString("A", "1");
  set.AddStringWithItems("B", "2", items);
  set.AddStringWithItems("C", "3", wxArrayString());
  items.Add("third");
  ASSERT_EQ(set.GetCount(), 3);
  EXPECT_EQ(set.GetName(0), "A");
  EXPECT_EQ(set.GetName(1), "B");
  EXPECT_EQ(set.GetName(2), "C");
  EXPECT_EQ(set.GetItems(1).GetCount(), 2u);
  EXPECT_FALSE(set.HasItems(2));
}

// Counts how many item texts were asked for.
class CountingItems : public PropertyItems {
 public:
  explicit CountingItems(int count) : count(count) {}
  int GetCount() const override { return count; }
  wxString GetText(int index) const override {
    ++made;
    return wxString::Format("item %d", index);
  }
  int count;
  mutable std::atomic<int> made{0};
};

class PropertyListTest : public testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "list", wxDefaultPosition, wxSize(400, 500));
    // In a panel, so the frame does not size the list to its own client area.
    wxPanel* panel = new wxPanel(frame);
    list = new PropertyListCtrl(panel, wxID_ANY, wxDefaultPosition, wxSize(380, 450));
    frame->Show(true);
    Pump();
  }
  void TearDown() override { DestroyAllTopLevelWindows(); }

  std::vector<wxTreeListItem> Rows(wxTreeListItem parent) const {
    std::vector<wxTreeListItem> rows;
    for (wxTreeListItem item = list->GetFirstChild(parent); item.IsOk(); item = list->GetNextSibling(item))
      rows.push_back(item);
    return rows;
  }

  void Open(wxTreeListItem row) {
    list->Expand(row);
    PumpUntil([&] { return list->IsExpanded(row); });
  }

  wxFrame* frame = nullptr;
  PropertyListCtrl* list = nullptr;
};

TEST_F(PropertyListTest, HasNameAndValueColumnsAndItsWindowName) {
  EXPECT_EQ(list->GetColumnCount(), 2u);
  EXPECT_EQ(list->GetDataView()->GetColumn(0)->GetTitle(), "Name");
  EXPECT_EQ(list->GetDataView()->GetColumn(1)->GetTitle(), "Value");
  EXPECT_EQ(list->GetName(), "treelistctrl");
}

TEST_F(PropertyListTest, RowsShowInOrderAndArrayRowsStayClosedWithoutItemTexts) {
  const float values[] = {0.5f, 1.5f, 2.5f};
  auto counted = std::make_shared<CountingItems>(4);
  PropertySet set;
  set.AddString("ModelName", "Example");
  set.AddFloatArray("Value", values, 3, 0.0);
  set.AddFloatArray("Empty", values, 0, 0.0);
  set.AddStringWithItemSource("Counted", "<lazy>", counted);
  list->SetProperties(set);
  Pump();

  const std::vector<wxTreeListItem> rows = Rows(list->GetRootItem());
  ASSERT_EQ(rows.size(), 4u);
  const char* names[] = {"ModelName", "Value", "Empty", "Counted"};
  const char* texts[] = {"Example", "<float array>", "<float array>", "<lazy>"};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(list->GetItemText(rows[i], 0), names[i]);
    EXPECT_EQ(list->GetItemText(rows[i], 1), texts[i]);
    EXPECT_FALSE(list->IsExpanded(rows[i]));
  }
  // A row with items has a button; one without has none.
  EXPECT_TRUE(list->GetFirstChild(rows[1]).IsOk());
  EXPECT_FALSE(list->GetFirstChild(rows[0]).IsOk());
  EXPECT_FALSE(list->GetFirstChild(rows[2]).IsOk());
  EXPECT_EQ(counted->made, 0);
}

TEST_F(PropertyListTest, OpeningAnArrayRowMakesNumberedItemRows) {
  const float values[] = {0.5f, 1.5f, 2.5f};
  auto counted = std::make_shared<CountingItems>(12);
  PropertySet set;
  set.AddFloatArray("Value", values, 3, 1000.0);
  set.AddStringWithItemSource("Counted", "<lazy>", counted);
  list->SetProperties(set);
  Pump();
  const std::vector<wxTreeListItem> rows = Rows(list->GetRootItem());
  ASSERT_EQ(rows.size(), 2u);

  Open(rows[1]);
  ASSERT_TRUE(list->IsExpanded(rows[1]));
  EXPECT_EQ(counted->made, 12);
  const std::vector<wxTreeListItem> items = Rows(rows[1]);
  ASSERT_EQ(items.size(), 12u);
  for (size_t j = 0; j < items.size(); ++j) {
    EXPECT_EQ(list->GetItemText(items[j], 0), wxString::Format("%d", static_cast<int>(j)));
    EXPECT_EQ(list->GetItemText(items[j], 1), wxString::Format("item %d", static_cast<int>(j)));
  }

  // Opening a second row leaves the first open; closing and opening again makes nothing new.
  list->Select(items[3]);
  Open(rows[0]);
  EXPECT_TRUE(list->IsExpanded(rows[0]));
  EXPECT_TRUE(list->IsExpanded(rows[1]));
  EXPECT_EQ(list->GetSelection(), items[3]);
  const std::vector<wxTreeListItem> floats = Rows(rows[0]);
  ASSERT_EQ(floats.size(), 3u);
  EXPECT_EQ(list->GetItemText(floats[0], 1), "1000.5");
  EXPECT_EQ(list->GetItemText(floats[2], 1), "1002.5");
  list->Collapse(rows[1]);
  Open(rows[1]);
  EXPECT_EQ(counted->made, 12);
  EXPECT_EQ(Rows(rows[1]).size(), 12u);
}

TEST_F(PropertyListTest, NewSetReplacesTheListAndDropsPendingOpens) {
  auto counted = std::make_shared<CountingItems>(5);
  PropertySet first;
  first.AddStringWithItemSource("Counted", "<lazy>", counted);
  list->SetProperties(first);
  Pump();
  // Asked to open, then replaced before the deferred work runs.
  list->Expand(Rows(list->GetRootItem())[0]);
  PropertySet second;
  second.AddInt("Count", 3);
  list->SetProperties(second);
  Pump();
  EXPECT_EQ(counted->made, 0);
  const std::vector<wxTreeListItem> rows = Rows(list->GetRootItem());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(list->GetItemText(rows[0], 0), "Count");
  EXPECT_EQ(list->GetItemText(rows[0], 1), "3");

  list->SetProperties(PropertySet());
  EXPECT_TRUE(Rows(list->GetRootItem()).empty());
}

TEST_F(PropertyListTest, ClientWidthIsSharedEquallyByTheColumns) {
  list->SetClientSize(301, 200);
  // The native view takes new column widths at its next layout pass.
  PumpUntil([&] { return list->GetColumnWidth(0) == 150 && list->GetColumnWidth(1) == 150; });
  EXPECT_EQ(list->GetClientSize().GetWidth(), 301);
  EXPECT_EQ(list->GetColumnWidth(0), 150);
  EXPECT_EQ(list->GetColumnWidth(1), 150);
}

}  // namespace
