// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A lesson box: a one-line edit that takes only "-" and digits, tidies its number when it loses the
// focus, and carries a pair of spin arrows on its right edge that step lessons 1..48 in a ring.
#include <QLineEdit>

class QToolButton;

namespace velumin {

class LessonBox : public QLineEdit {
  Q_OBJECT
 public:
  static constexpr int kArrowWidth = 18;

  // The arrows become children of parent too, beside the box.
  LessonBox(const QString& name, QWidget* parent);

  QWidget* arrows() const { return arrows_; }
  QToolButton* upArrow() const { return up_; }
  QToolButton* downArrow() const { return down_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void step(bool up);
  void placeArrows();

  QWidget* arrows_;
  QToolButton* up_;
  QToolButton* down_;
};

}  // namespace velumin
