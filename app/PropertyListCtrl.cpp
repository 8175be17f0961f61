#include "PropertyListCtrl.h"

#include <wx/dataview.h>

#include <vector>

namespace {

// Held by a row whose item rows are not made yet; its only child is an empty
// stand-in that gives the row its button.
class PendingItems : public wxClientData {
 public:
  explicit PendingItems(std::shared_ptr<const PropertyItems> source) : source(std::move(source)) {}
  std::shared_ptr<const PropertyItems> source;
};

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(PropertyListCtrl, wxTreeListCtrl);

wxBEGIN_EVENT_TABLE(PropertyListCtrl, wxTreeListCtrl)
  EVT_SIZE(PropertyListCtrl::OnSize)
  EVT_TREELIST_ITEM_EXPANDING(wxID_ANY, PropertyListCtrl::OnItemExpanding)
wxEND_EVENT_TABLE()

PropertyListCtrl::PropertyListCtrl() : panel(nullptr), generation(0) {}

// The tree-list control has a hidden root of its own and draws no tree lines,
// so of the old style bits only single selection remains to ask for.
PropertyListCtrl::PropertyListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxTreeListCtrl(parent, id, pos, size, wxTL_SINGLE, "treelistctrl"),
      panel(dynamic_cast<wxPanel*>(parent)),
      generation(0) {
  AppendColumn("Name", 100, wxALIGN_LEFT, wxCOL_RESIZABLE);
  AppendColumn("Value", 100, wxALIGN_LEFT, wxCOL_RESIZABLE);
  SetColumnWidth(1, 100);
}

void PropertyListCtrl::SetProperties(const PropertySet& set) {
  ++generation;
  // The native view answers each added row with a walk over all its siblings;
  // filling the model while the view is detached keeps long sets fast.
  wxDataViewCtrl* view = GetDataView();
  wxDataViewModel* model = view->GetModel();
  model->IncRef();
  view->AssociateModel(nullptr);

  DeleteAllItems();
  const wxTreeListItem root = GetRootItem();
  // Appending after a known item avoids a walk over the siblings per row.
  wxTreeListItem previous = wxTLI_FIRST;
  for (int i = 0; i < set.GetCount(); ++i) {
    PendingItems* pending = set.HasItems(i) ? new PendingItems(set.GetItemSource(i)) : nullptr;
    previous = InsertItem(root, previous, set.GetName(i), NO_IMAGE, NO_IMAGE, pending);
    SetItemText(previous, 1, set.GetValue(i));
    if (pending != nullptr) AppendItem(previous, wxString());
  }

  view->AssociateModel(model);
  model->DecRef();
}

void PropertyListCtrl::OnSize(wxSizeEvent& event) {
  const int half = GetClientSize().GetWidth() / 2;
  SetColumnWidth(0, half);
  SetColumnWidth(1, half);
  event.Skip();
}

void PropertyListCtrl::OnItemExpanding(wxTreeListEvent& event) {
  const wxTreeListItem row = event.GetItem();
  if (!row.IsOk() || dynamic_cast<PendingItems*>(GetItemData(row)) == nullptr) {
    event.Skip();
    return;
  }
  // The rows are made outside the toolkit's expand notification, which must not
  // see its model change under it; the row is opened again once they exist.
  event.Veto();
  const unsigned expected = generation;
  CallAfter([this, row, expected] {
    if (generation == expected) MakeItems(row);
  });
}

void PropertyListCtrl::MakeItems(wxTreeListItem row) {
  PendingItems* pending = dynamic_cast<PendingItems*>(GetItemData(row));
  if (pending == nullptr) return;
  std::shared_ptr<const PropertyItems> source = pending->source;
  SetItemData(row, nullptr);

  // Added with the view detached, as in SetProperties. Attaching again closes
  // every row, so the rows that were open are opened again.
  std::vector<wxTreeListItem> open;
  for (wxTreeListItem item = GetFirstChild(GetRootItem()); item.IsOk(); item = GetNextSibling(item))
    if (item != row && IsExpanded(item)) open.push_back(item);
  const wxTreeListItem selected = GetSelection();

  wxDataViewCtrl* view = GetDataView();
  wxDataViewModel* model = view->GetModel();
  model->IncRef();
  view->AssociateModel(nullptr);

  const wxTreeListItem standIn = GetFirstChild(row);
  if (standIn.IsOk()) DeleteItem(standIn);
  wxTreeListItem previous = wxTLI_FIRST;
  const int count = source->GetCount();
  for (int j = 0; j < count; ++j) {
    previous = InsertItem(row, previous, wxString::Format("%d", j));
    SetItemText(previous, 1, source->GetText(j));
  }

  view->AssociateModel(model);
  model->DecRef();

  for (const wxTreeListItem& item : open) Expand(item);
  Expand(row);
  if (selected.IsOk()) Select(selected);
  EnsureVisible(row);
}
