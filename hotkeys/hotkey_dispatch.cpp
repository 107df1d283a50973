// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "hotkeys/hotkey_dispatch.h"

#include "core/control_names.h"
#include "drill/forgotten_marking.h"
#include "drill/navigation.h"

namespace velumin {
namespace {

struct 热键 {
  int 键码;
  void (*处理)(处理环境&);
};

// Slot order: Left, Right, Up, Down, Space.
constexpr 热键 热键表[5] = {
    {kVkLeft, 上一个},       {kVkRight, 下一个},   {kVkUp, 加入易忘词库},
    {kVkDown, 删除易忘词库}, {kVkSpace, 显示全部},
};

}  // namespace

void 注册热键(处理环境& 环境, HotkeyService& 服务, NativeHandle 窗口, NativeHandle 目标) {
  for (std::int32_t 标识 : 环境.状态.热键标识)
    if (服务.Holds(标识)) {
      释放热键(环境, 服务, 窗口);
      break;
    }
  for (size_t k = 0; k < 5; ++k) 环境.状态.热键标识[k] = 服务.Register(窗口, 目标, 0, 热键表[k].键码);
}

void 释放热键(处理环境& 环境, HotkeyService& 服务, NativeHandle 窗口) {
  for (std::int32_t 标识 : 环境.状态.热键标识) 服务.Unregister(窗口, 标识);
}

void 热键分发(处理环境& 环境, std::int32_t 标识, std::int32_t) {
  // A key that reaches us while a message box is open (pressed before the window lost the keys, or
  // a held key's repeats) would act behind the box: the box answers first, then the drill goes on.
  if (环境.消息框.showing()) return;
  if (环境.控件.disabled(控件::按钮_上一个) != 0) return;  // no drill yet
  for (size_t k = 0; k < 5; ++k)
    if (标识 == 环境.状态.热键标识[k]) {
      热键表[k].处理(环境);
      return;
    }
}

}  // namespace velumin
