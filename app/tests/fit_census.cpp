// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// How the window's prompt box fits the prompts of a word list: per prompt kind, how many keep the full
// size, how many need smaller type, how many wrap, and the smallest size used. Offscreen, as a
// measurement tool; not a test.
//
// Usage: fit_census WORDS.tsv   (UTF-8 lines: kana, written form, meaning, separated by tabs)
#include <QApplication>
#include <QFile>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextStream>
#include <cstdio>

#include "app/display_fitting.h"
#include "app/main_window.h"
#include "core/encoding.h"
#include "testing/recording_message_boxes.h"
#include "testing/scripted_data_source.h"

int main(int argc, char** argv) {
  using namespace velumin;
  QApplication app(argc, argv);
  if (argc != 2) return std::fprintf(stderr, "usage: fit_census WORDS.tsv\n"), 2;
  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::ReadOnly)) return std::fprintf(stderr, "cannot read %s\n", argv[1]), 1;
  程序状态 state;
  testing::ScriptedDataSource source;
  testing::RecordingMessageBoxes boxes;
  MainWindow window{state, source, boxes};
  Controls& controls = window.controls();
  auto* prompt = window.findChild<QTextEdit*>(QStringLiteral("编辑框_显示"));

  const char* kinds[] = {"假名", "日文", "中文"};
  struct Count {
    int shown = 0, smaller = 0, wrapped = 0, belowReadable = 0, smallest = kDisplayPixels;
  } counts[3];
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QStringList fields = in.readLine().split(u'\t');
    for (int k = 0; k < 3 && k < fields.size(); ++k) {
      if (fields[k].isEmpty()) continue;
      controls.setText(Utf8ToText("标签_显示类型"), Utf8ToText(kinds[k]));
      controls.setText(Utf8ToText("编辑框_显示"), Utf8ToText(fields[k].toStdString()));
      QTextCursor at(prompt->document());
      at.setPosition(1);
      const int pixels = at.charFormat().intProperty(QTextFormat::FontPixelSize);
      const bool wrapped = prompt->wordWrapMode() != QTextOption::NoWrap;
      Count& c = counts[k];
      ++c.shown;
      c.smaller += pixels < kDisplayPixels && !wrapped;
      c.wrapped += wrapped;
      c.belowReadable += pixels < kReadablePixels;
      c.smallest = std::min(c.smallest, pixels);
    }
  }
  std::printf("%-6s %7s %14s %8s %14s %9s\n", "prompt", "shown", "smaller type", "wrapped", "below 12 px",
              "smallest");
  for (int k = 0; k < 3; ++k)
    std::printf("%-6s %7d %14d %8d %14d %6d px\n", kinds[k], counts[k].shown, counts[k].smaller,
                counts[k].wrapped, counts[k].belowReadable, counts[k].smallest);
  return 0;
}
