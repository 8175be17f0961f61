// Id indexes and id tables: look-ups after many increasing and random inserts, repeated ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

#include "ObjectTestKit.h"
#include "RescueIdIndex.h"
#include "RescuePointerList.h"

TEST(RescueIdIndex, EmptyAndSmall) {
  RescueContext c;
  RescueIdIndex index;
  EXPECT_EQ(index.FindById(1), nullptr);
  EXPECT_EQ(index.count, 0);
  PlainObject a(&c, R_PROPERTY);
  a.Id = -5;
  index.Insert(&a);
  EXPECT_EQ(index.FindById(-5), &a);
  EXPECT_EQ(index.FindById(5), nullptr);
}

TEST(RescueIdIndex, RepeatedIdKeepsTheFirstAndCountsBoth) {
  RescueContext c;
  RescueIdIndex index;
  PlainObject first(&c, R_GRID), second(&c, R_GRID);
  second.Id = first.Id;
  index.Insert(&first);
  index.Insert(&second);
  EXPECT_EQ(index.count, 2);
  EXPECT_EQ(index.FindById(first.Id), &first);
}

TEST(RescueIdIndex, AMillionIdsInIncreasingAndRandomOrder) {
  // Even ids 2 .. 2n: odd ids, and ids beyond both ends, are absent.
  const int64_t n = 1000000;
  RescueContext c;
  std::deque<PlainObject> objects;
  for (int64_t i = 0; i < n; ++i) {
    objects.emplace_back(&c, R_GEOMETRY);
    objects.back().Id = 2 * (i + 1);
  }
  std::vector<PlainObject*> order;
  for (PlainObject& o : objects) order.push_back(&o);
  for (int shuffled = 0; shuffled < 2; ++shuffled) {
    if (shuffled) std::shuffle(order.begin(), order.end(), std::mt19937_64(11));
    RescueIdIndex index;
    for (PlainObject* o : order) index.Insert(o);
    EXPECT_EQ(index.count, n);
    EXPECT_LE(index.tree.Depth(), 7);
    EXPECT_TRUE(index.tree.IsValid());
    for (int64_t i = 0; i < n; ++i) ASSERT_EQ(index.FindById(2 * (i + 1)), &objects[static_cast<size_t>(i)]);
    for (int64_t id : {int64_t(0), int64_t(1), int64_t(3), n + 1, 2 * n + 1, 2 * n + 2, int64_t(-7), INT64_MAX,
                       INT64_MIN})
      EXPECT_EQ(index.FindById(id), nullptr) << id;
  }
}

// The hash table answers what the tree answers, the first object of an id
// staying, over ids of every sign and order; it grows as it fills.
TEST(RescueIdTable, KeepsTheFirstObjectOfAnIdAndFindsEveryIdInsertedInAnyOrder) {
  RescueContext c;
  RescueIdTable empty;
  EXPECT_EQ(empty.FindById(0), nullptr);
  EXPECT_EQ(empty.FindById(INT64_MIN), nullptr);

  const int64_t n = 200000;
  std::deque<PlainObject> objects;
  std::vector<PlainObject*> order;
  for (int64_t i = 0; i < n; ++i) {
    objects.emplace_back(&c, R_PROPERTY);
    objects.back().Id = (i % 2 == 0 ? 1 : -1) * (i * 4096 + 1);  // ids whose low bits are alike
  }
  for (PlainObject& o : objects) order.push_back(&o);
  std::shuffle(order.begin(), order.end(), std::mt19937_64(5));
  RescueIdTable table;
  for (PlainObject* o : order) EXPECT_TRUE(table.Insert(o->Id, o));
  EXPECT_EQ(table.count, n);
  PlainObject later(&c, R_PROPERTY);
  later.Id = objects[3].Id;
  EXPECT_FALSE(table.Insert(later.Id, &later));
  EXPECT_FALSE(table.Insert(42, nullptr));
  EXPECT_EQ(table.count, n);
  for (const PlainObject& o : objects) ASSERT_EQ(table.FindById(o.Id), &o);
  for (int64_t id : {int64_t(0), int64_t(2), int64_t(4097) * 2, INT64_MAX, INT64_MIN}) EXPECT_EQ(table.FindById(id), nullptr);

  // Filled from a list in order, the table keeps the first of a repeated id, as the list's own search does.
  RescuePointerList<PlainObject> list;
  PlainObject a(&c, R_PROPERTY), b(&c, R_PROPERTY), d(&c, R_PROPERTY);
  b.Id = a.Id;
  for (PlainObject* o : {&a, &b, &d}) list.Append(o);
  RescueIdTable fromList;
  fromList.InsertAll(&list);
  EXPECT_EQ(fromList.FindById(a.Id), list.FindById(a.Id));
  EXPECT_EQ(fromList.FindById(d.Id), &d);
  list.Clear();
}
