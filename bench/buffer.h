// Plain 64-byte aligned memory, apart from any surface, for the raw memset
// and memcpy that the surface operations are measured against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace tw::bench {

struct Buffer {
  // Every byte 1, so that the pages are there before timing starts.
  explicit Buffer(size_t bytes)
      : p(static_cast<uint32_t*>(::operator new (bytes, std::align_val_t{64}))) {
    std::memset(p.get(), 1, bytes);
  }
  uint32_t* px() const { return p.get(); }

 private:
  struct Free {
    void operator()(uint32_t* q) const { ::operator delete (q, std::align_val_t{64}); }
  };
  std::unique_ptr<uint32_t, Free> p;
};

}  // namespace tw::bench
