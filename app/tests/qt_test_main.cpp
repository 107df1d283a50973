// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// GoogleTest main for widget tests: the widgets need a QApplication for the whole run.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/neutral_shaping.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  velumin::UseNeutralShapingLanguage();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
