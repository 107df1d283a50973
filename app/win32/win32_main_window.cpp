// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/win32/win32_main_window.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "app/radio_handlers.h"
#include "app/win32/win32_lesson_box.h"
#include "app/win32/win32_text.h"
#include "core/control_catalogue.h"
#include "drill/drill_building.h"
#include "drill/forgotten_marking.h"
#include "drill/navigation.h"
#include "hotkeys/hotkey_dispatch.h"
#include "library/selection.h"

namespace velumin {

namespace {

const COLORREF kDisplayBackground = RGB(199, 237, 204);
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

std::span<const ControlEntry> Catalogue() { return ControlCatalogue(); }

int IndexOf(const char* name) {
  const auto catalogue = Catalogue();
  for (std::size_t i = 0; i < catalogue.size(); ++i)
    if (std::strcmp(catalogue[i].name, name) == 0) return static_cast<int>(i);
  return -1;
}

HMENU IdMenu(int id) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)); }

// Group boxes are the parents of their controls, but a button window passes nothing on: the
// notifications and colour requests of the controls inside go to the main window.
LRESULT CALLBACK GroupBoxProc(HWND group, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      return SendMessageW(GetParent(group), message, wparam, lparam);
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(group, &r);
      FillRect(reinterpret_cast<HDC>(wparam), &r, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(group, GroupBoxProc, 0);
      break;
  }
  return DefSubclassProc(group, message, wparam, lparam);
}

bool HasKana(const std::wstring& text) {
  for (wchar_t c : text)
    if ((c >= 0x3041 && c <= 0x309F) || (c >= 0x30A0 && c <= 0x30FF && c != 0x30FB) || (c >= 0x31F0 && c <= 0x31FF) ||
        (c >= 0xFF66 && c <= 0xFF9D))
      return true;
  return false;
}

// A display box draws its lines from the top, each as high as the face's full line. The CJK faces
// have tall lines, which would cut the one-line prompt off at the bottom and push the last line of
// the revealed entry out: the lines move up by half of what the face adds to the character height,
// so they sit in the box as the 27-pixel characters of a compact face would.
void FitLines(HWND box) {
  HDC dc = GetDC(box);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(box, dc);
  RECT r;
  GetClientRect(box, &r);
  r.top -= std::max(0L, (metrics.tmHeight - kDisplayFontPixels) / 2);
  SendMessageW(box, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
}

// The display boxes. A disabled edit box draws its text grey; the revealed entry is disabled only so that it takes
// neither focus nor selection, and reads black on its green as on Linux. Nothing else of the box
// shows while it is disabled (no caret, no selection), so drawing its text is all there is.
LRESULT CALLBACK DisplayBoxProc(HWND box, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
  if (message == WM_PAINT && !IsWindowEnabled(box)) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(box, &paint);
    RECT client, lines;
    GetClientRect(box, &client);
    SendMessageW(box, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&lines));
    auto brush = reinterpret_cast<HBRUSH>(
        SendMessageW(GetParent(box), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(box)));
    FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(box)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(box, text.data(), static_cast<int>(text.size()))));
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    const UINT align = (GetWindowLongW(box, GWL_STYLE) & ES_CENTER) ? DT_CENTER : DT_LEFT;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &lines,
              align | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
    EndPaint(box, &paint);
    return 0;
  }
  // Tab leaves the box for the next control, as in the Linux window; a multi-line box would keep it.
  if (message == WM_GETDLGCODE)
    return DefSubclassProc(box, message, wparam, lparam) & ~(DLGC_WANTTAB | DLGC_WANTALLKEYS);
  if (message == WM_NCDESTROY) RemoveWindowSubclass(box, DisplayBoxProc, 0);
  return DefSubclassProc(box, message, wparam, lparam);
}

