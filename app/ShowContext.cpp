// The "Context" node: the state the model was read with.
#include "QuorvaneTree.h"
#include "RescueContext.h"

void QuorvaneTree::AddContextNode(const wxTreeItemId& parent, RescueContext* context) {
  // The Context node is a leaf with no name. It is built directly from its own item data.
  AppendItem(parent, "Context", -1, -1, new QuorvaneTreeItemData("Context", context));
}

void QuorvaneTree::ShowContext(RescueContext* context) {
  PropertySet set;
  // BinaryFlag is stored as a number, and any nonzero value shows as true.
  set.AddBool("BinaryFlag", context->BinaryFlag != 0);
  set.AddInt("ReadFileVersion", context->ReadFileVersion);
  set.AddInt("FileVersion", context->FileVersion);
  // These two rows come from the library, not from the context.
  set.AddInt("LibraryVersion", LibraryVersion());
  set.AddInt("LibrarySubVersion", LibrarySubVersion());
  ShowProperties(set);
}
