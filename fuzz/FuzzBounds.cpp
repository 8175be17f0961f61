// The harnesses' hold on value arrays (see kRescueFuzzMaxValues), set before
// the first input runs.
#include "FuzzSupport.h"
#include "RescuePlatform.h"

namespace {
[[maybe_unused]] const int64_t kLimitBefore = RescueSetValueLimit(kRescueFuzzMaxValues);
}  // namespace
