// The property set's row formats and the list that shows it: rows in order,
// array rows whose item lines are only formatted when drawn, the keyboard, the
// mouse and the scroll bar over ten million items, and column sizing.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/vlbox.h>

#include <atomic>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "GuiTest.h"
#include "PropertyListCtrl.h"
#include "PropertySet.h"
#include "RescueString.h"

namespace {

// One scalar row kind. The callback adds exactly one row to an empty set, and the expected text is
// UTF-8 because the loop reads it with FromUTF8.
struct ScalarCase {
  const char* what;
  std::function<void(PropertySet&)> add;
  const char* text;
};

TEST(PropertySetTest, ScalarRowsHaveTheirFormats) {
  // Static so the captureless lambdas in the table below can name these strings; a plain local
  // would need a capture, and a capturing lambda would still fit the std::function field but not
  // the table's style.
  static RescueString named("Block A");
  static RescueString empty;
  // The expected text for this case is written as UTF-8 bytes, so the case passes only if the row
  // turns each byte above 0x7F into its two-byte UTF-8 form rather than copying it.
  static RescueString latin1("\xC5sg\xE5rd");
  static RescueString percent("100%s%d");
  // The "%" cases check that names and values are never used as format strings: "100%s%d" and "%s"
  // must come back unchanged.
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
      {"small double", [](PropertySet& s) { s.AddDouble("n", 1e-9); }, "1e-09"},
      {"float", [](PropertySet& s) { s.AddFloat("n", 0.1f); }, "0.1"},
      {"large float", [](PropertySet& s) { s.AddFloat("n", 1e10f); }, "1e+10"},
      {"plain string", [](PropertySet& s) { s.AddString("n", "as is %d"); }, "as is %d"},
  };
  // Each case gets a fresh set, so a count of one proves that a single add made a single row.
  for (const ScalarCase& c : cases) {
    SCOPED_TRACE(c.what);
    PropertySet set;
    c.add(set);
    ASSERT_EQ(set.GetCount(), 1);
    EXPECT_EQ(set.GetName(0), "n");
    EXPECT_EQ(set.GetValue(0), wxString::FromUTF8(c.text));
    // A scalar row has no items, and asking for them anyway gives an empty array rather than
    // failing.
    EXPECT_FALSE(set.HasItems(0));
    EXPECT_TRUE(set.GetItems(0).IsEmpty());
  }
}

// One array row kind: the placeholder shown as the row's value, and the texts its elements format
// to, in order.
struct ArrayCase {
  const char* what;
  std::function<void(PropertySet&)> add;
  const char* value;
  std::vector<const char*> items;
};

TEST(PropertySetTest, ArrayRowsHaveTheirValueTextAndItemFormats) {
  // Static for the same reason as the strings above. The values sit at the ends of their types;
  // the expected "65535" shows that the short elements are formatted as unsigned.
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
       {"10000000.5"}},
      {"no elements", [](PropertySet& s) { s.AddFloatArray("a", floats, 0, 0.0); }, "<float array>", {}},
      {"negative count", [](PropertySet& s) { s.AddIntArray("a", ints, -2); }, "<int array>", {}},
      {"values not in memory", [](PropertySet& s) { s.AddFloatArray("a", nullptr, 5, 0.0); }, "<float array>", {}},
  };
  // Each case checks the placeholder, that the row has items exactly when elements were expected,
  // and every element text in order. So a zero count, a negative count or a null pointer gives a
  // row with no items rather than an error.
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

// Both rows hold the exact sum of offset and element, 100000.25 and 1000.25. The second row is
// read at index 1, so a later add is appended after the first.
TEST(PropertySetTest, FloatSumIsTakenInDoublePrecision) {
  const float value = 0.25f;
  PropertySet set;
  set.AddFloatArray("a", &value, 1, 100000.0);
  EXPECT_EQ(set.GetItems(0)[0], "100000.25");
  set.AddFloatArray("b", &value, 1, 1000.0);
  EXPECT_EQ(set.GetItems(1)[0], "1000.25");
}

