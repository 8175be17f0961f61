/*
 * Typed wrappers forward byte, short, int and float arrays to the generic reverse, 2D flip and 3D
 * flip routines. The file also defines 2D and 3D float views that either wrap caller memory or
 * allocate their own and free only what they allocated.
 */
#include "RescueArrayReversal.h"

#include <cstdlib>

#include "RescuePlatform.h"

void RescueReverseByteArray(uint8_t* values, int64_t n) { RescueReverseElements(values, n); }
void RescueReverseShortArray(uint16_t* values, int64_t n) { RescueReverseElements(values, n); }
void RescueReverseIntArray(int32_t* values, int64_t n) { RescueReverseElements(values, n); }
void RescueReverseFloatArray(float* values, int64_t n) { RescueReverseElements(values, n); }

void RescueFlipByteArray2D(uint8_t* v, bool fi, int64_t ni, bool fj, int64_t nj) { RescueFlipElements2D(v, fi, ni, fj, nj); }
void RescueFlipShortArray2D(uint16_t* v, bool fi, int64_t ni, bool fj, int64_t nj) { RescueFlipElements2D(v, fi, ni, fj, nj); }
void RescueFlipIntArray2D(int32_t* v, bool fi, int64_t ni, bool fj, int64_t nj) { RescueFlipElements2D(v, fi, ni, fj, nj); }
void RescueFlipFloatArray2D(float* v, bool fi, int64_t ni, bool fj, int64_t nj) { RescueFlipElements2D(v, fi, ni, fj, nj); }

void RescueFlipByteArray3D(uint8_t* v, bool fi, int64_t ni, bool fj, int64_t nj, bool fk, int64_t nk) {
  RescueFlipElements3D(v, fi, ni, fj, nj, fk, nk);
}
void RescueFlipShortArray3D(uint16_t* v, bool fi, int64_t ni, bool fj, int64_t nj, bool fk, int64_t nk) {
  RescueFlipElements3D(v, fi, ni, fj, nj, fk, nk);
}
void RescueFlipIntArray3D(int32_t* v, bool fi, int64_t ni, bool fj, int64_t nj, bool fk, int64_t nk) {
  RescueFlipElements3D(v, fi, ni, fj, nj, fk, nk);
}
void RescueFlipFloatArray3D(float* v, bool fi, int64_t ni, bool fj, int64_t nj, bool fk, int64_t nk) {
  RescueFlipElements3D(v, fi, ni, fj, nj, fk, nk);
}

namespace {

// A non-positive count still allocates one float, so malloc never receives zero. A null result
// throws instead of returning.
float* AllocateFloats(int64_t count) {
  if (count <= 0) count = 1;
  float* data = static_cast<float*>(malloc(static_cast<size_t>(count) * sizeof(float)));
  if (data == nullptr) RescueThrow("Out of memory while making a float view.");
  return data;
}

// Any non-positive dimension gives 0, which AllocateFloats then turns into one float. The first
// test keeps a * b in range. The second keeps a * b * c times sizeof(float) in range, so the byte
// count for malloc cannot overflow.
int64_t ViewSize(int64_t a, int64_t b, int64_t c) {
  if (a <= 0 || b <= 0 || c <= 0) return 0;
  if (a > INT64_MAX / b || a * b > INT64_MAX / c / static_cast<int64_t>(sizeof(float)))
    RescueThrow("A float view is too large to allocate.");
  return a * b * c;
}

}  // namespace

// The view borrows the caller's data without owning it. Only a null pointer makes the view
// allocate ni × nj floats and mark them as its own.
RescueFloatView2D::RescueFloatView2D(int64_t ni, int64_t nj, float* data)
    : NI(ni), NJ(nj), Data(data), OwnsData(0) {
  if (Data == nullptr) {
    Data = AllocateFloats(ViewSize(ni, nj, 1));
    OwnsData = 1;
  }
}

// The view frees only memory it allocated, and borrowed data is left to the caller.
RescueFloatView2D::~RescueFloatView2D() {
  if (OwnsData) free(Data);
}

// This works like the 2D view, allocating ni × nj × nk floats only when no data is given.
RescueFloatView3D::RescueFloatView3D(int64_t ni, int64_t nj, int64_t nk, float* data)
    : NI(ni), NJ(nj), NK(nk), Data(data), OwnsData(0) {
  if (Data == nullptr) {
    Data = AllocateFloats(ViewSize(ni, nj, nk));
    OwnsData = 1;
  }
}

// The view frees only memory it allocated, and borrowed data is left to the caller.
RescueFloatView3D::~RescueFloatView3D() {
  if (OwnsData) free(Data);
}
