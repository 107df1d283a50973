// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Velumin on Windows: drill Japanese vocabulary from the workbook in the current directory.
#include <windows.h>

#include <memory>
#include <utility>

#include "app/program_entry.h"
#include "app/startup.h"
#include "app/startup_preload.h"
#include "app/win32/win32_main_window.h"
#include "app/win32/win32_message_boxes.h"
#include "workbook/source/workbook_data_source.h"

namespace {

// The Win32 window with its data source and message boxes; they go in reverse order, the window first.
class Win32ProgramWindow : public velumin::程序窗口 {
 public:
  Win32ProgramWindow(velumin::程序状态& state, std::unique_ptr<velumin::预先启动> preload, int show)
      : preload_(std::move(preload)), window_(state, preload_->数据源(), boxes_), show_(show) {}
  velumin::启动结果 启动() override { return preload_->启动(window_.environment()); }
  void 运行() override {
    window_.show(show_);
    window_.run();
  }

 private:
  std::unique_ptr<velumin::预先启动>
      preload_;  // holds the data source: the connection lives as long as the window
  velumin::Win32MessageBoxes boxes_;
  velumin::Win32MainWindow window_;
  int show_;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
  // The workbook loads on a second thread while the window is built.
  auto preload =
      std::make_unique<velumin::预先启动>(velumin::MakeWorkbookDataSource(), velumin::真实文件系统());
  velumin::程序状态 state;
  return velumin::运行程序(
      state, [&] { return std::make_unique<Win32ProgramWindow>(state, std::move(preload), show); });
}
