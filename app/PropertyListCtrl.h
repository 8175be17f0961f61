// The right pane: a two-column Name/Value list of a PropertySet in which a row
// with items opens to one numbered line per item.
#ifndef QUORVANE_PROPERTY_LIST_CTRL_H
#define QUORVANE_PROPERTY_LIST_CTRL_H

#include <wx/panel.h>

#include <cstddef>
#include <vector>

#include "PropertySet.h"

class PropertyListHeader;
class PropertyListLines;
class wxVListBox;

// A header over a virtual list of lines: the rows in order, each open row
// followed by its items. An open row's items are only a range of line numbers
// and a line's texts are formatted when it is drawn, so opening a row costs the
// same for ten items as for ten million. The toolkit's tree controls keep a
// native node per child and cannot do this.
class PropertyListCtrl : public wxPanel {
 public:
  PropertyListCtrl();
  PropertyListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);

  // Replaces the whole list; every row starts closed.
  void SetProperties(const PropertySet& set);

  void OnSize(wxSizeEvent& event);

  unsigned GetColumnCount() const { return 2; }
  wxString GetColumnTitle(unsigned column) const;
  int GetColumnWidth(unsigned column) const;
  void SetColumnWidth(unsigned column, int width);

  size_t GetLineCount() const { return lineCount; }
  // Column 0 is the row's name or the item's number, column 1 the row's value or the item's text.
  wxString GetLineText(size_t line, unsigned column) const;
  // A row with items shows a button that opens and closes it.
  bool HasButton(size_t line) const;
  bool IsExpanded(size_t line) const;
  void Expand(size_t line);
  void Collapse(size_t line);

  // The window that draws the lines, scrolls them and takes the keyboard.
  wxVListBox* GetLinesWindow() const;

 private:
  friend class PropertyListLines;

  // A line is a row (item -1) or one item of an open row.
  struct Position {
    int row;
    int item;
  };
  Position PositionOf(size_t line) const;
  size_t LineOf(Position position) const;
  void SetExpanded(int row, bool expanded);

  PropertySet properties;
  std::vector<int> itemCounts;
  std::vector<bool> expandedRows;
  // The line of each row; grows by the item count after every open row.
  std::vector<size_t> rowLines;
  size_t lineCount;
  PropertyListHeader* header;
  PropertyListLines* lines;

  wxDECLARE_DYNAMIC_CLASS(PropertyListCtrl);
  wxDECLARE_EVENT_TABLE();
};

#endif
