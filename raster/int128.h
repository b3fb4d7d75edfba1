// A signed 128-bit integer for the compilers that have none (32-bit ARM):
// the operations that the exact line and polygon arithmetic of surface.cpp
// uses, with the results of __int128, wrapping modulo 2^128 and dividing
// towards zero. Where the compiler has __int128, surface.cpp uses that, and
// the tests hold this one equal to it.
#pragma once

#include <cstdint>

namespace tw {

class Int128 {
 public:
  // Not explicit: the arithmetic mixes it with narrower integers, as it
  // does __int128.
  constexpr Int128(int64_t v = 0) : hi_(v < 0 ? ~uint64_t{0} : 0), lo_(static_cast<uint64_t>(v)) {}

  // The low bits, as a cast of __int128 to a narrower integer keeps them.
  constexpr explicit operator int64_t() const { return static_cast<int64_t>(lo_); }
  constexpr explicit operator int() const { return static_cast<int>(static_cast<int64_t>(lo_)); }

  friend constexpr Int128 operator+(Int128 a, Int128 b) {
    const uint64_t lo = a.lo_ + b.lo_;
    return Int128(a.hi_ + b.hi_ + (lo < a.lo_ ? 1 : 0), lo);
  }
  friend constexpr Int128 operator-(Int128 a) { return Int128(~a.hi_, ~a.lo_) + Int128(1); }
  friend constexpr Int128 operator-(Int128 a, Int128 b) { return a + -b; }
  friend constexpr Int128 operator*(Int128 a, Int128 b) {
    Int128 p = Product(a.lo_, b.lo_);
    p.hi_ += a.hi_ * b.lo_ + a.lo_ * b.hi_;
    return p;
  }
  friend constexpr Int128 operator/(Int128 a, Int128 b) {
    if (a.FitsIn64() && b.FitsIn64() && !(a == Int128(INT64_MIN) && b == Int128(-1)))
      return Int128(static_cast<int64_t>(a) / static_cast<int64_t>(b));
    Int128 q = Divide(a.Magnitude(), b.Magnitude());
    return a.Negative() != b.Negative() ? -q : q;
  }
  friend constexpr Int128 operator%(Int128 a, Int128 b) { return a - a / b * b; }

  // The two halves, for the tests.
  constexpr uint64_t High() const { return hi_; }
  constexpr uint64_t Low() const { return lo_; }

  friend constexpr bool operator==(Int128 a, Int128 b) { return a.hi_ == b.hi_ && a.lo_ == b.lo_; }
  friend constexpr bool operator<(Int128 a, Int128 b) {
    const int64_t ah = static_cast<int64_t>(a.hi_), bh = static_cast<int64_t>(b.hi_);
    return ah != bh ? ah < bh : a.lo_ < b.lo_;
  }
  friend constexpr bool operator>(Int128 a, Int128 b) { return b < a; }
  friend constexpr bool operator<=(Int128 a, Int128 b) { return !(b < a); }
  friend constexpr bool operator>=(Int128 a, Int128 b) { return !(a < b); }

 private:
  constexpr Int128(uint64_t hi, uint64_t lo) : hi_(hi), lo_(lo) {}

  constexpr bool Negative() const { return static_cast<int64_t>(hi_) < 0; }
  constexpr bool FitsIn64() const {
    return hi_ == (static_cast<int64_t>(lo_) < 0 ? ~uint64_t{0} : 0);
  }
  // |x| as an unsigned 128-bit value (2^127 stays 2^127).
  constexpr Int128 Magnitude() const { return Negative() ? -*this : *this; }

  // The whole product of two 64-bit halves, from 32-bit pieces.
  static constexpr Int128 Product(uint64_t a, uint64_t b) {
    const uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const uint64_t low = a0 * b0, mid1 = a1 * b0, mid2 = a0 * b1;
    const uint64_t carry = ((low >> 32) + (mid1 & 0xFFFFFFFFu) + (mid2 & 0xFFFFFFFFu)) >> 32;
    return Int128(a1 * b1 + (mid1 >> 32) + (mid2 >> 32) + carry, a * b);
  }

  // n / d of unsigned 128-bit values, d != 0: one bit a step, for the
  // values that 64 bits do not hold.
  static constexpr Int128 Divide(Int128 n, Int128 d) {
    Int128 q(0, 0), r(0, 0);
    for (int bit = 127; bit >= 0; --bit) {
      r = Int128(r.hi_ << 1 | r.lo_ >> 63, r.lo_ << 1 | (n.Bit(bit) ? 1 : 0));
      if (!Below(r, d)) {
        r = r - d;
        if (bit >= 64)
          q.hi_ |= uint64_t{1} << (bit - 64);
        else
          q.lo_ |= uint64_t{1} << bit;
      }
    }
    return q;
  }
  constexpr bool Bit(int i) const { return ((i >= 64 ? hi_ >> (i - 64) : lo_ >> i) & 1) != 0; }
  static constexpr bool Below(Int128 a, Int128 b) {  // unsigned a < b
    return a.hi_ != b.hi_ ? a.hi_ < b.hi_ : a.lo_ < b.lo_;
  }

  uint64_t hi_, lo_;
};

}  // namespace tw