void RegisterWindowClass(HINSTANCE instance, WNDPROC proc) {
  WNDCLASSEXW wc{};
  if (GetClassInfoExW(instance, Win32MainWindow::kClassName, &wc)) return;
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  // the image itself, 64 x 47, and the system's small size for the caption bar
  wc.hIcon = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(Win32MainWindow::kIconResource), IMAGE_ICON, 0, 0, 0));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(Win32MainWindow::kIconResource), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = Win32MainWindow::kClassName;
  RegisterClassExW(&wc);
}

}  // namespace

Win32MainWindow::Win32MainWindow(程序状态& state, DataSource& source, MessageBoxes& boxes)
    : environment_{state, controls_, source, boxes} {
  INITCOMMONCONTROLSEX common{sizeof common, ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&common);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterWindowClass(instance, WindowProc);

  std::wstring captions;
  for (const ControlEntry& e : Catalogue()) captions += WideFromUtf8(e.caption);
  fonts_ = ChooseWindowFonts(captions);
  displayBrush_ = CreateSolidBrush(kDisplayBackground);

  // Centred in the work area of the primary screen.
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const int x = area.left + (area.right - area.left - kOuterWidth) / 2;
  const int y = area.top + (area.bottom - area.top - kOuterHeight) / 2;
  window_ = CreateWindowExW(0, kClassName, L"Velumin", kWindowStyle, x, y, kOuterWidth, kOuterHeight, nullptr,
                            nullptr, instance, this);
  buildControls();
  bindHandlers();
}

Win32MainWindow::~Win32MainWindow() {
  if (IsWindow(window_)) DestroyWindow(window_);
  DeleteObject(displayBrush_);
}

HWND Win32MainWindow::control(const char* name) const { return controls_.find(Utf8ToText(name)); }

void Win32MainWindow::buildControls() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  const auto catalogue = Catalogue();
  std::map<std::string, HWND> groups;
  std::map<std::string, bool> firstInGroup;
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    const ControlEntry& e = catalogue[i];
    const Text name = Utf8ToText(e.name);
    const int id = kFirstControlId + static_cast<int>(i);
    if (e.kind == ControlKind::Component) {  // the data source has no window
      controls_.add(name, e.kind, nullptr);
      continue;
    }
    HWND parent = e.container ? groups.at(e.container) : window_;
    const std::string container = e.container ? e.container : "";
    DWORD style = WS_CHILD | WS_VISIBLE;
    if (!firstInGroup[container]) {
      style |= WS_GROUP;  // radio buttons are exclusive within their group box only
      firstInGroup[container] = true;
    }
    const std::wstring caption = WideFromUtf8(e.caption);
    const DWORD align = e.align == ControlAlign::Centre ? 1u : e.align == ControlAlign::Right ? 2u : 0u;
    HWND w = nullptr;
    HFONT font = fonts_.gui;
    auto create = [&](DWORD exStyle, const wchar_t* cls, DWORD extra) {
      return CreateWindowExW(exStyle, cls, caption.c_str(), style | extra, e.x, e.y, e.width, e.height, parent,
                             IdMenu(id), instance, nullptr);
    };
    switch (e.kind) {
      case ControlKind::Group:
        w = create(WS_EX_CONTROLPARENT, L"BUTTON", BS_GROUPBOX);
        SetWindowSubclass(w, GroupBoxProc, 0, 0);
        groups[e.name] = w;
        break;
      case ControlKind::Label:
        // SS_LEFT, SS_CENTER and SS_RIGHT are 0, 1 and 2; SS_CENTERIMAGE: one line, vertically centred
        w = create(0, L"STATIC", align | SS_CENTERIMAGE | SS_NOPREFIX);
        break;
      case ControlKind::Button:
        w = create(0, L"BUTTON", BS_PUSHBUTTON | BS_MULTILINE | BS_CENTER | BS_VCENTER | WS_TABSTOP);
        break;
      case ControlKind::Radio:
        w = create(0, L"BUTTON", BS_AUTORADIOBUTTON | BS_LEFT | BS_VCENTER | WS_TABSTOP);
        break;
      case ControlKind::Check:
        w = create(0, L"BUTTON", BS_AUTOCHECKBOX | BS_LEFT | BS_VCENTER | WS_TABSTOP);
        break;
      case ControlKind::Line:
        // ES_LEFT, ES_CENTER and ES_RIGHT are 0, 1 and 2 as well
        w = create(WS_EX_CLIENTEDGE, L"EDIT", align | ES_AUTOHSCROLL | WS_TABSTOP);
        font = fonts_.drawCount;
        break;
      case ControlKind::Lesson: {
        const LessonBoxWindows lesson = MakeLessonBox(parent, id, kFirstSpinId + static_cast<int>(i), e.x, e.y,
                                                      e.width, e.height, caption.c_str());
        w = lesson.box;
        controls_.add(name, e.kind, w);
        controls_.attachSpin(name, lesson.spin);
        break;
      }
      case ControlKind::Multi:
        // read-only, wrapping at the right edge, no scroll bars, no border
        w = create(0, L"EDIT", align | ES_MULTILINE | ES_READONLY | WS_TABSTOP);
        SendMessageW(w, EM_SETLIMITTEXT, 0, 0);
        SetWindowSubclass(w, DisplayBoxProc, 0, 0);
        font = fonts_.displayJapanese;
        break;
      case ControlKind::Component:
        break;
    }
    if (e.kind != ControlKind::Lesson) controls_.add(name, e.kind, w);
    if (e.kind == ControlKind::Line) SendMessageW(w, EM_SETLIMITTEXT, 0, 0);
    SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (e.kind == ControlKind::Multi) FitLines(w);
    if (e.checked) SendMessageW(w, BM_SETCHECK, BST_CHECKED, 0);
    if (e.disabled) controls_.setDisabled(name, 1);
  }
  for (const auto& [name, group] : groups) updateRadioTabStops(group);

  // Tab goes through the controls of the window before those of the group boxes, in catalogue
  // order: the dialog keys follow the z-order, so the group boxes go to the bottom, in order.
  for (const ControlEntry& e : catalogue)
    if (e.kind == ControlKind::Group)
      SetWindowPos(groups.at(e.name), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  controls_.onDisplayWritten([this](HWND box, const Text& value) { onDisplayWritten(box, value); });
}

