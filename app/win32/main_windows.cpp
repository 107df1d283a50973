// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Velumin on Windows: drill Japanese vocabulary from the workbook in the current directory.
#include <windows.h>

#include <memory>

#include "app/startup.h"
#include "app/win32/win32_main_window.h"
#include "app/win32/win32_message_boxes.h"
#include "workbook/source/workbook_data_source.h"

namespace {

// Runs the clean-up of the program state when the entry returns, on every way out.
struct StateCleanup {
  velumin::程序状态& state;
  ~StateCleanup() { velumin::清理程序状态(state); }
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
  velumin::程序状态 state;
  StateCleanup cleanup{state};
  // The connection belongs to the data source and goes before the state's clean-up, after the window.
  std::unique_ptr<velumin::DataSource> source = velumin::MakeWorkbookDataSource();
  velumin::Win32MessageBoxes boxes;
  velumin::Win32MainWindow window(state, *source, boxes);

  if (velumin::启动(window.environment(), velumin::真实文件系统()) == velumin::启动结果::结束程序) return 0;

  window.show(show);
  window.run();
  return 0;
}
