// Reference sets: chunks of 20 in insertion order, membership through the
// tree, removal, the walk by index, and a tree that stays shallow.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "ObjectTestKit.h"
#include "RescueReferenceSet.h"

namespace {

// Distinct member addresses that are never dereferenced.
RescueObject* Fake(uint64_t n) { return reinterpret_cast<RescueObject*>(static_cast<uintptr_t>(16 * (n + 1))); }

// The chain is linked both ways, has no empty chunk unless it is the only one,
// and its members in order are `expected`.
void ExpectChainHolds(RescueReferenceSet& set, const std::vector<RescueObject*>& expected) {
  // Collects members by walking from firstChunk along next pointers, and checks that each chunk's
  // previous link points to the chunk just visited, so a broken back-link fails before the
  // membership comparison.
  std::vector<RescueObject*> inChain;
  RescueReferenceChunk* previous = nullptr;
  for (RescueReferenceChunk* chunk = set.firstChunk; chunk != nullptr; chunk = chunk->next) {
    ASSERT_EQ(chunk->previous, previous);
    // 20 is the chunk capacity these tests rely on; a chunk holding more means Add overfilled it.
    ASSERT_LE(chunk->count, 20);
    // The no-empty-chunk rule applies only when there are two or more chunks; a lone chunk may be
    // empty, as in a fresh or emptied set.
    if (set.firstChunk != set.lastChunk) {
      ASSERT_GT(chunk->count, 0);
    }
    for (int64_t i = 0; i < chunk->count; ++i) inChain.push_back(chunk->items[i]);
    previous = chunk;
  }
  // After the loop, previous is the tail reached through next pointers, and it must be the chunk
  // the set records as last.
  ASSERT_EQ(previous, set.lastChunk);
  ASSERT_EQ(inChain, expected);
  // count is int64_t while size() is unsigned, so the cast keeps the comparison between like
  // types.
  ASSERT_EQ(set.count, static_cast<int64_t>(expected.size()));
}

// Reads every index from 0 upward through At, so each call moves the cursor one step forward and
// crosses chunk borders going up.
std::vector<RescueObject*> WalkUp(RescueReferenceSet& set) {
  std::vector<RescueObject*> seen;
  for (int64_t i = 0; i < set.count; ++i) seen.push_back(set.At(i));
  return seen;
}

// Reads the same indexes from the top down, exercising the cursor's backward steps; reversing the
// result puts it back in insertion order so it compares with the same list as WalkUp.
std::vector<RescueObject*> WalkDown(RescueReferenceSet& set) {
  std::vector<RescueObject*> seen;
  for (int64_t i = set.count - 1; i >= 0; --i) seen.push_back(set.At(i));
  std::reverse(seen.begin(), seen.end());
  return seen;
}

}  // namespace

TEST(RescueReferenceSet, ChunksHoldTwentyAndEmptyOnesGo) {
  RescueReferenceSet set;
  // A fresh set already has one chunk, both ends the same, and At(0) on it answers nullptr.
  EXPECT_EQ(set.firstChunk, set.lastChunk);
  EXPECT_EQ(set.At(0), nullptr);
  std::vector<RescueObject*> members;
  // Exactly 20 adds fill the first chunk without opening a second.
  for (uint64_t i = 0; i < 20; ++i) {
    members.push_back(Fake(i));
    set.Add(Fake(i));
  }
  EXPECT_EQ(set.firstChunk, set.lastChunk);
  // The 21st member opens a second chunk that holds only it: members 0 to 19 stay in the first, 20
  // sits alone in the last.
  set.Add(Fake(20));
  members.push_back(Fake(20));
  ASSERT_NE(set.firstChunk, set.lastChunk);
  EXPECT_EQ(set.lastChunk->count, 1);
  EXPECT_EQ(set.firstChunk->next, set.lastChunk);
  ExpectChainHolds(set, members);

  // Removing the only member of the last chunk drops that chunk, so the chain is back to one chunk
  // with no next.
  EXPECT_TRUE(set.Remove(Fake(20)));
  members.pop_back();
  EXPECT_EQ(set.firstChunk, set.lastChunk);
  EXPECT_EQ(set.firstChunk->next, nullptr);
  ExpectChainHolds(set, members);

  // Removing all 20 leaves one empty chunk rather than none, and the set stays usable: a later Add
  // lands at index 0.
  for (uint64_t i = 0; i < 20; ++i) EXPECT_TRUE(set.Remove(Fake(i)));
  EXPECT_EQ(set.count, 0);
  EXPECT_EQ(set.firstChunk, set.lastChunk);
  EXPECT_EQ(set.firstChunk->count, 0);
  EXPECT_EQ(set.At(0), nullptr);
  set.Add(Fake(7));
  EXPECT_EQ(set.At(0), Fake(7));
}

