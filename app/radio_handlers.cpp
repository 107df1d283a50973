// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/radio_handlers.h"

#include "core/control_names.h"

namespace velumin {

namespace {

// Both lesson boxes always change together: 禁止 1 disables them, 0 enables them.
void 设置课文框(Controls& 窗口控件, int 禁止) {
  窗口控件.setDisabled(控件::编辑框_课文起, 禁止);
  窗口控件.setDisabled(控件::编辑框_课文止, 禁止);
}

}  // namespace

void 单选框_新标准日本语初级全部_被单击(Controls& 窗口控件) { 设置课文框(窗口控件, 1); }
void 单选框_新标准日本语初级上册_被单击(Controls& 窗口控件) { 设置课文框(窗口控件, 1); }
void 单选框_新标准日本语初级下册_被单击(Controls& 窗口控件) { 设置课文框(窗口控件, 1); }
void 单选框_易忘词库_被单击(Controls& 窗口控件) { 设置课文框(窗口控件, 1); }
// The only library choice that enables the lesson range.
void 单选框_自选课文词库_被单击(Controls& 窗口控件) { 设置课文框(窗口控件, 0); }
// The order buttons toggle the draw-count box alone: sequential order disables it, random draw
// enables it.
void 单选框_顺序背默_被单击(Controls& 窗口控件) { 窗口控件.setDisabled(控件::编辑框_随机背默抽取数, 1); }
void 单选框_随机抽取_被单击(Controls& 窗口控件) { 窗口控件.setDisabled(控件::编辑框_随机背默抽取数, 0); }

}  // namespace velumin