// Selects which of four adding paths NumberRowText takes: a scalar float, a scalar double, the
// first element of a float array with an offset, or the first element of a double array.
enum NumberRow { kFloatRow, kDoubleRow, kFloatItem, kDoubleItem };

struct NumberCase {
  const char* what;
  NumberRow row;
  double value;  // a float row's float, widened
  // Read only by the float array path; the other paths ignore it.
  double offset;
  const char* text;
};

// The value text of a scalar row, the first item of an array row.
wxString NumberRowText(const NumberCase& c) {
  // Narrowed once, so both float paths format the same float. The float array path points at this
  // local as a one-element array.
  const float single = static_cast<float>(c.value);
  PropertySet set;
  switch (c.row) {
    case kFloatRow:
      set.AddFloat("n", single);
      break;
    case kDoubleRow:
      set.AddDouble("n", c.value);
      break;
    case kFloatItem:
      set.AddFloatArray("n", &single, 1, c.offset);
      break;
    case kDoubleItem:
      // A one-element array that points at the case's own double.
      set.AddDoubleArray("n", &c.value, 1);
      break;
  }
  // An array row's value is only its placeholder, so for array rows the text under test is the
  // first item's text.
  return set.HasItems(0) ? set.GetItems(0)[0] : set.GetValue(0);
}

// A number's text reads back as the number: the row's own format where that
// does, else the fewest digits that do, laid out as the format lays them out.
TEST(PropertySetTest, NumberRowsShowATextThatReadsBackAsTheNumber) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // The first group already reads back in the row's own format; the second needs more digits.
  // Example: 6780000 as six significant digits is "6.78e+06", which reads back exactly. 6780001 in
  // the same format would also print "6.78e+06", which reads back as 6780000, so the text gives
  // all seven digits. The last group covers NaN, infinities and negative zero, where the float row
  // drops the fixed decimals the double row keeps.
  const NumberCase cases[] = {
      {"float", kFloatRow, 12.5, 0, "12.5"},
      {"negative float", kFloatRow, -999, 0, "-999"},
      {"float of three digits", kFloatRow, 6780000, 0, "6.78e+06"},
      // Read back as a float, not as the double it widens to (0.100000001490116...).
      {"float that no short double is", kFloatRow, 0.1f, 0, "0.1"},
      {"small float", kFloatRow, 1e-7f, 0, "1e-07"},
      {"double", kDoubleRow, 452000, 0, "452000.000000"},
      {"double of one decimal", kDoubleRow, 0.1, 0, "0.100000"},
      {"float item with an offset", kFloatItem, 0.5, 1000, "1000.5"},
      {"double item", kDoubleItem, -3, 0, "-3.000000"},

      {"float of seven digits", kFloatRow, 6780001, 0, "6780001"},
      {"float of seven other digits", kFloatRow, 6780301, 0, "6780301"},
      {"float of seven digits, not its double's", kFloatRow, 123456.7f, 0, "123456.7"},
      {"float of eight digits", kFloatRow, 16777216, 0, "16777216"},
      {"largest float", kFloatRow, FLT_MAX, 0, "3.4028235e+38"},
      {"small float of eight digits", kFloatRow, 1.0000001e-5f, 0, "1.0000001e-05"},
      {"float from 1e-4 up", kFloatRow, -0.00012345678f, 0, "-0.00012345678"},
      {"double of many digits", kDoubleRow, 0.0819918899790298, 0, "0.0819918899790298"},
      {"small double", kDoubleRow, 1e-7, 0, "1e-07"},
      {"double from 1e-4 up", kDoubleRow, 0.00012345, 0, "0.00012345"},
      {"double item of many digits", kDoubleItem, 2.0 / 3, 0, "0.6666666666666666"},
      {"float item past six digits with its offset", kFloatItem, 0.25f, 1e5, "100000.25"},
      // Less the offset, the text gives the float: the sum is 452000.10000000149...
      {"float item of the float's digits", kFloatItem, 0.1f, 452000, "452000.1"},
      // The sum cannot hold the float's digits, so it is written whole.
      {"float item under its offset's last digit", kFloatItem, 1e-10f, 452000, "452000.0000000001"},

      {"NaN", kDoubleRow, kNaN, 0, "nan"},
      {"NaN item with an offset", kFloatItem, kNaN, 1000, "nan"},
      {"infinity", kFloatRow, kInfinity, 0, "inf"},
      {"negative infinity", kDoubleItem, -kInfinity, 0, "-inf"},
      {"infinite offset", kFloatItem, 1, kInfinity, "inf"},
      {"negative zero", kDoubleRow, -0.0, 0, "-0.000000"},
      {"negative zero float", kFloatRow, -0.0, 0, "-0"},
  };
  // Each text is compared as UTF-8 bytes against the expected literal.
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(std::string(NumberRowText(c).utf8_str()), c.text);
  }
}

