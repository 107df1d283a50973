// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/random.h"

#include <chrono>
#include <random>

namespace velumin {
namespace {

// Generator: std::mt19937, the 32-bit Mersenne Twister; its outputs shifted right by one bit give
// the non-negative 31-bit values that the range reduction uses.
struct RandomState {
  std::mt19937 generator{0};
  std::uint32_t offset = 0;
  std::uint32_t last_seed = 0;
  std::function<std::uint32_t()> tick;
};

RandomState& State() {
  static RandomState state;
  return state;
}

std::uint32_t MonotonicMilliseconds() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<std::uint32_t>(ms.count());
}

}  // namespace

void ReseedFromClock() {
  RandomState& s = State();
  const std::uint32_t tick = s.tick ? s.tick() : MonotonicMilliseconds();
  const std::uint32_t seed = tick + s.offset;
  s.generator.seed(seed);
  s.last_seed = seed;
  s.offset += (seed % 256u) + 100u;
}

std::int32_t RandomInRange(std::int32_t min, std::int32_t max) {
  std::int64_t a = min < 0 ? 0 : min;
  std::int64_t b = max < 0 ? 0 : max;
  if (a == b) return static_cast<std::int32_t>(a);
  const std::int64_t low = a < b ? a : b;
  const std::int64_t high = a < b ? b : a;
  const std::int64_t u = static_cast<std::int64_t>(State().generator() >> 1);
  return static_cast<std::int32_t>(low + (u % (high - low + 1)));
}

void SetTickSourceForTesting(std::function<std::uint32_t()> tick) { State().tick = std::move(tick); }
std::uint32_t LastSeedForTesting() { return State().last_seed; }
void ResetRandomForTesting() {
  State().offset = 0;
  State().generator.seed(0);
}

}  // namespace velumin
