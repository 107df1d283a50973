// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/startup.h"

#include <filesystem>
#include <system_error>

#include "app/startup_statements.h"
#include "core/control_names.h"
#include "core/conversions.h"
#include "core/encoding.h"
#include "core/workbook_connection.h"

namespace velumin {

namespace {

constexpr char 错误标题[] = "错误：";

Text 缺少工作簿说明(const 文件系统& 文件) {
  Text 说明 =
      Text("词汇表“") + 语句::工作簿文件名 + "”不存在！请将“" + 语句::工作簿文件名 + "”放入运行目录。";
  const Text 文件夹 = 文件.学习文件夹();
  if (!文件夹.empty()) {
    说明 += "\r\n\r\n您的词汇表应放在您的 Velumin 文件夹中：\r\n" + 文件夹;
    if (!文件.菜单项.empty()) 说明 += "\r\n请从" + 文件.菜单项 + "启动本程序，它就在这个文件夹中运行。";
  }
  return 说明;
}

}  // namespace

启动准备 准备启动(DataSource& 数据源, const 文件系统& 文件) {
  启动准备 准备;
  // No length limit: a long directory is a real path here, and cutting it would open another file.
  准备.路径 = 文件.当前目录() + 文件.分隔符 + 语句::工作簿文件名;
  准备.存在 = 文件.存在(准备.路径);
  if (!准备.存在) {
    准备.缺少说明 = 缺少工作簿说明(文件);
    return 准备;
  }

  准备.已连接 = 数据源.OpenWorkbook(语句::连接串前缀 + 准备.路径 + 语句::连接串后缀);
  if (!准备.已连接) {
    准备.失败 = 数据源.LastOpenFailure();
    准备.原因 = 数据源.LastError();
    return 准备;
  }

  准备.句柄 = 数据源.Query(语句::全部计数);
  if (准备.句柄 == 0) {
    准备.原因 = 数据源.LastError();
    return 准备;
  }
  准备.总数 = ValueToInteger(数据源.ReadField(准备.句柄, 1));
  数据源.CloseRecordSet(准备.句柄);
  return 准备;
}

启动结果 完成启动(处理环境& 环境, const 启动准备& 准备) {
  程序状态& 状态 = 环境.状态;
  状态.词汇表路径 = 准备.路径;

  if (!准备.存在) {
    环境.消息框.show(准备.缺少说明, 错误标题, 图标::错误);
    return 启动结果::结束程序;
  }

  if (!准备.已连接) {
    if (准备.失败 == OpenFailure::Workbook) {
      // The file is there but unusable: telling the user to reinstall Office would send them the wrong way.
      const Text 原因 = 准备.原因.empty() ? Text("文件无法读取。") : 准备.原因;
      环境.消息框.show(Text("无法打开词汇表“") + 语句::工作簿文件名 + "”：" + 原因, 错误标题, 图标::错误);
    } else {
      环境.消息框.show("Office未正确安装，请重新安装Office。", 错误标题, 图标::错误);
    }
    return 启动结果::继续运行;
  }

  状态.SQL语句 = 语句::全部计数;
  状态.记录集句柄 = 准备.句柄;
  if (状态.记录集句柄 == 0) {
    环境.消息框.show(Text("无法统计词汇表中的词数：词汇表里没有名为 sheet1 的工作表，或该工作表无法读取。") +
                         (准备.原因.empty() ? Text() : "\r\n" + 准备.原因),
                     错误标题, 图标::错误);
    return 启动结果::继续运行;
  }

  if (!准备.总数) {
    环境.消息框.show("无法统计词汇表中的词数：工作表 sheet1 的计数结果不是一个整数。", 错误标题, 图标::错误);
    return 启动结果::继续运行;
  }
  状态.已选总数 = *准备.总数;
  环境.控件.setText(控件::标签_已选数量, NumberToText(状态.已选总数));
  return 启动结果::继续运行;
}

启动结果 启动(处理环境& 环境, const 文件系统& 文件) { return 完成启动(环境, 准备启动(环境.数据源, 文件)); }

}  // namespace velumin
