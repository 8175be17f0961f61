/*
 * Shows a PropertySet as a two-column list in which a row with items can open to show them.
 * PropertyListCtrl keeps, for each row, its item count, whether it is open, and the line it starts
 * on. PropertyListLines asks it for a line's position, texts and button state only when a line is
 * drawn. Clicks and keys call back into Expand and Collapse, which go through SetExpanded.
 * SetExpanded shifts the later rows' lines and resets the list box's line count, selection and
 * scroll. PropertyListHeader holds the two column widths that both drawing and layout read.
 */
#include "PropertyListCtrl.h"

#include <wx/control.h>
#include <wx/dc.h>
#include <wx/headerctrl.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/vlbox.h>

#include <algorithm>
#include <climits>

// The column titles over the lines; dragging a divider sets the column's width.
class PropertyListHeader : public wxHeaderCtrl {
 public:
  // Both columns start 100 pixels wide and can be resized; the widths are changed later through
  // SetWidth.
  explicit PropertyListHeader(wxWindow* parent)
      : wxHeaderCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0),
        columns{wxHeaderColumnSimple("Name", 100, wxALIGN_LEFT, wxCOL_RESIZABLE),
                wxHeaderColumnSimple("Value", 100, wxALIGN_LEFT, wxCOL_RESIZABLE)} {
    // The header asks GetColumn only for indices below this count, which matches the two-element
    // array.
    SetColumnCount(2);
  }

  const wxHeaderColumn& GetColumn(unsigned int column) const override { return columns[column]; }

  // Stores the width and has the header redraw that column; callers check the index first.
  void SetWidth(unsigned column, int width) {
    columns[column].SetWidth(width);
    UpdateColumn(column);
  }

 private:
  wxHeaderColumnSimple columns[2];
};

