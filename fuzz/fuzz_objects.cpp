// Arbitrary bytes through the readers of histories, name/value bags and
// string lists, then the history relink (parents and inputs found through a
// stand-in model), the history writer and the teardown. The first byte picks
// the form and widths.
#include <cstdio>

#include "FuzzSupport.h"
#include "RescueContext.h"
#include "RescueIdIndex.h"
#include "RescueNameValueBag.h"
#include "RescueObject.h"
#include "RescuePointerList.h"
#include "RescueString.h"

namespace {

// Answers histories by id, for parents and for inputs of code 49.
class HistoryFinder : public RescueObjectFinder {
 public:
  RescueContext* context = nullptr;
  RescueIdIndex index;
  RescueObject* FindModelObject(int32_t code, int64_t id) override {
    return code == R_HISTORY ? FindHistory(id) : nullptr;
  }
  RescueHistory* FindHistory(int64_t id) override { return static_cast<RescueHistory*>(index.FindById(id)); }
  RescueContext* FinderContext() override { return context; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t mode = data[0];
  RescueContext c;
  c.BinaryFlag = mode & 1;
  c.ReadFileVersion = c.FileVersion = (mode & 2) ? 37 : 36;
  c.IntWidth = c.RunCountWidth = (mode & 4) ? 4 : 8;
  c.IntSwap = c.RunCountSwap = (mode & 8) ? 0 : 1;
  FILE* f = RescueFuzzStream(data + 1, size - 1);
  if (!f) return 0;
  RescuePointerList<RescueHistory> histories;
  RescueFuzzRun([&] { histories.Read(&c, f, "history count", 5 * c.IntWidth); });
  HistoryFinder finder;
  finder.context = &c;
  for (int64_t i = 0; i < histories.count; ++i) finder.index.Insert(histories.At(i));
  for (int64_t i = 0; i < histories.count; ++i) histories.At(i)->RelinkThrough(&finder);
  FILE* sink = fopen("/dev/null", "wb");
  if (sink) {
    for (int64_t i = 0; i < histories.count; ++i) RescueFuzzRun([&] { histories.At(i)->Write(&c, sink); });
    fclose(sink);
  }
  // Teardown from the middle out, so links are undone in mixed order.
  if (histories.count > 2) {
    RescueHistory* middle = histories.At(histories.count / 2);
    histories.Remove(middle);
    delete middle;
  }
  RescueFuzzRun([&] {
    RescueNameValueBag bag(&c, f);
    bag.Lookup("Preferred User Orientation");
  });
  RescueFuzzRun([&] {
    RescueStringList strings;
    strings.Read(&c, f);
    strings.AddUnique("x");
  });
  fclose(f);
  return 0;
}
