// The logical order: the model's units, horizons and event descriptions in
// one sequence, read from files of version 30 on and built from the records'
// neighbour ids for older files.
#ifndef RESCUE_LOGICAL_ORDER_H
#define RESCUE_LOGICAL_ORDER_H

#include <cstdint>
#include <cstdio>

#include "RescueBTree.h"
#include "RescueFramework.h"
#include "RescueObject.h"

class RescueContext;
class RescueModel;

// Units, horizons and event descriptions in one sequence. The entries belong
// to the model's lists; the order owns only its array. It answers only its
// base's IsA questions; the stored code is 64.
class RescueLogicalOrder : public RescueHistoryObject {
 public:
  int64_t Capacity;
  int64_t Count;
  RescueLogicalOrderEntry** Entries;

  explicit RescueLogicalOrder(RescueContext* context);  // an empty order
  // Reads the order's record with the model's context, resolving each entry in the model's lists.
  RescueLogicalOrder(RescueModel* model, FILE* stream);
  ~RescueLogicalOrder() override;

  RescueLogicalOrderEntry* At(int64_t index) const;
  int64_t IndexOf(const RescueLogicalOrderEntry* entry) const;
  int16_t Contains(const RescueLogicalOrderEntry* entry) const;

  // Editing. An entry is never held twice: every insertion takes it out of its old place first.
  void Grow();
  void Append(RescueLogicalOrderEntry* entry);  // at the end, as it stands
  int16_t Remove(RescueLogicalOrderEntry* entry);
  void InsertFirst(RescueLogicalOrderEntry* entry);
  int16_t InsertAfter(RescueLogicalOrderEntry* anchor, RescueLogicalOrderEntry* entry);
  int16_t InsertBefore(RescueLogicalOrderEntry* anchor, RescueLogicalOrderEntry* entry);

  // Neighbour searches; null when the argument is not in the order.
  RescueHorizon* NextHorizon(const RescueUnit* unit) const;
  RescueHorizon* PreviousHorizon(const RescueUnit* unit) const;
  RescueEventDescr* NextEventDescr(const RescueUnit* unit) const;
  RescueEventDescr* PreviousEventDescr(const RescueUnit* unit) const;
  RescueLogicalOrderEntry* NextHorizonOrEvent(const RescueLogicalOrderEntry* entry) const;
  RescueLogicalOrderEntry* PreviousHorizonOrEvent(const RescueLogicalOrderEntry* entry) const;

  // Fills the order from the neighbour ids of files before version 30.
  void BuildFromModel(RescueModel* model);

 private:
  // How many slots hold each entry, so that membership, and the position of
  // an entry held once (searched from the end, where editing mostly works),
  // cost little however long the order is. Made on the first question, so an
  // order that is only read never pays for it.
  mutable RescueBTree<uintptr_t, int64_t>* slotCounts_;

  void InsertAt(int64_t position, RescueLogicalOrderEntry* entry);
  int64_t SlotsHolding(const RescueLogicalOrderEntry* entry) const;
  void CountSlot(const RescueLogicalOrderEntry* entry, int64_t delta);
  RescueLogicalOrderEntry* Walk(const RescueLogicalOrderEntry* from, int step, int32_t wanted,
                                int32_t stopCode) const;
  template <typename Editor>
  void PlaceEntries(RescueModel* model, Editor& editor);
};

#endif
