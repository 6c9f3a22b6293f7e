#pragma once
// Per-slot arrays: slots are numbered 1 to MaxPondons; element 0 is unused.

#include <array>
#include <cstddef>

namespace corvanta {

inline constexpr int MaxPondons = 48;

template <typename T>
struct SlotArray {
  std::array<T, MaxPondons + 1> Items{};  // Items[0] unused

  T& operator[](int slot) { return Items[static_cast<std::size_t>(slot)]; }
  const T& operator[](int slot) const { return Items[static_cast<std::size_t>(slot)]; }
  bool operator==(const SlotArray&) const = default;
};

}  // namespace corvanta
