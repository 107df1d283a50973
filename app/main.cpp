// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Velumin: drill Japanese vocabulary from the workbook in the current directory.
#include <QApplication>
#include <memory>

#include "app/main_window.h"
#include "app/neutral_shaping.h"
#include "app/program_entry.h"
#include "app/qt_message_boxes.h"
#include "app/qt_translations.h"
#include "app/startup.h"
#include "workbook/source/workbook_data_source.h"

namespace {

// The Qt window with its data source and message boxes; they go in reverse order, the window first.
class QtProgramWindow : public velumin::程序窗口 {
 public:
  explicit QtProgramWindow(velumin::程序状态& state)
      : source_(velumin::MakeWorkbookDataSource()), window_(state, *source_, boxes_) {}
  velumin::启动结果 启动() override { return velumin::启动(window_.environment(), velumin::真实文件系统()); }
  void 运行() override {
    window_.show();
    QApplication::exec();
  }

 private:
  std::unique_ptr<velumin::DataSource> source_;  // the connection lives as long as the window
  velumin::QtMessageBoxes boxes_;
  velumin::MainWindow window_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  velumin::UseQtTranslations();
  velumin::UseNeutralShapingLanguage();
  velumin::程序状态 state;
  return velumin::运行程序(state, [&] { return std::make_unique<QtProgramWindow>(state); });
}