TEST(RescueReferenceSet, AddingAMemberTwiceChangesNothing) {
  RescueReferenceSet set;
  for (uint64_t i = 0; i < 20; ++i) set.Add(Fake(i));
  // Puts the cursor at index 5 so the duplicate adds below can be seen to leave it where it is.
  set.At(5);
  set.Add(Fake(3));
  set.Add(Fake(19));  // with the last chunk full: no new chunk either
  EXPECT_EQ(set.count, 20);
  EXPECT_EQ(set.firstChunk, set.lastChunk);
  // cursorIndex still 5 shows a duplicate Add does not disturb the cursor.
  EXPECT_EQ(set.cursorIndex, 5);
  EXPECT_TRUE(set.tree.IsValid());
}

TEST(RescueReferenceSet, OrderAfterRemovalsFollowsInsertion) {
  // Random adds (repeats included) and removals (absent ones included),
  // checked against a plain list after every step.
  std::mt19937_64 random(20240611);
  // Round 0 draws from 30 addresses, so repeats and removals of present members are frequent;
  // later rounds draw from 400, so the set spreads over more chunks and removals miss more often.
  for (int round = 0; round < 4; ++round) {
    RescueReferenceSet set;
    std::vector<RescueObject*> list;
    const uint64_t range = round == 0 ? 30 : 400;
    for (int step = 0; step < 3000; ++step) {
      RescueObject* m = Fake(random() % range);
      // present is taken from the reference list before the step, which is what Remove's answer is
      // compared against.
      bool present = std::find(list.begin(), list.end(), m) != list.end();
      // On average two steps in three add and one removes, so the set tends to grow over a round.
      if (random() % 3 != 0) {
        set.Add(m);
        if (!present) list.push_back(m);
      } else {
        ASSERT_EQ(set.Remove(m), present);
        if (present) list.erase(std::find(list.begin(), list.end(), m));
      }
      // Membership of the member just touched is checked after every step, before the rarer
      // whole-structure checks.
      ASSERT_EQ(set.Contains(m), std::find(list.begin(), list.end(), m) != list.end());
      // Every 97th step, step 0 included, runs the costly chain, walk and tree checks plus 20
      // random index probes.
      if (step % 97 == 0) {
        ExpectChainHolds(set, list);
        ASSERT_EQ(WalkUp(set), list);
        ASSERT_EQ(WalkDown(set), list);
        ASSERT_TRUE(set.tree.IsValid());
        // Random indexes make the cursor jump arbitrary distances, not only one step at a time.
        for (int probe = 0; probe < 20 && !list.empty(); ++probe) {
          size_t i = random() % list.size();
          ASSERT_EQ(set.At(static_cast<int64_t>(i)), list[i]);
        }
      }
    }
  }
}

TEST(RescueReferenceSet, WalkCrossesChunkBordersBothWays) {
  RescueReferenceSet set;
  std::vector<RescueObject*> list;
  // 70 adds fill three chunks and put 10 members in a fourth: indexes 0-19, 20-39, 40-59 and
  // 60-69.
  for (uint64_t i = 0; i < 70; ++i) {
    set.Add(Fake(i));
    list.push_back(Fake(i));
  }
  // Holes at chunk borders and inside chunks.
  for (uint64_t i : {19, 20, 21, 39, 40, 5, 59}) {
    // By the adds above, 19, 39 and 59 sat last in their chunks, 20 and 40 first, 21 second and 5
    // inside the first chunk.
    set.Remove(Fake(i));
    list.erase(std::find(list.begin(), list.end(), Fake(i)));
  }
  EXPECT_EQ(WalkUp(set), list);
  EXPECT_EQ(WalkDown(set), list);
  // The last index after an Add is the new member, under the cursor at the last chunk.
  set.Add(Fake(500));
  // Reading the top index right after an Add leaves the cursor on the last chunk.
  EXPECT_EQ(set.At(set.count - 1), Fake(500));
  EXPECT_EQ(set.cursorChunk, set.lastChunk);
  // Indexes below 0 and at count answer nullptr and, as the last check shows, leave the cursor on
  // the last valid index.
  EXPECT_EQ(set.At(-1), nullptr);
  EXPECT_EQ(set.At(set.count), nullptr);
  EXPECT_EQ(set.cursorIndex, set.count - 1);
}

