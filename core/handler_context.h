// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What every handler works on: the program state, the controls, the data source and the message
// boxes. The window passes its real ones; tests pass fakes.
#include "core/controls.h"
#include "core/data_source.h"
#include "core/message_box.h"
#include "core/program_state.h"

namespace velumin {

struct 处理环境 {
  程序状态& 状态;
  Controls& 控件;
  DataSource& 数据源;
  MessageBoxes& 消息框;
};

}  // namespace velumin
