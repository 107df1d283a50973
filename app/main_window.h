// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The program's one window: the 38 controls of the catalogue (37 widgets and the hidden data-source
// component), their own behaviour, and the bindings of their events to the handlers.
#include <QIcon>
#include <QSize>
#include <QWidget>
#include <memory>

#include "core/handler_context.h"
#include "hotkeys/hotkey_service.h"

namespace velumin {

class QtControls;

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  // Outer size, frame and caption bar included.
  static constexpr QSize kOuterSize{648, 446};

  MainWindow(程序状态& state, DataSource& source, MessageBoxes& boxes);
  ~MainWindow() override;

  // What the handlers work on; start-up runs on it before the window is shown.
  处理环境& environment() { return environment_; }
  Controls& controls();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void buildControls();
  void bindHandlers();
  // Keeps the outer size at kOuterSize once the platform reports the frame, and centres the window.
  void fitOuterSize();
  void centre();
  NativeHandle windowHandle() const;
  NativeHandle hotkeyTarget() const;

  std::unique_ptr<QtControls> controls_;
  处理环境 environment_;
  std::unique_ptr<HotkeyService> hotkeys_;
};

// The window icon: the desktop icon (a flash card with a kana on it) at every size it is drawn in.
QIcon WindowIcon();

}  // namespace velumin
