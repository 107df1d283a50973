// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/random.h"

#include <gtest/gtest.h>

#include <set>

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

TEST_F(RandomTest, SeedIsTickPlusAGrowingOffset) {
  SetTickSourceForTesting([] { return 1000u; });
  ReseedFromClock();
  EXPECT_EQ(LastSeedForTesting(), 1000u);                 // offset starts at 0
  ReseedFromClock();
  EXPECT_EQ(LastSeedForTesting(), 1000u + 1000 % 256 + 100);  // same tick, different seed
  const std::uint32_t second = LastSeedForTesting();
  ReseedFromClock();
  EXPECT_EQ(LastSeedForTesting(), 1000u + (1000 % 256 + 100) + (second % 256 + 100));
}

TEST_F(RandomTest, OffsetWrapsAround32Bits) {
  SetTickSourceForTesting([] { return 0xFFFFFFF0u; });
  ReseedFromClock();
  ReseedFromClock();  // 0xFFFFFFF0 + (0xF0 + 100) wraps
  EXPECT_EQ(LastSeedForTesting(), 0xFFFFFFF0u + 0xF0u + 100u);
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
  EXPECT_EQ(RandomInRange(-3, 0), 0);    // negative bounds count as 0
  EXPECT_EQ(RandomInRange(-3, -9), 0);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int v = RandomInRange(3, 1);         // either order
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 3);
    seen.insert(v);
    int w = RandomInRange(-5, 2);        // -5 counts as 0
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
