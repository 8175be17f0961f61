// Reversal and axis flips of value buffers, and the float views over them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RescueArrayReversal.h"

namespace {

// Turns a char buffer into a string, so a failed comparison prints the letters in their stored
// order.
std::string Letters(const std::vector<char>& v) { return std::string(v.begin(), v.end()); }

// An odd length leaves the middle element where it is. A length of one changes nothing. The null
// buffer with a count of zero only has to return without fault.
TEST(ArrayReversal, ReversesOddEvenAndTinyBuffers) {
  std::vector<float> odd{1, 2, 3, 4, 5};
  RescueReverseFloatArray(odd.data(), 5);
  EXPECT_EQ(odd, (std::vector<float>{5, 4, 3, 2, 1}));
  std::vector<int32_t> even{1, 2, 3, 4};
  RescueReverseIntArray(even.data(), 4);
  EXPECT_EQ(even, (std::vector<int32_t>{4, 3, 2, 1}));
  uint16_t one = 7;
  RescueReverseShortArray(&one, 1);
  EXPECT_EQ(one, 7);
  RescueReverseByteArray(nullptr, 0);
}

// With ni = 3 and nj = 2, "abc" is row j = 0 and "def" is row j = 1. Flipping i reverses each row
// ("cbafed"), flipping j swaps the rows ("defabc"), and flipping both reverses the whole block.
struct Flip2DCase {
  bool flipI, flipJ;
  const char* expected;  // rows of ni = 3, row 0 first
};

class Flip2D : public ::testing::TestWithParam<Flip2DCase> {};

TEST_P(Flip2D, MovesRowsAndColumns) {
  std::vector<char> block{'a', 'b', 'c', 'd', 'e', 'f'};
  RescueFlipElements2D(block.data(), GetParam().flipI, 3, GetParam().flipJ, 2);
  EXPECT_EQ(Letters(block), GetParam().expected);
  // The typed forms move the same elements.
  std::vector<uint8_t> bytes{'a', 'b', 'c', 'd', 'e', 'f'};
  RescueFlipByteArray2D(bytes.data(), GetParam().flipI, 3, GetParam().flipJ, 2);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), GetParam().expected);
}

// Each case's expected string doubles as its test name, so every case needs distinct letters-only
// text.
INSTANTIATE_TEST_SUITE_P(Cases, Flip2D,
                         ::testing::Values(Flip2DCase{false, false, "abcdef"}, Flip2DCase{true, false, "cbafed"},
                                           Flip2DCase{false, true, "defabc"}, Flip2DCase{true, true, "fedcba"}),
                         [](const ::testing::TestParamInfo<Flip2DCase>& info) { return std::string(info.param.expected); });

TEST(ArrayReversal, FlipKExchangesLayersOnly) {
  // i varies fastest, so layer k = 0 is 0 to 3 and layer k = 1 is 10 to 13. A k flip swaps the
  // layers and keeps the order inside each.
  std::vector<int32_t> v{0, 1, 2, 3, 10, 11, 12, 13};  // ni = nj = nk = 2
  RescueFlipIntArray3D(v.data(), false, 2, false, 2, true, 2);
  EXPECT_EQ(v, (std::vector<int32_t>{10, 11, 12, 13, 0, 1, 2, 3}));
}

TEST(ArrayReversal, FlipAllThreeAxesMirrorsEveryElement) {
  const int64_t ni = 3, nj = 2, nk = 4;
  std::vector<float> v(ni * nj * nk);
  for (size_t e = 0; e < v.size(); ++e) v[e] = static_cast<float>(e);
  RescueFlipFloatArray3D(v.data(), true, ni, true, nj, true, nk);
  RescueFloatView3D view(ni, nj, nk, v.data());
  // Before the flip, the value at (i, j, k) was its linear index i + (j + k * nj) * ni. After all
  // three flips, (0, 0, 0) holds the mirrored index 2 + (1 + 3 * 2) * 3 = 23, the last element.
  for (int64_t k = 0; k < nk; ++k)
    for (int64_t j = 0; j < nj; ++j)
      for (int64_t i = 0; i < ni; ++i)
        EXPECT_EQ(*view.At(i, j, k), static_cast<float>((ni - 1 - i) + ((nj - 1 - j) + (nk - 1 - k) * nj) * ni));
}

TEST(ArrayReversal, FlipJInsideEachLayerOf3DBlock) {
  // Each layer has three rows of two, {1,2} {3,4} {5,6}. The j flip reverses row order within each
  // layer and leaves the layers in place.
  std::vector<uint16_t> v{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // ni 2, nj 3, nk 2
  RescueFlipShortArray3D(v.data(), false, 2, true, 3, false, 2);
  EXPECT_EQ(v, (std::vector<uint16_t>{5, 6, 3, 4, 1, 2, 11, 12, 9, 10, 7, 8}));
}

// A zero extent means there are no elements, so the calls move nothing, even with other axes
// flagged.
TEST(ArrayReversal, EmptyDimensionsLeaveTheBufferAlone) {
  std::vector<float> v{1, 2, 3, 4};
  RescueFlipFloatArray2D(v.data(), true, 2, true, 0);
  RescueFlipFloatArray3D(v.data(), true, 2, true, 2, true, 0);
  EXPECT_EQ(v, (std::vector<float>{1, 2, 3, 4}));
}

TEST(FloatView, AddressesTheLayoutAndOwnsOnlyWhatItAllocated) {
  std::vector<float> buffer(4 * 5 * 4);
  RescueFloatView2D flat(4, 5, buffer.data());
  // i is fastest, so (1, 2) with ni = 4 is at 1 + 2 * 4 = 9.
  EXPECT_EQ(flat.At(1, 2) - buffer.data(), 9);
  EXPECT_EQ(flat.OwnsData, 0);
  {
    RescueFloatView3D cube(4, 5, 4, buffer.data());
    // (1, 2, 3) with ni = 4 and nj = 5 is at 1 + (2 + 3 * 5) * 4 = 69.
    EXPECT_EQ(cube.At(1, 2, 3) - buffer.data(), 69);
  }
  // Writing here after the cube view's scope has ended shows the view left the borrowed buffer
  // alone.
  buffer[69] = 3.5f;  // still ours after the view went
  // A null pointer makes the view allocate its own 3 x 2 floats and mark them owned. The write to
  // (2, 1) touches the last of the six.
  RescueFloatView2D owned(3, 2, nullptr);
  EXPECT_EQ(owned.OwnsData, 1);
  *owned.At(2, 1) = 1.0f;
}

}  // namespace
