// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/connection_string.h"

#include <gtest/gtest.h>

namespace velumin {
namespace {

struct Case {
  const char* text;
  const char* path;
  const char* driver;
  bool read_only;
};

TEST(ConnectionString, ReadsPathDriverAndReadOnly) {
  const Case cases[] = {
      // As start-up builds it.
      {"DBQ=/home/用户/新标准日本语初级词汇表.xls;DRIVER={Microsoft Excel Driver (*.xls)};ReadOnly=False",
       "/home/用户/新标准日本语初级词汇表.xls", "Microsoft Excel Driver (*.xls)", false},
      // Keys in any case, blanks around keys and plain values, another order.
      {" readonly = 0 ; driver = {X} ; dbq = a.xls ", "a.xls", "X", false},
      // Without ReadOnly the Excel driver opens read-only; true-ish values keep it so.
      {"DBQ=a.xls", "a.xls", "", true},
      {"DBQ=a.xls;ReadOnly=1", "a.xls", "", true},
      {"DBQ=a.xls;ReadOnly=True", "a.xls", "", true},
      {"DBQ=a.xls;READONLY=no", "a.xls", "", false},
      // Braces keep ';' and '=' and "}}" stands for '}'.
      {"DBQ={C:\\a;b=c\\x.xls};DRIVER={od}}d;x}", "C:\\a;b=c\\x.xls", "od}d;x", true},
      // An unquoted path with ';' and '=' in a folder name stays whole up to the next known key.
      {"DBQ=/tmp/a;b=c/d;e/新.xls;DRIVER={Microsoft Excel Driver (*.xls)};ReadOnly=False",
       "/tmp/a;b=c/d;e/新.xls", "Microsoft Excel Driver (*.xls)", false},
      // A trailing ';' ends the path; no DBQ at all gives no path.
      {"DBQ=x.xls;", "x.xls", "", true},
      {"DRIVER={X};ReadOnly=False", "", "X", false},
      {"", "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto cs = ConnectionString::Parse(c.text);
    EXPECT_EQ(cs.Path(), c.path);
    EXPECT_EQ(cs.Driver(), c.driver);
    EXPECT_EQ(cs.ReadOnly(), c.read_only);
  }
}

}  // namespace
}  // namespace velumin
