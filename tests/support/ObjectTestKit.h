// Stand-ins for the tests of the object bases and containers: minimal object
// kinds, a finder that plays the model, a catcher for thrown messages and a
// scoped limit on the values an array may hold.
#ifndef RESCUE_OBJECT_TEST_KIT_H
#define RESCUE_OBJECT_TEST_KIT_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "RescueContext.h"
#include "RescueObject.h"
#include "RescuePlatform.h"

// An object that is no history object (a vertex, say).
class PlainObject : public RescueObject {
 public:
  PlainObject(RescueContext* c, int32_t code) : RescueObject(c, code) {}
};

// A history object of any kind code, with a chosen id.
class HistoryThing : public RescueHistoryObject {
 public:
  HistoryThing(RescueContext* c, int32_t code, int64_t id = -1) : RescueHistoryObject(c, code) {
    if (id >= 0) Id = id;
  }
};

// Plays the model: answers model-backed codes from a table and keeps the
// histories that FindHistory searches.
class FakeFinder : public RescueObjectFinder {
 public:
  RescueContext* context = nullptr;
  std::map<std::pair<int32_t, int64_t>, RescueObject*> objects;
  std::vector<RescueHistory*> histories;
  std::vector<int32_t> askedCodes;

  RescueObject* FindModelObject(int32_t code, int64_t id) override {
    askedCodes.push_back(code);
    if (code == R_HISTORY && FindHistory(id) != nullptr) return FindHistory(id);
    auto it = objects.find({code, id});
    return it == objects.end() ? nullptr : it->second;
  }
  RescueHistory* FindHistory(int64_t id) override {
    for (RescueHistory* h : histories)
      if (h->Id == id) return h;
    return nullptr;
  }
  RescueContext* FinderContext() override { return context; }
};

// Holds value arrays to a size for a scope, as the fuzz harnesses do; 0 leaves
// them to the memory available.
class ValueLimit {
 public:
  explicit ValueLimit(int64_t values) : before_(RescueSetValueLimit(values)) {}
  ~ValueLimit() { RescueSetValueLimit(before_); }
  ValueLimit(const ValueLimit&) = delete;
  ValueLimit& operator=(const ValueLimit&) = delete;

 private:
  int64_t before_;
};

// The message a call throws, or "" when it returns.
template <typename F>
std::string ThrownText(F&& f) {
  try {
    f();
  } catch (const char* message) {
    return message != nullptr ? message : "(null)";
  }
  return "";
}

#endif