TEST(RescueReferenceSet, RemovingAnAbsentMemberAnswersFalse) {
  RescueContext c;
  std::vector<std::unique_ptr<PlainObject>> objects;
  // Real objects from the test kit give allocator-chosen addresses, unlike Fake's evenly spaced
  // ones.
  for (int i = 0; i < 50; ++i) objects.push_back(std::make_unique<PlainObject>(&c, R_VERTEX));
  // The highest and lowest addresses are left out of the set, so each removal below probes a key
  // beyond every present member, at either end of the tree.
  RescueObject* highest = std::max_element(objects.begin(), objects.end(), [](auto& a, auto& b) {
                            return a.get() < b.get();
                          })->get();
  RescueObject* lowest = std::min_element(objects.begin(), objects.end(), [](auto& a, auto& b) {
                           return a.get() < b.get();
                         })->get();
  RescueReferenceSet set;
  for (auto& o : objects)
    if (o.get() != highest && o.get() != lowest) set.Add(o.get());
  // The cursor at index 3 is the witness that the failed removals change no state.
  set.At(3);
  EXPECT_FALSE(set.Remove(highest));
  EXPECT_FALSE(set.Remove(lowest));
  // 50 objects less the two left out.
  EXPECT_EQ(set.count, 48);
  EXPECT_EQ(set.cursorIndex, 3);  // nothing changed, not even the cursor
}

TEST(RescueReferenceSet, TreeStaysShallowWhateverTheOrder) {
  // A million keys in ascending order, then shuffled with a fixed seed, so the depth bound is
  // checked for sorted and random insertion alike.
  const uint64_t n = 1000000;
  std::vector<uint64_t> order(n);
  for (uint64_t i = 0; i < n; ++i) order[i] = i;
  for (int shuffled = 0; shuffled < 2; ++shuffled) {
    if (shuffled) std::shuffle(order.begin(), order.end(), std::mt19937_64(7));
    RescueReferenceSet set;
    for (uint64_t i : order) set.Add(Fake(i));
    EXPECT_EQ(set.count, static_cast<int64_t>(n));
    // The depth ceiling asserted for a million keys, both after sorted insertion and after half
    // are removed.
    EXPECT_LE(set.tree.Depth(), 7);
    EXPECT_TRUE(set.tree.IsValid());
    // A stride of 4999 samples about 200 indexes; index k holds the k-th member added, order[k].
    for (uint64_t k = 0; k < n; k += 4999) EXPECT_EQ(set.At(static_cast<int64_t>(k)), Fake(order[k]));
    // Removes every even-numbered Fake, half the set spread across all chunks; ASSERT stops at the
    // first miss instead of reporting up to 500000 failures.
    for (uint64_t i = 0; i < n; i += 2) ASSERT_TRUE(set.Remove(Fake(i)));
    EXPECT_FALSE(set.Contains(Fake(0)));
    EXPECT_TRUE(set.Contains(Fake(1)));
    EXPECT_EQ(set.count, static_cast<int64_t>(n / 2));
    EXPECT_TRUE(set.tree.IsValid());
    EXPECT_LE(set.tree.Depth(), 7);
  }
}

// The handle reaches its members through set; Reset empties them and leaves the handle usable.
TEST(RescueObjectSet, ResetForgetsEveryMember) {
  RescueObjectSet handle;
  for (uint64_t i = 0; i < 30; ++i) handle.Add(Fake(i));
  EXPECT_EQ(handle.set->count, 30);
  EXPECT_TRUE(handle.Remove(Fake(3)));
  // After Fake(3) is removed the later members move down one index, so index 3 holds Fake(4).
  EXPECT_EQ(handle.At(3), Fake(4));
  handle.Reset();
  EXPECT_EQ(handle.set->count, 0);
  EXPECT_EQ(handle.At(0), nullptr);
  handle.Add(Fake(1));
  EXPECT_EQ(handle.At(0), Fake(1));
}

