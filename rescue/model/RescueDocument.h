// Documents and the model's list of them, kept in a "Rescue Document File"
// named by the id the main file stores for it. The library reads that file
// and never writes it.
#ifndef RESCUE_DOCUMENT_H
#define RESCUE_DOCUMENT_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"
#include "RescuePointerList.h"

class RescueModel;
class RescueString;

// Answers only its base's IsA questions; the stored code is 83.
class RescueDocument : public RescueHistoryObject {
 public:
  RescueModel* Model;
  RescueString* Name;                        // owned; null when the record has none
  RescuePointerList<RescueString>* Strings;  // owned; null when the record lists none; no two equal
  int64_t StoredValue;                       // carried, not interpreted

  RescueDocument(RescueModel* model, FILE* stream);  // reading constructor, with the model's context
  ~RescueDocument() override;

  const RescueString* DocumentName() const { return Name; }

 private:
  explicit RescueDocument(RescueModel* model);  // empty, for the reading constructor
};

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
  void DeleteDocuments();
  // Room for n documents: the array grows in steps of 10 entries.
  void Reserve(int64_t n);
  // Into room reserved before.
  void Append(RescueDocument* document);
};

#endif
