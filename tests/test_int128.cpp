#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "raster/int128.h"

namespace tw {
namespace {

// The values where 64-bit arithmetic breaks: the edges of 32 and 64 bits,
// both signs.
std::vector<int64_t> EdgeValues() {
  std::vector<int64_t> v = {0,
                            1,
                            2,
                            3,
                            7,
                            0x7FFFFFFF,
                            0x80000000,
                            0xFFFFFFFF,
                            0x100000000,
                            0x1FFFFFFFF,
                            INT64_C(0x3FFFFFFFFFFFFFFF),
                            INT64_MAX};
  for (size_t i = 0, n = v.size(); i < n; ++i) v.push_back(-v[i]);
  v.push_back(INT64_MIN);
  return v;
}

// On every build: products beyond 64 bits divide back exactly, and the
// quotient and remainder of a sum have C's signs (towards zero, the
// remainder with the dividend's).
TEST(Int128, ProductsDivideBackAndRemaindersTakeTheDividendsSign) {
  const std::vector<int64_t> values = EdgeValues();
  for (int64_t a : values)
    for (int64_t b : values) {
      if (b == 0) continue;
      const Int128 p = Int128(a) * b;
      ASSERT_TRUE(p / b == a) << a << " * " << b;
      ASSERT_TRUE(p % b == 0) << a << " * " << b;
      if (b == INT64_MIN || b == -INT64_MAX || a == INT64_MIN) continue;
      for (int64_t r : {int64_t{1}, int64_t{-1}}) {
        // p + r with |r| < |b|: the quotient is a, or a moved towards zero.
        const Int128 n = p + r;
        const Int128 q = n / b, m = n % b;
        ASSERT_TRUE(q * b + m == n) << a << " * " << b << " + " << r;
        ASSERT_TRUE(m == 0 || (m < 0) == (n < 0)) << a << " * " << b << " + " << r;
        ASSERT_TRUE((m < 0 ? -m : m) < (b < 0 ? -Int128(b) : Int128(b)));
      }
      ASSERT_TRUE((Int128(a) < b) == (a < b) && (Int128(a) == b) == (a == b));
    }
}

#if defined(__SIZEOF_INT128__)
// Where the compiler has __int128: the same results, bit for bit, on edge
// values, their products and random values.
TEST(Int128, MatchesTheCompilersInt128) {
  std::vector<__int128> ref;
  const std::vector<int64_t> values = EdgeValues();
  for (int64_t a : values) {
    ref.push_back(a);
    for (int64_t b : values) ref.push_back(static_cast<__int128>(a) * b);
  }
  std::mt19937_64 rng(27);
  for (int i = 0; i < 200; ++i)
    ref.push_back(static_cast<__int128>(static_cast<unsigned __int128>(rng()) << 64 | rng()));
  auto make = [](__int128 x) {
    return Int128(static_cast<int64_t>(x >> 64)) * Int128(INT64_C(1) << 32) *
               Int128(INT64_C(1) << 32) +
           (Int128(static_cast<int64_t>(static_cast<uint64_t>(x) >> 1)) * 2 +
            static_cast<int64_t>(x & 1));
  };
  auto same = [](Int128 got, __int128 want) {
    return got.High() == static_cast<uint64_t>(static_cast<unsigned __int128>(want) >> 64) &&
           got.Low() == static_cast<uint64_t>(want);
  };
  const __int128 kMin = static_cast<__int128>(static_cast<unsigned __int128>(1) << 127);
  for (size_t i = 0; i < ref.size(); i += 3)
    for (size_t j = 1; j < ref.size(); j += 5) {
      const __int128 a = ref[i], b = ref[j];
      const Int128 x = make(a), y = make(b);
      ASSERT_TRUE(same(x, a));
      // __int128's sums and products wrap as unsigned ones do.
      const auto ua = static_cast<unsigned __int128>(a), ub = static_cast<unsigned __int128>(b);
      ASSERT_TRUE(same(x + y, static_cast<__int128>(ua + ub))) << i << " + " << j;
      ASSERT_TRUE(same(x - y, static_cast<__int128>(ua - ub))) << i << " - " << j;
      ASSERT_TRUE(same(x * y, static_cast<__int128>(ua * ub))) << i << " * " << j;
      ASSERT_EQ(x < y, a < b) << i << " < " << j;
      ASSERT_EQ(static_cast<int64_t>(x), static_cast<int64_t>(a));
      if (b == 0 || (a == kMin && b == -1)) continue;
      ASSERT_TRUE(same(x / y, a / b)) << i << " / " << j;
      ASSERT_TRUE(same(x % y, a % b)) << i << " % " << j;
    }
}
#endif

}  // namespace
}  // namespace tw
