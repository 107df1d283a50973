// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Velumin: drill Japanese vocabulary from the workbook in the current directory.
#include <QApplication>
#include <memory>
#include <utility>

#include "app/main_window.h"
#include "app/neutral_shaping.h"
#include "app/program_entry.h"
#include "app/qt_message_boxes.h"
#include "app/qt_translations.h"
#include "app/startup.h"
#include "app/startup_preload.h"
#include "workbook/source/workbook_data_source.h"

namespace {

// The Qt window with its data source and message boxes; they go in reverse order, the window first.
class QtProgramWindow : public velumin::程序窗口 {
 public:
  QtProgramWindow(velumin::程序状态& state, std::unique_ptr<velumin::预先启动> preload)
      : preload_(std::move(preload)), window_(state, preload_->数据源(), boxes_) {}
  velumin::启动结果 启动() override { return preload_->启动(window_.environment()); }
  void 运行() override {
    window_.show();
    QApplication::exec();
  }

 private:
  std::unique_ptr<velumin::预先启动>
      preload_;  // holds the data source: the connection lives as long as the window
  velumin::QtMessageBoxes boxes_;
  velumin::MainWindow window_;
};

}  // namespace

int main(int argc, char** argv) {
  // The workbook loads on a second thread while the toolkit starts and the window is built.
  auto preload =
      std::make_unique<velumin::预先启动>(velumin::MakeWorkbookDataSource(), velumin::真实文件系统());
  QApplication app(argc, argv);
  velumin::UseQtTranslations();
  velumin::UseNeutralShapingLanguage();
  velumin::程序状态 state;
  return velumin::运行程序(state,
                           [&] { return std::make_unique<QtProgramWindow>(state, std::move(preload)); });
}