void Win32MainWindow::updateRadioTabStops(HWND container) {
  for (HWND child = GetWindow(container, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if ((GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) != BS_AUTORADIOBUTTON) continue;
    wchar_t cls[16] = {};
    GetClassNameW(child, cls, 16);
    if (_wcsicmp(cls, L"BUTTON") != 0) continue;
    const bool checked = SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED;
    LONG style = GetWindowLongW(child, GWL_STYLE);
    style = checked ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
    SetWindowLongW(child, GWL_STYLE, style);
  }
}

void Win32MainWindow::bindHandlers() {
  auto onClick = [this](const char* name, std::function<void()> handler) {
    clicks_[kFirstControlId + IndexOf(name)] = std::move(handler);
  };
  onClick("单选框_新标准日本语初级全部", [this] { 单选框_新标准日本语初级全部_被单击(controls_); });
  onClick("单选框_新标准日本语初级上册", [this] { 单选框_新标准日本语初级上册_被单击(controls_); });
  onClick("单选框_新标准日本语初级下册", [this] { 单选框_新标准日本语初级下册_被单击(controls_); });
  onClick("单选框_易忘词库", [this] { 单选框_易忘词库_被单击(controls_); });
  onClick("单选框_自选课文词库", [this] { 单选框_自选课文词库_被单击(controls_); });
  onClick("单选框_顺序背默", [this] { 单选框_顺序背默_被单击(controls_); });
  onClick("单选框_随机抽取", [this] { 单选框_随机抽取_被单击(controls_); });
  onClick("按钮_选词库", [this] { 选词库(environment_); });
  onClick("按钮_背默", [this] { 背默(environment_); });
  onClick("按钮_上一个", [this] { 上一个(environment_); });
  onClick("按钮_下一个", [this] { 下一个(environment_); });
  onClick("按钮_显示全部", [this] { 显示全部(environment_); });
  onClick("按钮_加入易忘词库", [this] { 加入易忘词库(environment_); });
  onClick("按钮_删除易忘词库", [this] { 删除易忘词库(environment_); });

  // The feedback event of 标签4 carries the hotkey presses.
  const auto target = reinterpret_cast<NativeHandle>(control("标签4"));
  hotkeys_.setFeedback([this, target](NativeHandle to, std::int32_t identifier, std::int32_t second) {
    if (to == target) 热键分发(environment_, identifier, second);
  });
}

void Win32MainWindow::onDisplayWritten(HWND box, const Text& value) {
  // The prompt in the face of its language: kana make it Japanese, the caption 中文 Chinese, and
  // the written form (kanji) Japanese. The revealed entry is mostly Japanese.
  HFONT font = fonts_.displayJapanese;
  if (box == control("编辑框_显示")) {
    const std::wstring prompt = Wide(value);
    const std::wstring caption = Wide(controls_.text(Utf8ToText("标签_显示类型")));
    if (!HasKana(prompt) && caption == L"中文") font = fonts_.displayChinese;
  }
  if (reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)) != font) {
    SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    FitLines(box);
  }
}

