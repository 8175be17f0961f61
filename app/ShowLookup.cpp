// Lookups and their text and table items.
#include "QuorvaneTree.h"
#include "RescueLookup.h"

void QuorvaneTree::AddLookupNode(const wxTreeItemId& parent, RescueLookup* lookup) {
  const wxTreeItemId node = AppendNamedObjectItem(parent, "Lookup", lookup->LookupName, lookup);
  // Empty entries and items of other codes give no node.
  const int count = static_cast<int>(lookup->ItemCount);
  // ItemCount is narrowed to int, and the items are visited by index in order, so the nodes keep
  // the lookup's item order.
  for (int i = 0; i < count; ++i) {
    RescueLookupItem* item = lookup->GetLookupItem(i);
    if (item == nullptr) continue;
    // The isA tag is checked before each static cast, so an item is only cast to the type its tag
    // names.
    if (item->isA == R_LOOKUP_STRING) AddLookupStringNode(node, static_cast<RescueLookupString*>(item));
    else if (item->isA == R_LOOKUP_TABLE) AddLookupTableNode(node, static_cast<RescueLookupTable*>(item));
  }
}

void QuorvaneTree::AddLookupStringNode(const wxTreeItemId& parent, RescueLookupString* item) {
  // String and table items become unnamed leaves, and their content appears only in the property
  // rows.
  AppendObjectItem(parent, "LookupString", wxString(), item);
}

void QuorvaneTree::AddLookupTableNode(const wxTreeItemId& parent, RescueLookupTable* item) {
  AppendObjectItem(parent, "LookupTable", wxString(), item);
}

void QuorvaneTree::ShowLookup(RescueLookup* lookup) {
  PropertySet set;
  set.AddRescueString("LookupName", lookup->LookupName);
  ShowProperties(set);
}

void QuorvaneTree::ShowLookupString(RescueLookupString* item) {
  PropertySet set;
  set.AddRescueString("Translation", item->Translation);
  ShowProperties(set);
}

void QuorvaneTree::ShowLookupTable(RescueLookupTable* item) {
  PropertySet set;
  // The length is derived as twice the row count, so 3 rows give 6. The product is computed in the
  // type of Rows and then narrowed to int.
  set.AddInt("TranslationLength", static_cast<int>(2 * item->Rows));
  set.AddInt64("Rows", item->Rows);
  ShowProperties(set);
}
