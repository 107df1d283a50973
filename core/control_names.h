// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Names of the window's controls, as the logic addresses them. Include only from code built with
// velumin_gb18030(): the names are GB18030 bytes there.
static_assert(sizeof("中") == 3, "control names must be compiled as GB18030 (velumin_gb18030)");

namespace velumin::控件 {

// Each constant's text is its own identifier, so the name written in code and the name a Controls
// call receives are the same characters. Under the static_assert above, these bytes are GB18030,
// which is the form the Controls seam takes names in.
inline constexpr char 分组框1[] = "分组框1";
inline constexpr char 分组框2[] = "分组框2";
inline constexpr char 分组框3[] = "分组框3";
inline constexpr char 分组框4[] = "分组框4";
inline constexpr char 标签1[] = "标签1";
inline constexpr char 标签2[] = "标签2";
inline constexpr char 标签3[] = "标签3";
inline constexpr char 标签4[] = "标签4";
inline constexpr char 标签_已选数量[] = "标签_已选数量";
inline constexpr char 标签_显示类型[] = "标签_显示类型";
inline constexpr char 标签_易忘词[] = "标签_易忘词";
inline constexpr char 标签_背默进度[] = "标签_背默进度";
// Inline constexpr arrays have one definition shared by every translation unit that includes this
// header. Each array's size counts the name's GB18030 bytes plus the terminating zero.
inline constexpr char 按钮_选词库[] = "按钮_选词库";
inline constexpr char 按钮_背默[] = "按钮_背默";
inline constexpr char 按钮_上一个[] = "按钮_上一个";
inline constexpr char 按钮_加入易忘词库[] = "按钮_加入易忘词库";
inline constexpr char 按钮_显示全部[] = "按钮_显示全部";
inline constexpr char 按钮_删除易忘词库[] = "按钮_删除易忘词库";
inline constexpr char 按钮_下一个[] = "按钮_下一个";
inline constexpr char 外部数据库1[] = "外部数据库1";
inline constexpr char 单选框_新标准日本语初级全部[] = "单选框_新标准日本语初级全部";
inline constexpr char 单选框_新标准日本语初级上册[] = "单选框_新标准日本语初级上册";
inline constexpr char 单选框_新标准日本语初级下册[] = "单选框_新标准日本语初级下册";
inline constexpr char 单选框_自选课文词库[] = "单选框_自选课文词库";
inline constexpr char 编辑框_课文起[] = "编辑框_课文起";
inline constexpr char 编辑框_课文止[] = "编辑框_课文止";
inline constexpr char 单选框_易忘词库[] = "单选框_易忘词库";
inline constexpr char 选择框_单词[] = "选择框_单词";
inline constexpr char 选择框_短语[] = "选择框_短语";
inline constexpr char 单选框_显示日文[] = "单选框_显示日文";
inline constexpr char 单选框_显示假名[] = "单选框_显示假名";
inline constexpr char 单选框_显示中文[] = "单选框_显示中文";
inline constexpr char 单选框_混合[] = "单选框_混合";
inline constexpr char 编辑框_显示[] = "编辑框_显示";
inline constexpr char 编辑框_显示全部[] = "编辑框_显示全部";
inline constexpr char 单选框_顺序背默[] = "单选框_顺序背默";
inline constexpr char 单选框_随机抽取[] = "单选框_随机抽取";
// Text built from any of these keeps every byte up to the terminating zero. No name holds an inner
// zero byte, since GB18030 never uses zero inside a multibyte character, and digits and
// underscores are plain ASCII.
inline constexpr char 编辑框_随机背默抽取数[] = "编辑框_随机背默抽取数";

}  // namespace velumin::控件