// Adding "third" after the add leaves row B with two items, so AddStringWithItems keeps a copy of
// the array and not a reference to it. Row C shows that an empty array gives a row with no items.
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

// Counts how many item texts were asked for and the highest index asked.
class CountingItems : public PropertyItems {
 public:
  explicit CountingItems(int count) : count(count) {}
  int GetCount() const override { return count; }
  wxString GetText(int index) const override {
    ++made;
    if (index > highest) highest = index;
    // The list puts the item's index in the name column and this text in the value column, which
    // gives lines such as "3=item 3".
    return wxString::Format("item %d", index);
  }
  int count;
  mutable std::atomic<int> made{0};
  mutable std::atomic<int> highest{-1};
};

class PropertyListTest : public testing::Test {
 protected:
  void SetUp() override {
    // The list keeps its own fixed size of 380x450 inside this frame, so each test sees about the
    // same number of lines on screen.
    frame = new wxFrame(nullptr, wxID_ANY, "list", wxDefaultPosition, wxSize(400, 500));
    // In a panel, so the frame does not size the list to its own client area.
    wxPanel* panel = new wxPanel(frame);
    list = new PropertyListCtrl(panel, wxID_ANY, wxDefaultPosition, wxSize(380, 450));
    // The lines window is the box that draws and scrolls the lines. Keys, mouse and scroll events
    // are sent straight to it, without going through the native event loop.
    lines = list->GetLinesWindow();
    frame->Show(true);
    Pump();
  }
  void TearDown() override { DestroyAllTopLevelWindows(); }

  // "name=value" of a line.
  std::string Line(size_t line) const {
    // Name and value columns joined with "=": for example, item 2 of a float row with offset 1000
    // reads "2=1002.5".
    return std::string((list->GetLineText(line, 0) + "=" + list->GetLineText(line, 1)).utf8_str());
  }

  // Draws every line on screen now.
  void Paint() {
    // Refresh marks every line as needing a paint, Update paints them now rather than at idle
    // time, and the Pump lets any events posted during painting run.
    lines->Refresh();
    lines->Update();
    Pump();
  }

  void Press(int key) {
    // Only the key code is set, so each key arrives without modifiers.
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = key;
    event.SetEventObject(lines);
    lines->HandleWindowEvent(event);
  }

  // The y coordinate is the middle of the line's rectangle, and the caller picks x: the tests use
  // 10 to hit a row's button and 200 to hit its text. The left button counts as held for every
  // event except the release.
  void Mouse(wxEventType type, int x, size_t line) {
    const wxRect rect = lines->GetItemRect(line);
    wxMouseEvent event(type);
    event.m_x = x;
    event.m_y = rect.y + rect.height / 2;
    event.m_leftDown = type != wxEVT_LEFT_UP;
    event.SetEventObject(lines);
    lines->HandleWindowEvent(event);
  }

  void Scroll(wxEventType type) {
    wxScrollWinEvent event(type, 0, wxVERTICAL);
    event.SetEventObject(lines);
    lines->HandleWindowEvent(event);
  }

  // The visible range is half-open: the begin line is on screen, the end line is not.
  bool Shown(size_t line) const { return lines->GetVisibleRowsBegin() <= line && line < lines->GetVisibleRowsEnd(); }

