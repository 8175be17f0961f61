// Processing histories.
#include "QuorvaneTree.h"
#include "RescueObject.h"

void QuorvaneTree::AddHistoryNode(const wxTreeItemId& parent, RescueHistory* history) {
  // A history's node is an unnamed leaf.
  AppendObjectItem(parent, "History", wxString(), history);
}

void QuorvaneTree::ShowHistory(RescueHistory* history) {
  PropertySet set;
  set.AddRescueString("ChangeDescription", history->ChangeDescription);
  set.AddRescueString("ParsableDescription", history->ParsableDescription);
  // The time stamp is shown as its stored string, unparsed.
  set.AddRescueString("TimeStamp", history->TimeStamp);
  ShowProperties(set);
}
