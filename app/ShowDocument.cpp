// The model's document list and its documents.
#include "QuorvaneTree.h"
#include "RescueDocument.h"

void QuorvaneTree::AddDocumentListNode(const wxTreeItemId& parent, RescueDocumentList* documentList) {
  const wxTreeItemId node = AppendObjectItem(parent, "DocumentList", wxString(), documentList);
  // Count is narrowed to int, and indexes 0 to count−1 are tried in order. A null document is
  // skipped, and a count of 0 leaves the list node with no children.
  const int count = static_cast<int>(documentList->Count);
  for (int i = 0; i < count; ++i)
    if (RescueDocument* document = documentList->GetDocument(i)) AddDocumentNode(node, document);
}

void QuorvaneTree::AddDocumentNode(const wxTreeItemId& parent, RescueDocument* document) {
  // The name comes from the DocumentName() call rather than from a field.
  AppendNamedObjectItem(parent, "Document", document->DocumentName(), document);
}

void QuorvaneTree::ShowDocumentList(RescueDocumentList* documentList) {
  PropertySet set;
  // This is the raw count, which can exceed the number of document nodes when GetDocument returns
  // null for some index.
  set.AddInt("Count", static_cast<int>(documentList->Count));
  ShowProperties(set);
}

void QuorvaneTree::ShowDocument(RescueDocument* document) {
  PropertySet set;
  set.AddRescueString("DocumentName", document->DocumentName());
  ShowProperties(set);
}
