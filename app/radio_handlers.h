// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Click handlers of the library and order radio buttons: the lesson boxes are usable only while
// 单选框_自选课文词库 is chosen, the draw-count box only while 单选框_随机抽取 is.
#include "core/controls.h"

namespace velumin {

void 单选框_新标准日本语初级全部_被单击(Controls& 窗口控件);
void 单选框_新标准日本语初级上册_被单击(Controls& 窗口控件);
void 单选框_新标准日本语初级下册_被单击(Controls& 窗口控件);
void 单选框_易忘词库_被单击(Controls& 窗口控件);
void 单选框_自选课文词库_被单击(Controls& 窗口控件);
void 单选框_顺序背默_被单击(Controls& 窗口控件);
void 单选框_随机抽取_被单击(Controls& 窗口控件);

}  // namespace velumin
