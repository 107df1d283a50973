// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Qt's own texts under the Chinese locale this test runs in: the message box's button and the edit
// box's context menu, as the program shows them once the translation is loaded.
#include "app/qt_translations.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <memory>

namespace velumin {
namespace {

struct Seen {
  QString ok, undo;
};

Seen QtTexts() {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("错误："), QStringLiteral("词汇表不存在。"),
                  QMessageBox::Ok);
  QLineEdit edit;
  const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  // the action's text carries its shortcut after a tab
  return {box.button(QMessageBox::Ok)->text(), menu->actions().value(0)->text().section(u'\t', 0, 0)};
}

TEST(QtTranslations, ChineseLocaleGivesChineseButtonsAndMenus) {
  ASSERT_EQ(QLocale::system().name(), QStringLiteral("zh_CN")) << "the test runs under LANG=zh_CN.UTF-8";
  const Seen before = QtTexts();
  EXPECT_EQ(before.ok, QStringLiteral("OK"));
  EXPECT_EQ(before.undo, QStringLiteral("&Undo"));
  QTranslator* translator = UseQtTranslations();
  ASSERT_NE(translator, nullptr) << "no qtbase_zh_CN.qm (qt6-translations-l10n)";
  const Seen after = QtTexts();
  EXPECT_EQ(after.ok, QStringLiteral("确定"));
  EXPECT_EQ(after.undo, QStringLiteral("撤消(&U)"));
  QCoreApplication::removeTranslator(translator);
  delete translator;
  const Seen removed = QtTexts();
  EXPECT_EQ(removed.ok, before.ok);
  EXPECT_EQ(removed.undo, before.undo);
}

TEST(QtTranslations, NoTranslationLeavesQtsOwnTexts) {
  const QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  EXPECT_EQ(UseQtTranslations(QLocale(QLocale::Chinese, QLocale::China), empty.path()), nullptr);
  EXPECT_EQ(UseQtTranslations(QLocale::c()), nullptr);
  EXPECT_EQ(QtTexts().ok, QStringLiteral("OK"));
}

}  // namespace
}  // namespace velumin