// Draws, from the list's rows, only the lines the list box asks for, and turns
// clicks and keys on a row's button into opening and closing it.
class PropertyListLines : public wxVListBox {
 public:
  // At 96 DPI the margin is 4 and the button is 16. With a character height of 15, each line is
  // max(15, 16) + 6 = 22 pixels tall.
  explicit PropertyListLines(PropertyListCtrl* owner)
      : wxVListBox(owner, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE),
        owner(owner),
        margin(FromDIP(4)),
        buttonSize(FromDIP(16)),
        lineHeight(std::max(GetCharHeight(), buttonSize) + FromDIP(6)) {
    TakeColours();
    Bind(wxEVT_LEFT_DOWN, &PropertyListLines::OnMouseDown, this);
    Bind(wxEVT_LEFT_DCLICK, &PropertyListLines::OnMouseDown, this);
    Bind(wxEVT_LISTBOX_DCLICK, &PropertyListLines::OnDoubleClick, this);
    Bind(wxEVT_KEY_DOWN, &PropertyListLines::OnKeyDown, this);
    // Skip lets other handlers see the colour change after the cached colours are refreshed.
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
      TakeColours();
      event.Skip();
    });
  }

 private:
  // Every line has the same height, so the list box can place any line without measuring the lines
  // above it.
  wxCoord OnMeasureItem(size_t) const override { return lineHeight; }

  // Row lines, kept out of the selection's background.
  void OnDrawSeparator(wxDC& dc, wxRect& rect, size_t) const override {
    dc.SetPen(wxPen(ruleColour));
    dc.DrawLine(rect.GetLeft(), rect.GetBottom(), rect.GetRight() + 1, rect.GetBottom());
    // Shrinking the rect keeps the selection background and the cell clipping off the rule just
    // drawn.
    rect.height -= 1;
  }

  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t line) const override {
    const PropertyListCtrl::Position at = owner->PositionOf(line);
    // Item lines are indented one button and margin further than rows, so their numbers sit right
    // of the row's button.
    const int indent = at.item < 0 ? 0 : buttonSize + margin;
    dc.SetFont(GetFont());
    dc.SetTextForeground(IsSelected(line) ? selectedTextColour : textColour);
    const int nameWidth = owner->GetColumnWidth(0);
    if (owner->HasButton(line)) {
      const wxRect button(rect.x + margin, rect.y + (rect.height - buttonSize) / 2, buttonSize, buttonSize);
      wxRendererNative::Get().DrawTreeItemButton(const_cast<PropertyListLines*>(this), dc, button,
                                                 owner->IsExpanded(line) ? int{wxCONTROL_EXPANDED} : 0);
    }
    // At 96 DPI a row's name starts at 4 + 0 + 16 + 4 = 24 pixels and an item's number at 44,
    // whether or not a button is drawn.
    const int textLeft = margin + indent + buttonSize + margin;
    DrawCell(dc, wxRect(rect.x, rect.y, nameWidth, rect.height), textLeft, owner->GetLineText(line, 0));
    DrawCell(dc, wxRect(rect.x + nameWidth, rect.y, owner->GetColumnWidth(1), rect.height), margin,
             owner->GetLineText(line, 1));
  }

  // With a 100-pixel cell, a text left of 24 and a margin of 4, the text gets 72 pixels and is cut
  // with an ellipsis beyond that. A cell with no room draws nothing.
  void DrawCell(wxDC& dc, const wxRect& cell, int textLeft, const wxString& text) const {
    const int room = cell.width - textLeft - margin;
    if (room <= 0) return;
    wxDCClipper clip(dc, cell);
    dc.DrawText(wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, room), cell.x + textLeft,
                cell.y + (cell.height - dc.GetCharHeight()) / 2);
  }

  // A click on a button opens or closes its row without selecting it.
  void OnMouseDown(wxMouseEvent& event) {
    // A click counts as a button hit only when it lands within the first 24 pixels of a line that
    // has a button. Anything else is skipped so the list box selects as usual.
    const int line = VirtualHitTest(event.GetY());
    if (line == wxNOT_FOUND || !owner->HasButton(line) || event.GetX() >= margin + buttonSize + margin) {
      event.Skip();
      return;
    }
    // The event is not skipped, so the list box's own handling does not see this click and the
    // selection is left as it was; the list still takes the focus for the arrow keys.
    SetFocus();
    OpenOrClose(line);
  }

  // The list box puts the double-clicked line in the event's int.
  void OnDoubleClick(wxCommandEvent& event) { OpenOrClose(event.GetInt()); }

  // Right opens, Left closes or goes from an item to its row, Enter toggles;
  // every other key moves as in any list.
  void OnKeyDown(wxKeyEvent& event) {
    // With no selection every key falls through to the list box's own movement.
    const int line = GetSelection();
    if (line == wxNOT_FOUND) {
      event.Skip();
      return;
    }
    switch (event.GetKeyCode()) {
      case WXK_RIGHT:
      case WXK_NUMPAD_RIGHT:
        owner->Expand(line);
        break;
      case WXK_LEFT:
      case WXK_NUMPAD_LEFT: {
        const PropertyListCtrl::Position at = owner->PositionOf(line);
        // An item line's Left selects the line of its row, found as that row's position with item
        // -1.
        if (at.item >= 0)
          SetSelection(static_cast<int>(owner->LineOf({at.row, -1})));
        else
          owner->Collapse(line);
        break;
      }
      case WXK_RETURN:
      case WXK_NUMPAD_ENTER:
        OpenOrClose(line);
        break;
      default:
        event.Skip();
    }
  }

  // Asking the toolkit for the default colours makes a native widget each
  // time, far too slow for every line drawn.
  void TakeColours() {
    textColour = GetForegroundColour();
    selectedTextColour = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    ruleColour = wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT);
  }

  // wxNOT_FOUND is ignored. Expand and Collapse themselves do nothing on a line without a button.
  void OpenOrClose(int line) {
    if (line == wxNOT_FOUND) return;
    if (owner->IsExpanded(line))
      owner->Collapse(line);
    else
      owner->Expand(line);
  }

  // The control owns this window as its child, so the pointer is valid for this window's whole
  // life.
  PropertyListCtrl* owner;
  int margin;
  int buttonSize;
  int lineHeight;
  wxColour textColour;
  wxColour selectedTextColour;
  wxColour ruleColour;
};

wxIMPLEMENT_DYNAMIC_CLASS(PropertyListCtrl, wxPanel);

wxBEGIN_EVENT_TABLE(PropertyListCtrl, wxPanel)
  EVT_SIZE(PropertyListCtrl::OnSize)
wxEND_EVENT_TABLE()

PropertyListCtrl::PropertyListCtrl() : lineCount(0), header(nullptr), lines(nullptr) {}

// The header and lines are made in the initializer list, so every method below can use them
// without a null check.
PropertyListCtrl::PropertyListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_THEME, "treelistctrl"),
      lineCount(0),
      header(new PropertyListHeader(this)),
      lines(new PropertyListLines(this)) {
  // The width follows the drag as it happens as well as when it ends.
  auto resize = [this](wxHeaderCtrlEvent& event) { SetColumnWidth(event.GetColumn(), event.GetWidth()); };
  header->Bind(wxEVT_HEADER_RESIZING, resize);
  header->Bind(wxEVT_HEADER_END_RESIZE, resize);
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(header, 0, wxEXPAND);
  sizer->Add(lines, 1, wxEXPAND);
  SetSizer(sizer);
  // Sets a first width for the value column before OnSize splits the width in half.
  SetColumnWidth(1, 100);
}

wxString PropertyListCtrl::GetColumnTitle(unsigned column) const {
  wxCHECK_MSG(column < GetColumnCount(), wxString(), "no such column");
  return header->GetColumn(column).GetTitle();
}

int PropertyListCtrl::GetColumnWidth(unsigned column) const {
  wxCHECK_MSG(column < GetColumnCount(), 0, "no such column");
  return header->GetColumn(column).GetWidth();
}