// Members appended at once come in order; membership, adding and removing
// work after them as after one-by-one adds.
TEST(RescueReferenceSet, MembersAppendedAtOnceBehaveAsAddedOnes) {
  // 5 fits in the first chunk beside the existing member, 20 overflows it by one, 21 by two, and
  // 1000 spans many chunks.
  for (uint64_t n : {uint64_t{5}, uint64_t{20}, uint64_t{21}, uint64_t{1000}}) {
    SCOPED_TRACE(n);
    RescueReferenceSet set;
    // One member is added the usual way first, so the batch must go after existing contents.
    set.Add(Fake(100000));
    std::vector<RescueObject*> members{Fake(100000)};
    std::vector<RescueObject*> appended;
    for (uint64_t i = 0; i < n; ++i) appended.push_back(Fake(i));
    set.AppendNew(appended.data(), static_cast<int64_t>(appended.size()));
    members.insert(members.end(), appended.begin(), appended.end());
    ExpectChainHolds(set, members);
    EXPECT_EQ(WalkUp(set), members);
    // Fake(n - 1) is the last appended member; Fake(n) was never added.
    EXPECT_TRUE(set.Contains(Fake(n - 1)));
    EXPECT_FALSE(set.Contains(Fake(n)));
    set.Add(Fake(n / 2));  // present: nothing changes
    ExpectChainHolds(set, members);
    set.Add(Fake(n));
    members.push_back(Fake(n));
    // Fake(0) is the first appended member, at index 1 after Fake(100000); a second removal finds
    // it gone.
    EXPECT_TRUE(set.Remove(Fake(0)));
    EXPECT_FALSE(set.Remove(Fake(0)));
    members.erase(members.begin() + 1);
    ExpectChainHolds(set, members);
    EXPECT_EQ(WalkDown(set), members);
    // Once the tree is built, appending keeps it whole.
    RescueObject* more[] = {Fake(200000), Fake(200001)};
    set.AppendNew(more, 2);
    members.push_back(more[0]);
    members.push_back(more[1]);
    ExpectChainHolds(set, members);
    EXPECT_TRUE(set.Contains(more[1]));
    // The tree is checked only when the set reports it built, since appending alone can leave
    // indexed false.
    if (set.indexed) {
      EXPECT_TRUE(set.tree.IsValid());
    }
  }
}

// A set emptied by removals is a small set again: members joining one by one
// are appended without a tree, which is built once membership is asked.
TEST(RescueReferenceSet, ASetEmptiedByRemovalsFillsAgainAsANewOne) {
  RescueReferenceSet set;
  for (uint64_t i = 0; i < 50; ++i) set.Add(Fake(i));
  // Removing all 50 also leaves indexed false, as checked below.
  for (uint64_t i = 0; i < 50; ++i) EXPECT_TRUE(set.Remove(Fake(i)));
  ExpectChainHolds(set, {});
  EXPECT_FALSE(set.indexed);
  std::vector<RescueObject*> members;
  for (uint64_t i = 100; i < 150; ++i) {
    RescueObject* const member = Fake(i);
    // Members go in one at a time through AppendNew, which, as the check after the loop shows,
    // builds no tree.
    set.AppendNew(&member, 1);
    members.push_back(member);
  }
  EXPECT_FALSE(set.indexed);
  ExpectChainHolds(set, members);
  // Adding a present member asks membership, so it builds the tree: indexed turns true while the
  // chain stays the same.
  set.Add(Fake(120));  // present: nothing changes
  ExpectChainHolds(set, members);
  EXPECT_TRUE(set.indexed);
  EXPECT_TRUE(set.tree.IsValid());
  // Fake(10) went in the first phase and was removed; it is absent now.
  EXPECT_FALSE(set.Remove(Fake(10)));
  EXPECT_TRUE(set.Remove(Fake(149)));
  members.pop_back();
  ExpectChainHolds(set, members);
  EXPECT_EQ(WalkDown(set), members);
}
