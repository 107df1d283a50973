// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/program_state.h"

#include <gtest/gtest.h>

namespace velumin {
namespace {

// A fresh 程序状态 holds nothing and 行数 reads 0. 清理程序状态 is called twice: once on the empty state,
// which must not break, and once after every container and string has been filled.
TEST(ProgramState, StartsEmptyAndCleanUpReleasesEverything) {
  程序状态 s;
  EXPECT_TRUE(s.背默词表.empty());
  EXPECT_TRUE(s.背默序号.empty());
  EXPECT_TRUE(s.已选序号.empty());
  EXPECT_TRUE(s.抽取序号.empty());
  EXPECT_EQ(s.当前位置, 0);
  EXPECT_EQ(s.SQL语句, "");
  EXPECT_EQ(s.记录集句柄, 0);
  EXPECT_EQ(s.词汇表路径, "");
  EXPECT_EQ(s.已选总数, 0);
  for (int id : s.热键标识) EXPECT_EQ(id, 0);
  EXPECT_EQ(行数(s), 0.0);

  清理程序状态(s);  // before any drill: nothing to release, nothing breaks
  // Three entries, so 行数 should give 3.0 here.
  s.背默词表.assign(3, 词条{"1", "2", "かな", "仮名", "名", "假名", "单词", "1"});
  s.背默序号.assign(3, 1);
  s.已选序号 = {1, 2, 3};
  s.抽取序号 = {2};
  s.SQL语句 = "select count(*) from [sheet1$]";
  s.词汇表路径 = "/tmp/x.xls";
  EXPECT_EQ(行数(s), 3.0);
  清理程序状态(s);
  EXPECT_TRUE(s.背默词表.empty());
  // A capacity of 0, not just emptiness, shows that the vectors' storage is given back.
  EXPECT_EQ(s.背默词表.capacity(), 0u);
  EXPECT_EQ(s.背默序号.capacity(), 0u);
  EXPECT_TRUE(s.已选序号.empty());
  EXPECT_TRUE(s.抽取序号.empty());
  EXPECT_EQ(s.SQL语句, "");
  EXPECT_EQ(s.词汇表路径, "");
}

}  // namespace
}  // namespace velumin
