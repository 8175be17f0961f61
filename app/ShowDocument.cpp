// The model's document list.
#include "QuorvaneTree.h"
#include "RescueDocument.h"

// Document nodes come with the document reader; a list that holds documents
// cannot be read yet.
void QuorvaneTree::AddDocumentListNode(const wxTreeItemId& parent, RescueDocumentList* documentList) {
  AppendObjectItem(parent, "DocumentList", wxString(), documentList);
}

void QuorvaneTree::ShowDocumentList(RescueDocumentList* documentList) {
  PropertySet set;
  set.AddInt("Count", static_cast<int>(documentList->Count));
  ShowProperties(set);
}
