// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The window from the keyboard alone. The arrows and Space are drill keys while the window is
// active, so they can neither move between radio buttons nor press anything: Tab reaches every
// control and Return acts on the focused one.
#include <QObject>
#include <QProxyStyle>
#include <QRadioButton>

namespace velumin {

// A radio button that stays a Tab stop of its own. Qt keeps only the focused radio button of an
// exclusive group in the Tab chain and leaves the others to the arrows.
class TabStopRadioButton : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

 protected:
  void focusInEvent(QFocusEvent* event) override;
};

// Return and keypad Enter, without modifiers, click the focused button, radio button or check box
// (a push button presses, a radio button is chosen, a check box toggles). Qt does this only for the
// default buttons of dialogs, and this window has none. Install on every such control.
class ReturnClicks : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Fusion tells a focused push button only by a slightly bluer outline. This style draws its edge
// two pixels wide in the highlight colour, which scales with the window. Set on the push buttons.
class FocusRingStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
};

}  // namespace velumin
