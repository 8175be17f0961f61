// Insertion-ordered sets of object pointers that own none of their members:
// the back-references of an object (the histories naming it, the surface cells
// of an IJ surface, ...) and the model's registered objects. A chain of
// 20-slot chunks keeps the order, a search tree keyed by the member's address
// answers membership and removal, and a cursor makes walking by index cheap.
#ifndef RESCUE_REFERENCE_SET_H
#define RESCUE_REFERENCE_SET_H

#include <cstdint>

#include "RescueBTree.h"

class RescueObject;
class RescueReferenceSet;

class RescueReferenceChunk {
 public:
  static constexpr int64_t kSize = 20;
  int64_t count;
  RescueObject* items[kSize];
  RescueReferenceChunk* previous;
  RescueReferenceChunk* next;

  explicit RescueReferenceChunk(RescueReferenceChunk* previous);
  RescueReferenceChunk(const RescueReferenceChunk&) = delete;
  RescueReferenceChunk& operator=(const RescueReferenceChunk&) = delete;

  // Puts the member into the first free slot, behind a new chunk when this one is full.
  RescueReferenceChunk* Append(RescueObject* member);
  int64_t IndexOf(const RescueObject* member) const;
  // Takes the member out; a chunk left empty is unlinked from the set and deleted unless it is the only one.
  void Remove(RescueObject* member, RescueReferenceSet* set);
  // Deletes this chunk and every chunk after it.
  void DeleteChain();
};

class RescueReferenceSet {
 public:
  // Member address -> the chunk that holds the member.
  RescueBTree<uintptr_t, RescueReferenceChunk*> tree;
  RescueReferenceChunk* firstChunk;
  RescueReferenceChunk* lastChunk;
  int64_t count;
  RescueReferenceChunk* cursorChunk;
  int64_t cursorPosition;
  int64_t cursorIndex;  // -99 when reset
  // The tree holds every member: from the first time Add needed a second
  // chunk, or the first Add or Remove after AppendNew filled more than one.
  bool indexed;

  RescueReferenceSet();
  ~RescueReferenceSet();
  RescueReferenceSet(const RescueReferenceSet&) = delete;
  RescueReferenceSet& operator=(const RescueReferenceSet&) = delete;

  // Adds the member at the end of the order; a member already present changes nothing.
  void Add(RescueObject* member);
  // Appends members that the caller knows are distinct and not in the set
  // (a list resolved once), leaving the tree to be built when membership is
  // next asked for.
  void AppendNew(RescueObject* const* members, int64_t n);
  bool Remove(RescueObject* member);
  // The member at that insertion index, or null.
  RescueObject* At(int64_t index);
  bool Contains(const RescueObject* member) const;

 private:
  void ResetCursor();
  // Builds the tree over every member when it is not built yet.
  void Index();
};

// The handle through which an object owns one reference set.
class RescueObjectSet {
 public:
  RescueReferenceSet* set;

  RescueObjectSet();
  ~RescueObjectSet();
  RescueObjectSet(const RescueObjectSet&) = delete;
  RescueObjectSet& operator=(const RescueObjectSet&) = delete;

  void Add(RescueObject* member) { set->Add(member); }
  void AppendNew(RescueObject* const* members, int64_t n) { set->AppendNew(members, n); }
  bool Remove(RescueObject* member) { return set->Remove(member); }
  RescueObject* At(int64_t index) { return set->At(index); }
  // Forgets every member at once.
  void Reset();
};

// A member that names one target and belongs to the set of the target it
// names moves to the set of the target found; nothing changes when none was
// found or the target is the one it names already. A member is only in the
// set of the target it names, so it joins the new one without a membership
// test: a load that joins a million cells to their sets builds no trees.
template <typename Target, typename Member>
void RescueRejoin(Member* member, Target** current, Target* found, RescueObjectSet* Target::*set) {
  if (found == nullptr || found == *current) return;
  if (*current != nullptr) ((*current)->*set)->Remove(member);
  *current = found;
  RescueObject* const joining = member;
  (found->*set)->AppendNew(&joining, 1);
}

#endif
