#include "testing/fake_controls.h"

#include <stdexcept>

#include "core/control_names.h"

namespace velumin::testing {

using namespace velumin::控件;

FakeControls::FakeControls() {
  auto add = [this](const char* name, Text text, int disabled = 0, int checked = 0, Text group = {}) {
    controls_[name] = State{std::move(text), disabled, checked, std::move(group)};
  };
  add(分组框1, "词库选择");
  add(分组框2, "默写类型");
  add(分组框3, "背默");
  add(分组框4, "顺序选择");
  add(标签2, "已选词库总数：");
  add(标签_已选数量, "");
  add(按钮_选词库, "选词库\r\n");
  add(按钮_背默, "背默");
  add(按钮_上一个, "上一个\r\n（&←）", 1);
  add(按钮_加入易忘词库, "加入易忘词库\r\n（&↑）", 1);
  add(按钮_显示全部, "显示全部\r\n（&空格）", 1);
  add(按钮_删除易忘词库, "删除易忘词库\r\n（&↓）", 1);
  add(按钮_下一个, "下一个\r\n（&→）", 1);
  add(外部数据库1, "");
  add(单选框_新标准日本语初级全部, "新标准日本语初级全部", 0, 1, 分组框1);
  add(单选框_新标准日本语初级上册, "新标准日本语初级上册", 0, 0, 分组框1);
  add(单选框_新标准日本语初级下册, "新标准日本语初级下册", 0, 0, 分组框1);
  add(单选框_自选课文词库, "自选课文词库", 0, 0, 分组框1);
  add(编辑框_课文起, "1", 1);
  add(标签1, "至", 1);
  add(编辑框_课文止, "2", 1);
  add(单选框_易忘词库, "易忘词库", 0, 0, 分组框1);
  add(选择框_单词, "单词", 0, 1);
  add(选择框_短语, "短语", 0, 1);
  add(单选框_显示日文, "显示日文（假名）", 0, 0, 分组框2);
  add(单选框_显示假名, "显示假名", 0, 0, 分组框2);
  add(单选框_显示中文, "显示中文", 0, 0, 分组框2);
  add(单选框_混合, "混合", 0, 1, 分组框2);
  add(标签_显示类型, "显示类型：");
  add(标签_易忘词, "");
  add(标签3, "背默进度：");
  add(标签_背默进度, "");
  add(编辑框_显示, "");
  add(标签4, "显示全部：");
  add(编辑框_显示全部, "", 1);
  add(单选框_顺序背默, "顺序背默", 0, 1, 分组框4);
  add(单选框_随机抽取, "随机抽取", 0, 0, 分组框4);
  add(编辑框_随机背默抽取数, "10", 1);
}

FakeControls::State& FakeControls::at(const Text& name) {
  auto it = controls_.find(name);
  if (it == controls_.end()) throw std::out_of_range("no control named " + name);
  return it->second;
}

const FakeControls::State& FakeControls::at(const Text& name) const {
  auto it = controls_.find(name);
  if (it == controls_.end()) throw std::out_of_range("no control named " + name);
  return it->second;
}

Text FakeControls::text(const Text& name) const { return at(name).text; }

void FakeControls::setText(const Text& name, const Text& value) {
  at(name).text = value;
  writes.push_back("text " + name + "=" + value);
}

int FakeControls::disabled(const Text& name) const { return at(name).disabled; }

void FakeControls::setDisabled(const Text& name, int value) {
  at(name).disabled = value;
  writes.push_back("disabled " + name + "=" + (value ? "1" : "0"));
}

int FakeControls::checked(const Text& name) const { return at(name).checked; }

void FakeControls::select(const Text& radio) {
  State& chosen = at(radio);
  if (chosen.group.empty()) throw std::invalid_argument(radio + " is not a radio button");
  for (auto& [name, state] : controls_)
    if (state.group == chosen.group) state.checked = 0;
  chosen.checked = 1;
}

void FakeControls::setChecked(const Text& name, int value) { at(name).checked = value; }

}  // namespace velumin::testing
