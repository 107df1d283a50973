// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/click_bindings.h"

#include "app/radio_handlers.h"
#include "core/control_names.h"
#include "drill/drill_building.h"
#include "drill/forgotten_marking.h"
#include "drill/navigation.h"
#include "library/selection.h"

namespace velumin {

namespace {

using namespace velumin::控件;

// Each control's catalogue name is paired with the handler a click on it runs. The radio handlers
// take only the context's 控件 member, so each is wrapped in a lambda that passes it on; the button
// handlers already take the whole context and are bound as they are.
const ClickBinding kBindings[] = {
    {单选框_新标准日本语初级全部, [](处理环境& 环境) { 单选框_新标准日本语初级全部_被单击(环境.控件); }},
    {单选框_新标准日本语初级上册, [](处理环境& 环境) { 单选框_新标准日本语初级上册_被单击(环境.控件); }},
    {单选框_新标准日本语初级下册, [](处理环境& 环境) { 单选框_新标准日本语初级下册_被单击(环境.控件); }},
    {单选框_易忘词库, [](处理环境& 环境) { 单选框_易忘词库_被单击(环境.控件); }},
    {单选框_自选课文词库, [](处理环境& 环境) { 单选框_自选课文词库_被单击(环境.控件); }},
    {单选框_顺序背默, [](处理环境& 环境) { 单选框_顺序背默_被单击(环境.控件); }},
    {单选框_随机抽取, [](处理环境& 环境) { 单选框_随机抽取_被单击(环境.控件); }},
    {按钮_选词库, 选词库},
    {按钮_背默, 背默},
    {按钮_上一个, 上一个},
    {按钮_下一个, 下一个},
    {按钮_显示全部, 显示全部},
    {按钮_加入易忘词库, 加入易忘词库},
    {按钮_删除易忘词库, 删除易忘词库},
};

}  // namespace

// The span covers the static table, so it stays valid for the whole run and lists the bindings in
// the order written above.
std::span<const ClickBinding> ClickBindings() { return kBindings; }

}  // namespace velumin