  wxFrame* frame = nullptr;
  PropertyListCtrl* list = nullptr;
  wxVListBox* lines = nullptr;
};

TEST_F(PropertyListTest, HasNameAndValueColumnsAndItsWindowName) {
  EXPECT_EQ(list->GetColumnCount(), 2u);
  EXPECT_EQ(list->GetColumnTitle(0), "Name");
  EXPECT_EQ(list->GetColumnTitle(1), "Value");
  EXPECT_EQ(list->GetName(), "treelistctrl");
  EXPECT_EQ(wxString(list->GetClassInfo()->GetClassName()), "PropertyListCtrl");
}

// The empty float array gets no button, while the row with an item source gets one before anything
// is asked of it. After painting, made is still 0, so a closed row never asks its source for
// texts.
TEST_F(PropertyListTest, RowsShowInOrderAndArrayRowsStayClosedWithoutItemTexts) {
  const float values[] = {0.5f, 1.5f, 2.5f};
  auto counted = std::make_shared<CountingItems>(4);
  PropertySet set;
  set.AddString("ModelName", "Example");
  set.AddFloatArray("Value", values, 3, 0.0);
  set.AddFloatArray("Empty", values, 0, 0.0);
  set.AddStringWithItemSource("Counted", "<lazy>", counted);
  list->SetProperties(set);
  Paint();

  ASSERT_EQ(list->GetLineCount(), 4u);
  const char* rows[] = {"ModelName=Example", "Value=<float array>", "Empty=<float array>", "Counted=<lazy>"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Line(i), rows[i]);
    EXPECT_FALSE(list->IsExpanded(i));
  }
  // A row with items has a button; one without has none.
  EXPECT_TRUE(list->HasButton(1));
  EXPECT_TRUE(list->HasButton(3));
  EXPECT_FALSE(list->HasButton(0));
  EXPECT_FALSE(list->HasButton(2));
  EXPECT_EQ(counted->made, 0);
}

TEST_F(PropertyListTest, OpeningAnArrayRowShowsNumberedItemLines) {
  const float values[] = {0.5f, 1.5f, 2.5f};
  auto counted = std::make_shared<CountingItems>(12);
  PropertySet set;
  set.AddFloatArray("Value", values, 3, 1000.0);
  set.AddStringWithItemSource("Counted", "<lazy>", counted);
  set.AddInt("After", 7);
  list->SetProperties(set);

  // Opening and closing format nothing: an item's text is made when it is drawn.
  list->Expand(1);
  // The count is read before any paint, and reading a line's text through Line below is what calls
  // GetText.
  EXPECT_EQ(counted->made, 0);
  ASSERT_TRUE(list->IsExpanded(1));
  ASSERT_EQ(list->GetLineCount(), 15u);
  for (int j = 0; j < 12; ++j) {
    EXPECT_EQ(Line(2 + j), wxString::Format("%d=item %d", j, j));
    EXPECT_FALSE(list->HasButton(2 + j));
  }
  EXPECT_EQ(Line(14), "After=7");

  // Opening a row above leaves the other open and the selection on its item.
  lines->SetSelection(5);
  list->Expand(0);
  EXPECT_TRUE(list->IsExpanded(0));
  EXPECT_TRUE(list->IsExpanded(4));
  EXPECT_EQ(lines->GetSelection(), 8);
  EXPECT_EQ(Line(8), "3=item 3");
  EXPECT_EQ(Line(1), "0=1000.5");
  EXPECT_EQ(Line(3), "2=1002.5");
  EXPECT_EQ(Line(4), "Counted=<lazy>");

  // Closing moves a selection inside the row to the row; opening again shows the same lines.
  const int made = counted->made;
  list->Collapse(4);
  EXPECT_EQ(counted->made, made);
  EXPECT_EQ(lines->GetSelection(), 4);
  ASSERT_EQ(list->GetLineCount(), 6u);
  EXPECT_EQ(Line(5), "After=7");
  list->Expand(4);
  ASSERT_EQ(list->GetLineCount(), 18u);
  EXPECT_EQ(Line(5), "0=item 0");
  EXPECT_EQ(Line(16), "11=item 11");
}

