// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// velumin-query --copy-marks OLD NEW: the forgotten-words marks of one workbook carried into
// another (a corrected or longer list), saved the way the program saves a mark.
#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "core/conversions.h"
#include "core/encoding.h"
#include "workbook/query/query_support.h"

namespace velumin::query {

namespace {

// A word is known by its kana and its written form, fields 3 and 4, which the program shows.
constexpr int kKanaField = 2, kJapaneseField = 3;  // 0-based positions

struct Word {
  std::string serial;  // as ValueToText writes it; empty when the row has none
  std::string kana, japanese;
  bool marked = false;
};

std::string ValueText(const TableValue& v) {
  switch (v.kind) {
    case TableValue::Kind::Number:
      return Utf8(NumberToText(v.number));
    case TableValue::Kind::Text:
      return std::string(v.text());
    case TableValue::Kind::Null:
      break;  // its text is a former row's
  }
  return std::string();
}

// Only a number is a serial the program can find a word by, and only a number goes into the
// statement.
std::string SerialText(const TableValue& v) {
  return v.kind == TableValue::Kind::Number ? Utf8(NumberToText(v.number)) : std::string();
}

// The words of a workbook's sheet1; throws XlsError like ReadModel, and when the sheet or the
// columns the marks need are missing.
std::vector<Word> ReadWords(const std::string& path) {
  const xls::WorkbookModel model = ReadModel(path);
  const xls::Sheet* sheet = FindSheet1(model);
  if (!sheet) throw xls::XlsError(xls::XlsErrorCode::NoSheet, "");
  const SheetLayout layout = LayoutSheet(*sheet);
  const SheetColumn* serial = FindColumn(layout, Required(WordColumn::Serial).name);
  const SheetColumn* flag = FindColumn(layout, Required(WordColumn::Flag).name);
  if (!serial || !flag || static_cast<int>(layout.columns.size()) <= kJapaneseField) return {};
  const auto serial_col = serial - layout.columns.data();
  const auto flag_col = flag - layout.columns.data();
  std::vector<Word> words;
  ForEachDataRow(*sheet, layout, [&](int, std::span<const TableValue> values) {
    Word w;
    w.serial = SerialText(values[serial_col]);
    w.kana = ValueText(values[kKanaField]);
    w.japanese = ValueText(values[kJapaneseField]);
    w.marked = values[flag_col].kind == TableValue::Kind::Text && values[flag_col].text() == "1";
    words.push_back(std::move(w));
  });
  return words;
}

std::string Shown(const Word& w) {
  std::string s = w.kana;
  if (!w.japanese.empty()) s += (s.empty() ? "" : " ") + w.japanese;
  return s.empty() ? "\"\"" : s;
}

}  // namespace

int CopyMarks(const std::string& old_path, const std::string& new_path, Say say, std::ostream& out,
              std::ostream& err) {
  std::vector<Word> old_words, new_words;
  for (auto [path, words] : {std::pair(&old_path, &old_words), std::pair(&new_path, &new_words)}) {
    try {
      *words = ReadWords(*path);
    } catch (const xls::XlsError& e) {
      err << say("Cannot read ", "无法读取 ") << *path << say(": ", "：") << XlsErrorText(e, say) << '\n';
      return kUnusable;
    }
    if (words->empty()) {
      err << say("Cannot use ", "无法使用 ") << *path
          << say(": sheet1 has no words with the columns 序号 and 易忘词库 (velumin-query --check tells "
                 "more).",
                 "：sheet1 中没有带 序号 和 易忘词库 列的词（velumin-query --check 可查明原因）。")
          << '\n';
      return kUnusable;
    }
  }

  // NEW's words by serial and by (kana, written form).
  std::map<std::string, std::vector<const Word*>> by_serial;
  std::map<std::pair<std::string, std::string>, std::set<std::string>> serials_of;
  for (const Word& w : new_words) {
    if (w.serial.empty()) continue;  // a row without a serial cannot be marked
    by_serial[w.serial].push_back(&w);
    serials_of[{w.kana, w.japanese}].insert(w.serial);
  }

  std::ostringstream report;         // printed once the marks are saved
  std::vector<std::string> to_mark;  // serials of NEW, each once
  std::set<std::string> chosen;
  int carried = 0, missed = 0;
  for (const Word& w : old_words) {
    if (!w.marked) continue;
    const std::string old_serial = w.serial.empty() ? say("(none)", "（无）") : w.serial;
    std::string target;
    if (auto it = by_serial.find(w.serial); it != by_serial.end()) {
      for (const Word* n : it->second)
        if (n->kana == w.kana && n->japanese == w.japanese) target = w.serial;
    }
    if (target.empty() && !(w.kana.empty() && w.japanese.empty())) {
      // Renumbered: the same word under one other serial; several are a guess, and not taken.
      if (auto it = serials_of.find({w.kana, w.japanese}); it != serials_of.end()) {
        if (it->second.size() > 1) {
          std::vector<std::string> serials(it->second.begin(), it->second.end());
          report << say("Not carried: 序号 ", "未转移：序号 ") << old_serial << " " << Shown(w)
                 << say(" is in the new list more than once (序号 ", " 在新词表中出现多次（序号 ")
                 << Join(serials, say(", ", "、"))
                 << say("); mark it in the program.", "），请在程序中自行标记。") << '\n';
          ++missed;
          continue;
        }
        target = *it->second.begin();
      }
    }
    if (target.empty()) {
      report << say("Not carried: 序号 ", "未转移：序号 ") << old_serial << " " << Shown(w)
             << say(" is not in the new list.", " 在新词表中找不到。") << '\n';
      ++missed;
      continue;
    }
    const bool already = std::any_of(by_serial[target].begin(), by_serial[target].end(),
                                     [](const Word* n) { return n->marked; });
    report << say("Carried: 序号 ", "已转移：序号 ") << old_serial;
    if (target != w.serial) report << " → " << target;
    report << " " << Shown(w);
    if (already) report << say(" (already marked)", "（新词表中已标记）");
    report << '\n';
    ++carried;
    if (!already && chosen.insert(target).second) to_mark.push_back(target);
  }

  if (!to_mark.empty()) {
    // One statement, so one save: every mark or none. It is the program's own update, with the
    // serials listed.
    OpenResult open = OpenSource(new_path);
    if (!open.failure.empty()) {
      err << say("Velumin cannot open ", "Velumin 无法打开 ") << new_path << say(": ", "：") << open.failure
          << '\n';
      return kUnusable;
    }
    const std::string statement = "update [sheet1$] set " + std::string(Required(WordColumn::Flag).name) +
                                  " = 1 where " + std::string(Required(WordColumn::Serial).name) + " in (" +
                                  Join(to_mark, ", ") + ")";
    if (!open.source->Execute(Utf8ToText(statement))) {
      err << say("The marks were not saved: ", "易忘词没有保存：") << Utf8(open.source->LastError())
          << say(" The new list is unchanged.", "新词表未改动。") << '\n';
      return kProblems;
    }
  }
  out << report.str();
  out << say("Carried ", "共转移 ") << carried << say(" marks into ", " 个易忘词到 ") << new_path;
  if (missed)
    out << say("; ", "；") << missed << say(" not carried (named above).", " 个未能转移（见上）。");
  else
    out << say(".", "。");
  out << '\n';
  return missed ? kProblems : kOk;
}

}  // namespace velumin::query
