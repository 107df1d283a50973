// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/control_catalogue.h"

namespace velumin {
namespace {

using K = ControlKind;
using A = ControlAlign;

// Labels are left-aligned unless noted; the edit boxes centre their text but for the revealed entry.
constexpr ControlEntry kCatalogue[] = {
    {"分组框1", K::Group, nullptr, 7, 6, 176, 206, "词库选择", false, false, A::Left},
    {"分组框2", K::Group, nullptr, 199, 6, 432, 62, "默写类型", false, false, A::Left},
    {"分组框3", K::Group, nullptr, 199, 70, 432, 306, "背默", false, false, A::Left},
    {"分组框4", K::Group, nullptr, 7, 220, 176, 80, "顺序选择", false, false, A::Left},
    {"标签2", K::Label, nullptr, 15, 300, 89, 24, "已选词库总数：", false, false, A::Left},
    {"标签_已选数量", K::Label, nullptr, 112, 300, 63, 24, "", false, false, A::Left},
    {"按钮_选词库", K::Button, nullptr, 8, 380, 80, 32, "选词库\r\n", false, false, A::Centre},
    {"按钮_背默", K::Button, nullptr, 96, 380, 80, 32, "背默", false, false, A::Centre},
    {"按钮_上一个", K::Button, nullptr, 199, 380, 80, 32, "上一个\r\n（&←）", true, false, A::Centre},
    {"按钮_加入易忘词库", K::Button, nullptr, 287, 380, 80, 32, "加入易忘词库\r\n（&↑）", true, false,
     A::Centre},
    {"按钮_显示全部", K::Button, nullptr, 375, 380, 80, 32, "显示全部\r\n（&空格）", true, false, A::Centre},
    {"按钮_删除易忘词库", K::Button, nullptr, 463, 380, 80, 32, "删除易忘词库\r\n（&↓）", true, false,
     A::Centre},
    {"按钮_下一个", K::Button, nullptr, 551, 380, 80, 32, "下一个\r\n（&→）", true, false, A::Centre},
    {"外部数据库1", K::Component, nullptr, 0, 0, 0, 0, "", false, false, A::Left},

    {"单选框_新标准日本语初级全部", K::Radio, "分组框1", 16, 24, 144, 24, "新标准日本语初级全部", false, true,
     A::Left},
    {"单选框_新标准日本语初级上册", K::Radio, "分组框1", 16, 48, 144, 24, "新标准日本语初级上册", false,
     false, A::Left},
    {"单选框_新标准日本语初级下册", K::Radio, "分组框1", 16, 72, 144, 24, "新标准日本语初级下册", false,
     false, A::Left},
    {"单选框_自选课文词库", K::Radio, "分组框1", 16, 96, 128, 24, "自选课文词库", false, false, A::Left},
    {"编辑框_课文起", K::Lesson, "分组框1", 33, 120, 20, 20, "1", true, false, A::Centre},
    {"标签1", K::Label, "分组框1", 78, 117, 15, 24, "至", true, false, A::Left},
    {"编辑框_课文止", K::Lesson, "分组框1", 99, 120, 20, 20, "2", true, false, A::Centre},
    {"单选框_易忘词库", K::Radio, "分组框1", 16, 144, 80, 24, "易忘词库", false, false, A::Left},
    {"选择框_单词", K::Check, "分组框1", 16, 168, 56, 24, "单词", false, true, A::Left},
    {"选择框_短语", K::Check, "分组框1", 88, 168, 56, 24, "短语", false, true, A::Left},

    {"单选框_显示日文", K::Radio, "分组框2", 16, 24, 129, 24, "显示日文（假名）", false, false, A::Left},
    {"单选框_显示假名", K::Radio, "分组框2", 148, 24, 96, 24, "显示假名", false, false, A::Left},
    {"单选框_显示中文", K::Radio, "分组框2", 240, 24, 73, 24, "显示中文", false, false, A::Left},
    {"单选框_混合", K::Radio, "分组框2", 332, 24, 48, 24, "混合", false, true, A::Left},

    {"标签_显示类型", K::Label, "分组框3", 16, 22, 80, 24, "显示类型：", false, false, A::Left},
    {"标签_易忘词", K::Label, "分组框3", 145, 22, 96, 24, "", false, false, A::Centre},
    {"标签3", K::Label, "分组框3", 289, 22, 72, 24, "背默进度：", false, false, A::Right},
    {"标签_背默进度", K::Label, "分组框3", 359, 22, 56, 24, "", false, false, A::Right},
    {"编辑框_显示", K::Multi, "分组框3", 16, 46, 400, 28, "", false, false, A::Centre},
    {"标签4", K::Label, "分组框3", 16, 78, 80, 24, "显示全部：", false, false, A::Left},
    {"编辑框_显示全部", K::Multi, "分组框3", 16, 102, 400, 192, "", true, false, A::Left},

    {"单选框_顺序背默", K::Radio, "分组框4", 16, 24, 72, 24, "顺序背默", false, true, A::Left},
    {"单选框_随机抽取", K::Radio, "分组框4", 16, 48, 72, 24, "随机抽取", false, false, A::Left},
    {"编辑框_随机背默抽取数", K::Line, "分组框4", 96, 48, 64, 20, "10", true, false, A::Centre},
};

}  // namespace

// The window numbers each control by its position in this array: entry k gets identifier 1000 + k,
// and a lesson box's arrows get 2000 + k. For example, 编辑框_课文起 is entry 18, so it is 1018 and its
// arrows are 2018. WM_NOTIFY turns an arrow's identifier back into its box's identifier by that
// same index. Reordering, inserting or removing entries therefore renumbers every control after
// that point. The zero-sized component entry also takes an index. The returned span views the
// static constexpr array, so it stays valid for the whole run. Its captions are also gathered to
// choose the window's GUI font.
std::span<const ControlEntry> ControlCatalogue() { return kCatalogue; }

}  // namespace velumin