void Win32MainWindow::activated() {
  if (active_) return;
  active_ = true;
  注册热键(environment_, hotkeys_, reinterpret_cast<NativeHandle>(window_),
           reinterpret_cast<NativeHandle>(control("标签4")));
}

void Win32MainWindow::deactivated() {
  if (!active_) return;
  active_ = false;
  释放热键(environment_, hotkeys_, reinterpret_cast<NativeHandle>(window_));
}

LRESULT CALLBACK Win32MainWindow::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Win32MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wparam, lparam);
  return self->handle(message, wparam, lparam);
}

LRESULT Win32MainWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (HIWORD(wparam) != BN_CLICKED || lparam == 0) return 0;
      HWND from = reinterpret_cast<HWND>(lparam);
      if ((GetWindowLongW(from, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) updateRadioTabStops(GetParent(from));
      if (auto it = clicks_.find(id); it != clicks_.end()) it->second();
      return 0;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      const int index = static_cast<int>(header->idFrom) - kFirstSpinId;
      if (header->code == UDN_DELTAPOS && index >= 0 && index < static_cast<int>(Catalogue().size()))
        return OnLessonSpin(GetDlgItem(GetParent(header->hwndFrom), kFirstControlId + index),
                            *reinterpret_cast<const NMUPDOWN*>(lparam));
      return 0;
    }
    case WM_CTLCOLORSTATIC: {
      HWND from = reinterpret_cast<HWND>(lparam);
      if (from == control("编辑框_显示") || from == control("编辑框_显示全部")) {
        HDC dc = reinterpret_cast<HDC>(wparam);
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, kDisplayBackground);
        return reinterpret_cast<LRESULT>(displayBrush_);
      }
      break;
    }
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(window_, focus)) savedFocus_ = focus;
        deactivated();
        return 0;
      }
      activated();
      if (!HIWORD(wparam)) {  // not minimised: the focus goes back where it was
        HWND focus = savedFocus_ && IsWindow(savedFocus_) && IsWindowEnabled(savedFocus_) ? savedFocus_
                                                                                         : control("按钮_选词库");
        SetFocus(focus);
      }
      return 0;
    case WM_HOTKEY:
      hotkeys_.OnHotkeyMessage(wparam, lparam);
      return 0;
    case WM_CLOSE:
      deactivated();  // the keys go back to the system even when the window closes while active
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

void Win32MainWindow::show(int how) {
  ShowWindow(window_, how);
  UpdateWindow(window_);
}

void Win32MainWindow::run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Esc closes the window whichever control has the focus, also an edit box that wants the key.
    if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE &&
        (message.hwnd == window_ || IsChild(window_, message.hwnd))) {
      SendMessageW(window_, WM_CLOSE, 0, 0);
      continue;
    }
    // Tab and Shift+Tab between the controls; Enter presses nothing (no default button).
    if (IsDialogMessageW(window_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace velumin
