// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The program's only source of randomness: a seedable generator reseeded from a monotonic
// millisecond tick before every single draw.
#include <cstdint>
#include <functional>

namespace velumin {

// Seeds the generator with tick + offset (wrapping 32-bit); the offset starts at 0 and grows by
// (seed mod 256) + 100 after each seeding, so two reseeds in the same millisecond still differ.
void ReseedFromClock();

// A value from min to max, both included. Negative bounds count as 0, the bounds may come in either
// order, equal bounds give that value without drawing.
std::int32_t RandomInRange(std::int32_t min, std::int32_t max);

// Tests replace the tick source to make draws repeatable; an empty function restores the clock.
void SetTickSourceForTesting(std::function<std::uint32_t()> tick);
// The seed used by the latest ReseedFromClock, for tests.
std::uint32_t LastSeedForTesting();
// Restores the offset to its start value 0, for tests.
void ResetRandomForTesting();

}  // namespace velumin