// Ten million items. After the first paint, no index of 100 or more was asked for; after End, the
// last index was asked for but fewer than 1000 texts were made over both paints, so only lines on
// screen are formatted.
TEST_F(PropertyListTest, OnlyTheItemsOnScreenAreFormatted) {
  auto counted = std::make_shared<CountingItems>(10 * 1000 * 1000);
  PropertySet set;
  set.AddStringWithItemSource("Value", "<float array>", counted);
  list->SetProperties(set);
  list->Expand(0);
  Paint();
  EXPECT_GT(counted->made, 0);
  EXPECT_LT(counted->highest, 100);
  lines->SetSelection(0);
  Press(WXK_END);
  Paint();
  EXPECT_EQ(counted->highest, counted->count - 1);
  EXPECT_LT(counted->made, 1000);
}

struct EndsCase {
  const char* what;
  std::vector<float> values;
  double offset;
  const char* first;
  const char* last;
};

TEST_F(PropertyListTest, OpeningAndClosingKeepTheTextsOfTheFirstAndLastItems) {
  const int count = 100000;
  const EndsCase cases[] = {
      {"floats", {0.1f, 123456.7f}, 0.0, "0=0.1", "99999=123456.7"},
      {"floats with offset", {0.5f, -2.25f}, 1000.0, "0=1000.5", "99999=997.75"},
  };
  for (const EndsCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> values(count, 1.0f);
    values.front() = c.values[0];
    values.back() = c.values[1];
    PropertySet set;
    set.AddString("PropertyName", "Porosity");
    set.AddFloatArray("Value", values.data(), count, c.offset);
    set.AddFloat("MaxValue", 2.0f);
    list->SetProperties(set);
    // A second round checks that a row opened again after closing shows the same texts and line
    // count.
    for (int round = 0; round < 2; ++round) {
      list->Expand(1);
      Paint();
      ASSERT_EQ(list->GetLineCount(), 3u + count);
      EXPECT_EQ(Line(0), "PropertyName=Porosity");
      EXPECT_EQ(Line(1), "Value=<float array>");
      EXPECT_EQ(Line(2), c.first);
      EXPECT_EQ(Line(1 + count), c.last);
      EXPECT_EQ(Line(2 + count), "MaxValue=2");
      list->Collapse(1);
      Paint();
      ASSERT_EQ(list->GetLineCount(), 3u);
      EXPECT_EQ(Line(1), "Value=<float array>");
      EXPECT_EQ(Line(2), "MaxValue=2");
    }
  }
}

TEST_F(PropertyListTest, KeyboardOpensReachesTheLastItemAndCloses) {
  auto counted = std::make_shared<CountingItems>(1000 * 1000);
  PropertySet set;
  set.AddString("PropertyName", "Porosity");
  set.AddStringWithItemSource("Value", "<float array>", counted);
  list->SetProperties(set);
  Paint();
  lines->SetSelection(0);
  Press(WXK_DOWN);
  EXPECT_EQ(lines->GetSelection(), 1);
  Press(WXK_RIGHT);
  EXPECT_TRUE(list->IsExpanded(1));

  Press(WXK_END);
  Paint();
  const int last = 1 + counted->count;
  EXPECT_EQ(lines->GetSelection(), last);
  EXPECT_TRUE(Shown(last));
  EXPECT_EQ(Line(last), "999999=item 999999");
  EXPECT_EQ(counted->highest, counted->count - 1);
  Press(WXK_UP);
  EXPECT_EQ(Line(lines->GetSelection()), "999998=item 999998");

  // Left goes from an item to its row, then closes the row; Enter opens and closes.
  Press(WXK_LEFT);
  EXPECT_EQ(lines->GetSelection(), 1);
  EXPECT_TRUE(Shown(1));
  EXPECT_TRUE(list->IsExpanded(1));
  Press(WXK_LEFT);
  EXPECT_FALSE(list->IsExpanded(1));
  EXPECT_EQ(list->GetLineCount(), 2u);
  Press(WXK_RETURN);
  EXPECT_TRUE(list->IsExpanded(1));
  Press(WXK_RETURN);
  EXPECT_FALSE(list->IsExpanded(1));
  EXPECT_EQ(lines->GetSelection(), 1);
}

