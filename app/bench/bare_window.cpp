// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The floor of the start-up benchmark: a Qt window of Velumin's size with one CJK label and nothing
// else. No Qt program shows a window faster on the same machine.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Velumin floor"));
  window.resize(640, 420);
  QLabel label(QStringLiteral("新标准日本语初级词汇表"), &window);
  label.move(20, 20);
  window.show();
  return QApplication::exec();
}
