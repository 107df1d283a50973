// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace velumin {
namespace {

class RandomTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetRandomForTesting(); }
  void TearDown() override {
    SetTickSourceForTesting({});
    ResetRandomForTesting();
  }
};

// Reseeds within one millisecond (the tick standing still) still draw differently, also where the
// offset wraps past 2^32; and a reseed alone decides what follows, whatever was drawn before it.
TEST_F(RandomTest, ReseedDecidesTheDraw) {
  for (std::uint32_t tick : {1000u, 0xFFFFFFF0u}) {
    SCOPED_TRACE(tick);
    ResetRandomForTesting();
    SetTickSourceForTesting([tick] { return tick; });
    std::vector<int> first;
    for (int i = 0; i < 200; ++i) {
      ReseedFromClock();
      first.push_back(RandomInRange(1, 1000000));
    }
    EXPECT_GT(std::set<int>(first.begin(), first.end()).size(), 190u) << "reseeds in one tick repeat";

    // The same reseeds again, with other draws in between: the same values.
    ResetRandomForTesting();
    for (int i = 0; i < 200; ++i) {
      for (int j = 0; j < i % 3; ++j) RandomInRange(1, 1000000);
      ReseedFromClock();
      ASSERT_EQ(RandomInRange(1, 1000000), first[static_cast<size_t>(i)]) << i;
    }
  }
  // Another tick, other draws.
  ResetRandomForTesting();
  SetTickSourceForTesting([] { return 777777u; });
  ReseedFromClock();
  const int other = RandomInRange(1, 1000000);
  ResetRandomForTesting();
  SetTickSourceForTesting([] { return 1000u; });
  ReseedFromClock();
  EXPECT_NE(RandomInRange(1, 1000000), other);
}

TEST_F(RandomTest, SameSeedSameDraw) {
  SetTickSourceForTesting([] { return 42u; });
  ReseedFromClock();
  const int a = RandomInRange(1, 1000000);
  ResetRandomForTesting();
  ReseedFromClock();
  EXPECT_EQ(RandomInRange(1, 1000000), a);
}

TEST_F(RandomTest, RangeRules) {
  EXPECT_EQ(RandomInRange(5, 5), 5);
  EXPECT_EQ(RandomInRange(-3, 0), 0);  // negative bounds count as 0
  EXPECT_EQ(RandomInRange(-3, -9), 0);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int v = RandomInRange(3, 1);  // either order
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 3);
    seen.insert(v);
    int w = RandomInRange(-5, 2);  // -5 counts as 0
    ASSERT_GE(w, 0);
    ASSERT_LE(w, 2);
  }
  EXPECT_EQ(seen.size(), 3u);
  for (int i = 0; i < 100; ++i) {
    int big = RandomInRange(0, 2147483647);  // the widest range does not overflow
    ASSERT_GE(big, 0);
  }
}

TEST_F(RandomTest, ClockSeedsDifferWithinOneMillisecond) {
  ReseedFromClock();
  const auto a = LastSeedForTesting();
  ReseedFromClock();
  EXPECT_NE(LastSeedForTesting(), a);
}

}  // namespace
}  // namespace velumin