// Lines are the "Value" row, ten million items and the "ValueLength" row, so count is 10000002.
// The scroll range equals count, one unit per line. The last item, index 9999999, sits on line
// count - 2.
TEST_F(PropertyListTest, ScrollBarReachesTheLastItem) {
  auto counted = std::make_shared<CountingItems>(10 * 1000 * 1000);
  PropertySet set;
  set.AddStringWithItemSource("Value", "<float array>", counted);
  set.AddInt("ValueLength", counted->count);
  list->SetProperties(set);
  list->Expand(0);
  Paint();
  const size_t count = list->GetLineCount();
  ASSERT_EQ(count, 2u + counted->count);
  // The bar spans every line.
  EXPECT_EQ(static_cast<size_t>(lines->GetScrollRange(wxVERTICAL)), count);

  Scroll(wxEVT_SCROLLWIN_BOTTOM);
  Paint();
  EXPECT_EQ(lines->GetVisibleRowsEnd(), count);
  EXPECT_EQ(counted->highest, counted->count - 1);
  EXPECT_EQ(Line(count - 2), "9999999=item 9999999");
  Scroll(wxEVT_SCROLLWIN_TOP);
  EXPECT_EQ(lines->GetVisibleRowsBegin(), 0u);
}

// A press on the button opens or closes row 0 and leaves the selection empty. Once row 0 is
// closed, a press at the same x on row 1, which has no button, selects the row instead.
TEST_F(PropertyListTest, ButtonClickOpensAndClosesWithoutSelecting) {
  const int values[] = {4, 5};
  PropertySet set;
  set.AddIntArray("Value", values, 2);
  set.AddInt("ValueLength", 2);
  list->SetProperties(set);
  Paint();
  const int onButton = 10;
  Mouse(wxEVT_LEFT_DOWN, onButton, 0);
  EXPECT_TRUE(list->IsExpanded(0));
  EXPECT_EQ(lines->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(Line(2), "1=5");
  Mouse(wxEVT_LEFT_DOWN, onButton, 0);
  EXPECT_FALSE(list->IsExpanded(0));
  // Left of a row without a button is no button.
  Mouse(wxEVT_LEFT_DOWN, onButton, 1);
  EXPECT_EQ(lines->GetSelection(), 1);

  // A double click on the row's text opens it as well.
  Mouse(wxEVT_LEFT_DOWN, 200, 0);
  Mouse(wxEVT_LEFT_UP, 200, 0);
  Mouse(wxEVT_LEFT_DCLICK, 200, 0);
  EXPECT_TRUE(list->IsExpanded(0));
  EXPECT_EQ(lines->GetSelection(), 0);
}

TEST_F(PropertyListTest, OpeningARowAboveTheSelectionKeepsTheViewInPlace) {
  PropertySet set;
  set.AddStringWithItemSource("Value", "<lazy>", std::make_shared<CountingItems>(1000));
  set.AddInt("After", 1);
  list->SetProperties(set);
  lines->SetSelection(1);
  Paint();
  Mouse(wxEVT_LEFT_DOWN, 10, 0);
  EXPECT_TRUE(list->IsExpanded(0));
  EXPECT_EQ(lines->GetSelection(), 1001);
  EXPECT_EQ(lines->GetVisibleRowsBegin(), 0u);
}

// The open of row 0 is asked for before any paint and the set is then replaced, so the old source
// is never asked for a text. An empty set leaves no lines.
TEST_F(PropertyListTest, NewSetReplacesTheListAndDropsPendingOpens) {
  auto counted = std::make_shared<CountingItems>(5);
  PropertySet first;
  first.AddStringWithItemSource("Counted", "<lazy>", counted);
  list->SetProperties(first);
  Pump();
  // Asked to open, then replaced before anything is drawn.
  list->Expand(0);
  PropertySet second;
  second.AddInt("Count", 3);
  list->SetProperties(second);
  Paint();
  EXPECT_EQ(counted->made, 0);
  ASSERT_EQ(list->GetLineCount(), 1u);
  EXPECT_EQ(Line(0), "Count=3");

  list->SetProperties(PropertySet());
  Paint();
  EXPECT_EQ(list->GetLineCount(), 0u);
}

// The local set goes out of scope at the end of the block, yet the source is still alive
// afterwards, so the list keeps its own reference to it. Once the second set replaces the first,
// the source expires.
TEST_F(PropertyListTest, NewSetWhileARowIsOpenLeavesNothingOfTheOldRows) {
  std::weak_ptr<CountingItems> old;
  {
    auto counted = std::make_shared<CountingItems>(1000 * 1000);
    old = counted;
    PropertySet first;
    first.AddStringWithItemSource("Old", "<lazy>", counted);
    first.AddInt("OldCount", 1);
    list->SetProperties(first);
  }
  list->Expand(0);
  lines->SetSelection(0);
  Press(WXK_END);
  Paint();
  ASSERT_FALSE(old.expired());

  const int values[] = {1, 2, 3};
  PropertySet second;
  second.AddInt("Count", 3);
  second.AddIntArray("Value", values, 3);
  list->SetProperties(second);
  Paint();
  EXPECT_TRUE(old.expired());
  ASSERT_EQ(list->GetLineCount(), 2u);
  EXPECT_EQ(Line(0), "Count=3");
  EXPECT_EQ(Line(1), "Value=<int array>");
  EXPECT_FALSE(list->IsExpanded(1));
  EXPECT_TRUE(list->HasButton(1));
  // Besides the old rows, the selection and the scroll position are cleared, and the line box's
  // own count matches the list's two lines.
  EXPECT_EQ(lines->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(lines->GetVisibleRowsBegin(), 0u);
  EXPECT_EQ(lines->GetItemCount(), 2u);
  list->Expand(1);
  ASSERT_EQ(list->GetLineCount(), 5u);
  EXPECT_EQ(Line(4), "2=3");
}

// A row of INT_MAX items would need 2 + INT_MAX lines, more than an int can number, so it stays
// closed. A row of INT_MAX - 2 items makes exactly INT_MAX lines. Its last line, INT_MAX - 1, is
// item INT_MAX - 3, which is 2147483644.
TEST_F(PropertyListTest, RowThatWouldTakeTheListPastTheLinesItCanNumberStaysClosed) {
  PropertySet set;
  set.AddStringWithItemSource("Too many", "<lazy>", std::make_shared<CountingItems>(INT_MAX));
  set.AddStringWithItemSource("Most", "<lazy>", std::make_shared<CountingItems>(INT_MAX - 2));
  list->SetProperties(set);
  list->Expand(0);
  EXPECT_FALSE(list->IsExpanded(0));
  list->Expand(1);
  ASSERT_TRUE(list->IsExpanded(1));
  ASSERT_EQ(list->GetLineCount(), static_cast<size_t>(INT_MAX));
  lines->SetSelection(1);
  Press(WXK_END);
  Paint();
  EXPECT_EQ(lines->GetSelection(), INT_MAX - 1);
  EXPECT_EQ(Line(INT_MAX - 1), "2147483644=item 2147483644");
}

// A client width of 301 splits into two columns of 150 each; the odd pixel goes to neither column.
TEST_F(PropertyListTest, ClientWidthIsSharedEquallyByTheColumns) {
  list->SetClientSize(301, 200);
  // The native view takes new column widths at its next layout pass.
  PumpUntil([&] { return list->GetColumnWidth(0) == 150 && list->GetColumnWidth(1) == 150; });
  EXPECT_EQ(list->GetClientSize().GetWidth(), 301);
  EXPECT_EQ(list->GetColumnWidth(0), 150);
  EXPECT_EQ(list->GetColumnWidth(1), 150);
}

}  // namespace
