/*
 * Keeps object pointers in insertion order in a doubly linked chain of 20-slot chunks, with a tree
 * from each member's address to its chunk. A set that fits one chunk, or that AppendNew filled
 * past one, has no tree until Add or Remove needs one. Add, AppendNew and Remove change the chunks
 * and the count and reset the cursor that At moves from the last index it served. RescueObjectSet
 * owns one set and swaps it for a fresh one on Reset.
 */
#include "RescueReferenceSet.h"

namespace {

// Distinct objects give distinct keys; the tree's order is the order of addresses, not of
// insertion.
uintptr_t KeyOf(const RescueObject* member) { return reinterpret_cast<uintptr_t>(member); }

}  // namespace

RescueReferenceChunk::RescueReferenceChunk(RescueReferenceChunk* previousChunk)
    : count(0), items(), previous(previousChunk), next(nullptr) {}

// Called on the last chunk; a full one gets a linked successor, which the caller takes as its new
// last chunk.
RescueReferenceChunk* RescueReferenceChunk::Append(RescueObject* member) {
  RescueReferenceChunk* target = this;
  if (count == kSize) {
    target = new RescueReferenceChunk(this);
    next = target;
  }
  target->items[target->count++] = member;
  return target;
}

int64_t RescueReferenceChunk::IndexOf(const RescueObject* member) const {
  for (int64_t i = 0; i < count; ++i)
    if (items[i] == member) return i;
  return -1;
}

void RescueReferenceChunk::Remove(RescueObject* member, RescueReferenceSet* set) {
  int64_t position = IndexOf(member);
  if (position < 0) return;
  // Shifting keeps the order. A chunk with only this member is unlinked unless it is the set's
  // only chunk, so every chunk but a lone first one holds at least one member, and
  // lastChunk->count - 1 in At is a valid slot.
  if (count > 1 || (previous == nullptr && next == nullptr)) {
    for (int64_t i = position; i + 1 < count; ++i) items[i] = items[i + 1];
    --count;
    return;
  }
  if (previous != nullptr) previous->next = next;
  else set->firstChunk = next;
  if (next != nullptr) next->previous = previous;
  else set->lastChunk = previous;
  // The chunk is gone; the caller must not touch it after this call.
  delete this;
}

void RescueReferenceChunk::DeleteChain() {
  RescueReferenceChunk* chunk = this;
  while (chunk != nullptr) {
    RescueReferenceChunk* following = chunk->next;
    delete chunk;
    chunk = following;
  }
}

RescueReferenceSet::RescueReferenceSet() : count(0), indexed(false) {
  // A set always has at least one chunk, so firstChunk and lastChunk are never null.
  firstChunk = lastChunk = new RescueReferenceChunk(nullptr);
  ResetCursor();
}

RescueReferenceSet::~RescueReferenceSet() { firstChunk->DeleteChain(); }

void RescueReferenceSet::ResetCursor() {
  cursorChunk = nullptr;
  cursorPosition = 0;
  // -99 matches no index and no neighbour of a valid index, so At takes a jump or walks from the
  // front.
  cursorIndex = -99;
}

void RescueReferenceSet::Index() {
  if (indexed) return;
  for (RescueReferenceChunk* chunk = firstChunk; chunk != nullptr; chunk = chunk->next)
    for (int64_t i = 0; i < chunk->count; ++i) tree.Insert(KeyOf(chunk->items[i]), chunk);
  indexed = true;
}

void RescueReferenceSet::Add(RescueObject* member) {
  // A set that fits one chunk is searched in place; the tree is built when a
  // second chunk is needed, so the many small sets of a model stay small.
  if (!indexed && firstChunk == lastChunk) {
    if (firstChunk->IndexOf(member) >= 0) return;
    if (firstChunk->count < RescueReferenceChunk::kSize) {
      firstChunk->items[firstChunk->count++] = member;
      ++count;
      ResetCursor();
      return;
    }
  }
  Index();
  // The chunk that will take the member is known before the tree is searched,
  // so one descent both tests membership and stores the entry.
  RescueReferenceChunk* fresh = nullptr;
  RescueReferenceChunk* target = lastChunk;
  // A false Insert means the member is present; the fresh chunk was never linked and is deleted,
  // so no empty chunk joins the chain.
  if (target->count == RescueReferenceChunk::kSize) target = fresh = new RescueReferenceChunk(lastChunk);
  if (!tree.Insert(KeyOf(member), target)) {
    delete fresh;
    return;
  }
  if (fresh != nullptr) {
    lastChunk->next = fresh;
    lastChunk = fresh;
  }
  target->items[target->count++] = member;
  ++count;
  ResetCursor();
}

void RescueReferenceSet::AppendNew(RescueObject* const* members, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    // Unindexed members are appended untested and may span chunks: 25 members into an empty set
    // leave chunks of 20 and 5, still unindexed, so the next Add or Remove builds the tree.
    if (indexed) {
      Add(members[i]);
      continue;
    }
    lastChunk = lastChunk->Append(members[i]);
    ++count;
  }
  ResetCursor();
}

bool RescueReferenceSet::Remove(RescueObject* member) {
  RescueReferenceChunk* chunk = firstChunk;
  if (!indexed && firstChunk != lastChunk) Index();
  if (!indexed) {
    if (firstChunk->IndexOf(member) < 0) return false;
  } else if (!tree.Remove(KeyOf(member), &chunk)) {
    return false;
  }
  chunk->Remove(member, this);
  --count;
  // An empty set starts again as a small one: its tree is empty too.
  if (count == 0) indexed = false;
  ResetCursor();
  return true;
}

bool RescueReferenceSet::Contains(const RescueObject* member) const {
  if (indexed) return tree.Find(KeyOf(member)) != nullptr;
  // Contains is const and cannot build the tree, so an unindexed chain is scanned chunk by chunk.
  for (const RescueReferenceChunk* chunk = firstChunk; chunk != nullptr; chunk = chunk->next)
    if (chunk->IndexOf(member) >= 0) return true;
  return false;
}

RescueObject* RescueReferenceSet::At(int64_t index) {
  if (index < 0 || index >= count) return nullptr;
  if (index == 0) {
    cursorChunk = firstChunk;
    cursorPosition = 0;
  } else if (index == cursorIndex) {
    // The cursor already stands there.
  } else if (index == count - 1) {
    cursorChunk = lastChunk;
    cursorPosition = lastChunk->count - 1;
  } else if (cursorChunk != nullptr && index == cursorIndex + 1) {
    if (cursorPosition + 1 < cursorChunk->count) {
      ++cursorPosition;
    } else {
      cursorChunk = cursorChunk->next;
      cursorPosition = 0;
    }
  } else if (cursorChunk != nullptr && index == cursorIndex - 1) {
    if (cursorPosition > 0) {
      --cursorPosition;
    } else {
      cursorChunk = cursorChunk->previous;
      cursorPosition = cursorChunk->count - 1;
    }
  } else {
    // From the front, a whole chunk at a time.
    int64_t left = index;
    RescueReferenceChunk* chunk = firstChunk;
    while (left >= chunk->count) {
      left -= chunk->count;
      chunk = chunk->next;
    }
    cursorChunk = chunk;
    cursorPosition = left;
  }
  cursorIndex = index;
  return cursorChunk->items[cursorPosition];
}

RescueObjectSet::RescueObjectSet() : set(new RescueReferenceSet) {}

RescueObjectSet::~RescueObjectSet() { delete set; }

void RescueObjectSet::Reset() {
  // The new empty set is built before the old one is deleted.
  RescueReferenceSet* empty = new RescueReferenceSet;
  delete set;
  set = empty;
}
