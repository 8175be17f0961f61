// Documents and the model's list of them, kept in a "Rescue Document File"
// named by the id the main file stores for it. Only a list without documents
// can be read yet: a side file that holds documents refuses the load.
#ifndef RESCUE_DOCUMENT_H
#define RESCUE_DOCUMENT_H

#include <cstdint>

#include "RescueObject.h"

class RescueModel;

// A document answers only its base's questions; the stored code is 83.
class RescueDocument : public RescueHistoryObject {};

// Answers only its base's IsA questions; the stored code is 84.
class RescueDocumentList : public RescueHistoryObject {
 public:
  int64_t SaveCounter;  // from the side file, 0 otherwise
  int64_t Count;
  int64_t Capacity;
  RescueDocument** Documents;  // owned
  RescueModel* Model;

  explicit RescueDocumentList(RescueModel* model);  // an empty list with a new id
  // The list with the stored id, loaded from its side file when there is one.
  RescueDocumentList(RescueModel* model, int64_t id);
  ~RescueDocumentList() override;

  RescueDocument* GetDocument(int64_t index) const;

 private:
  void Load();
};

#endif
