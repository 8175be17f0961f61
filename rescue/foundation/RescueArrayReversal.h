// In-place reversal and axis flips of value buffers laid out over a grid with
// the first index fastest (element (i, j, k) at i + (j + k * nj) * ni), and
// two small views that address such a layout.
#ifndef RESCUE_ARRAY_REVERSAL_H
#define RESCUE_ARRAY_REVERSAL_H

#include <cstdint>

void RescueReverseByteArray(uint8_t* values, int64_t n);
void RescueReverseShortArray(uint16_t* values, int64_t n);
void RescueReverseIntArray(int32_t* values, int64_t n);
void RescueReverseFloatArray(float* values, int64_t n);

void RescueFlipByteArray2D(uint8_t* values, bool flipI, int64_t ni, bool flipJ, int64_t nj);
void RescueFlipShortArray2D(uint16_t* values, bool flipI, int64_t ni, bool flipJ, int64_t nj);
void RescueFlipIntArray2D(int32_t* values, bool flipI, int64_t ni, bool flipJ, int64_t nj);
void RescueFlipFloatArray2D(float* values, bool flipI, int64_t ni, bool flipJ, int64_t nj);

void RescueFlipByteArray3D(uint8_t* values, bool flipI, int64_t ni, bool flipJ, int64_t nj, bool flipK, int64_t nk);
void RescueFlipShortArray3D(uint16_t* values, bool flipI, int64_t ni, bool flipJ, int64_t nj, bool flipK, int64_t nk);
void RescueFlipIntArray3D(int32_t* values, bool flipI, int64_t ni, bool flipJ, int64_t nj, bool flipK, int64_t nk);
void RescueFlipFloatArray3D(float* values, bool flipI, int64_t ni, bool flipJ, int64_t nj, bool flipK, int64_t nk);

// The generic forms, for elements of any type (the vector arrays move whole
// pairs and triples through these).
template <typename T>
void RescueReverseElements(T* values, int64_t n) {
  for (int64_t a = 0, b = n - 1; a < b; ++a, --b) {
    T t = values[a];
    values[a] = values[b];
    values[b] = t;
  }
}

template <typename T>
void RescueFlipElements3D(T* values, bool flipI, int64_t ni, bool flipJ, int64_t nj, bool flipK, int64_t nk) {
  if (values == nullptr || ni <= 0 || nj <= 0 || nk <= 0) return;
  if (flipI)
    for (int64_t row = 0; row < nj * nk; ++row) RescueReverseElements(values + row * ni, ni);
  if (flipJ)
    for (int64_t k = 0; k < nk; ++k) {
      T* layer = values + k * nj * ni;
      for (int64_t t = 0, b = nj - 1; t < b; ++t, --b)
        for (int64_t i = 0; i < ni; ++i) {
          T x = layer[t * ni + i];
          layer[t * ni + i] = layer[b * ni + i];
          layer[b * ni + i] = x;
        }
    }
  if (flipK) {
    int64_t layerSize = ni * nj;
    for (int64_t t = 0, b = nk - 1; t < b; ++t, --b)
      for (int64_t e = 0; e < layerSize; ++e) {
        T x = values[t * layerSize + e];
        values[t * layerSize + e] = values[b * layerSize + e];
        values[b * layerSize + e] = x;
      }
  }
}

template <typename T>
void RescueFlipElements2D(T* values, bool flipI, int64_t ni, bool flipJ, int64_t nj) {
  RescueFlipElements3D(values, flipI, ni, flipJ, nj, false, 1);
}

class RescueFloatView2D {
 public:
  int64_t NI;
  int64_t NJ;
  float* Data;
  int16_t OwnsData;

  // With a null buffer the view allocates ni * nj floats (not cleared) and owns them.
  RescueFloatView2D(int64_t ni, int64_t nj, float* data);
  ~RescueFloatView2D();
  RescueFloatView2D(const RescueFloatView2D&) = delete;
  RescueFloatView2D& operator=(const RescueFloatView2D&) = delete;

  float* At(int64_t i, int64_t j) const { return Data + i + j * NI; }
};

class RescueFloatView3D {
 public:
  int64_t NI;
  int64_t NJ;
  int64_t NK;
  float* Data;
  int16_t OwnsData;

  RescueFloatView3D(int64_t ni, int64_t nj, int64_t nk, float* data);
  ~RescueFloatView3D();
  RescueFloatView3D(const RescueFloatView3D&) = delete;
  RescueFloatView3D& operator=(const RescueFloatView3D&) = delete;

  float* At(int64_t i, int64_t j, int64_t k) const { return Data + i + (j + k * NJ) * NI; }
};

#endif