void PropertyListCtrl::SetColumnWidth(unsigned column, int width) {
  wxCHECK_RET(column < GetColumnCount(), "no such column");
  header->SetWidth(column, width);
  lines->Refresh();
}

// Copies the set, so the rows shown stay fixed until the next call. Row i starts on line i with
// every row closed. A row whose item source reports zero items gets count 0 and so no button.
void PropertyListCtrl::SetProperties(const PropertySet& set) {
  properties = set;
  const int rows = set.GetCount();
  itemCounts.assign(rows, 0);
  expandedRows.assign(rows, false);
  rowLines.resize(rows);
  for (int i = 0; i < rows; ++i) {
    if (set.HasItems(i)) itemCounts[i] = set.GetItemSource(i)->GetCount();
    rowLines[i] = i;
  }
  lineCount = rows;
  // The selection is cleared before the count changes, so it cannot point past the new line count.
  lines->SetSelection(wxNOT_FOUND);
  lines->SetItemCount(lineCount);
  lines->ScrollToRow(0);
  lines->Refresh();
}

void PropertyListCtrl::OnSize(wxSizeEvent&) {
  // The header takes its new width before its columns do: a column placed past
  // the header's old width would have it repaint a rectangle of negative width.
  Layout();
  // A client width of 600 gives each column 300 pixels.
  const int half = GetClientSize().GetWidth() / 2;
  SetColumnWidth(0, half);
  SetColumnWidth(1, half);
}

wxString PropertyListCtrl::GetLineText(size_t line, unsigned column) const {
  wxCHECK_MSG(line < lineCount && column < GetColumnCount(), wxString(), "no such line or column");
  const Position at = PositionOf(line);
  // For an item, column 0 is its zero-based index, so the first item of an open row reads "0".
  if (at.item < 0) return column == 0 ? properties.GetName(at.row) : properties.GetValue(at.row);
  return column == 0 ? wxString::Format("%d", at.item) : properties.GetItemSource(at.row)->GetText(at.item);
}

bool PropertyListCtrl::HasButton(size_t line) const {
  if (line >= lineCount) return false;
  const Position at = PositionOf(line);
  // Only row lines with at least one item have a button, so Expand and Collapse do nothing on item
  // lines.
  return at.item < 0 && itemCounts[at.row] > 0;
}

bool PropertyListCtrl::IsExpanded(size_t line) const {
  if (line >= lineCount) return false;
  const Position at = PositionOf(line);
  return at.item < 0 && expandedRows[at.row];
}

void PropertyListCtrl::Expand(size_t line) {
  if (HasButton(line)) SetExpanded(PositionOf(line).row, true);
}

void PropertyListCtrl::Collapse(size_t line) {
  if (HasButton(line)) SetExpanded(PositionOf(line).row, false);
}

wxVListBox* PropertyListCtrl::GetLinesWindow() const { return lines; }

PropertyListCtrl::Position PropertyListCtrl::PositionOf(size_t line) const {
  const int row = static_cast<int>(std::upper_bound(rowLines.begin(), rowLines.end(), line) - rowLines.begin()) - 1;
  return {row, line == rowLines[row] ? -1 : static_cast<int>(line - rowLines[row] - 1)};
}

size_t PropertyListCtrl::LineOf(Position position) const {
  return rowLines[position.row] + (position.item < 0 ? 0 : static_cast<size_t>(position.item) + 1);
}

// Opening a row of 3 items when rowLines are {0, 1, 2} shifts the later row to give {0, 1, 5}, and
// the line count goes from 3 to 6. Closing the row undoes both.
void PropertyListCtrl::SetExpanded(int row, bool expanded) {
  if (expandedRows[row] == expanded) return;
  const size_t items = itemCounts[row];
  // The list box numbers its lines with int: a row that would take it past
  // that stays closed.
  if (expanded && lineCount + items > static_cast<size_t>(INT_MAX)) return;

  // The selected line and the first line shown stay on what they showed; one
  // inside a row that closes moves to the row.
  const int selected = lines->GetSelection();
  // Positions are taken before rowLines change, since afterwards the old line numbers point
  // elsewhere.
  Position keep = selected == wxNOT_FOUND ? Position{-1, -1} : PositionOf(selected);
  Position top = PositionOf(lines->GetVisibleRowsBegin());
  if (!expanded && keep.row == row) keep.item = -1;
  if (!expanded && top.row == row) top.item = -1;

  expandedRows[row] = expanded;
  for (size_t r = row + 1; r < rowLines.size(); ++r) rowLines[r] = expanded ? rowLines[r] + items : rowLines[r] - items;
  lineCount = expanded ? lineCount + items : lineCount - items;

  // The new count must be set before any line past the old count can be selected or scrolled to.
  lines->SetItemCount(lineCount);
  if (keep.row >= 0) lines->SetSelection(static_cast<int>(LineOf(keep)));
  // Last, as selecting a line scrolls to it.
  lines->ScrollToRow(LineOf(top));
  lines->Refresh();
}
