// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "workbook/source/error_texts.h"

namespace velumin {

// Each listed code returns its own sentence at once.
Text XlsErrorText(xls::XlsErrorCode code) {
  using xls::XlsErrorCode;
  switch (code) {
    case XlsErrorCode::Empty: return "工作簿文件是空的（0 字节）。";
    case XlsErrorCode::NotCompoundFile: return "文件不是 Excel 97-2003 工作簿（.xls）。";
    case XlsErrorCode::Truncated: return "工作簿文件不完整，可能只复制或下载了一部分。";
    case XlsErrorCode::Corrupt: return "工作簿文件已损坏，无法读取。";
    case XlsErrorCode::NoWorkbookStream: return "文件中没有工作簿数据，不是 Excel 工作簿。";
    case XlsErrorCode::OldFormat:
      return "工作簿是 Excel 95 或更早的格式，请用 Excel 另存为 Excel 97-2003 工作簿（.xls）。";
    case XlsErrorCode::Encrypted: return "工作簿已用密码加密，无法读取。";
    case XlsErrorCode::BadRecord: return "工作簿中的数据已损坏，无法读取。";
    case XlsErrorCode::NoSheet: return "工作簿中没有名为 sheet1 的工作表。";
    case XlsErrorCode::Unsupported: return "工作簿含有本程序无法安全修改的内容。";
    case XlsErrorCode::Io: return "无法读写工作簿文件（文件不存在、是文件夹，或没有读写权限）。";
    case XlsErrorCode::Busy: return "另一个程序正在保存工作簿，等待超时。";
  }
  // Reached only by a code value that matches none of the cases, such as a number cast to the
  // enum; it gets a general sentence.
  return "工作簿无法使用。";
}

}  // namespace velumin
