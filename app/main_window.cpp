// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStyleFactory>
#include <QTextEdit>
#include <vector>

#include "app/accessible_names.h"
#include "app/click_bindings.h"
#include "app/keyboard_access.h"
#include "app/lesson_box_widget.h"
#include "app/qt_controls.h"
#include "app/qt_text.h"
#include "core/control_catalogue.h"
#include "hotkeys/hotkey_dispatch.h"
#include "hotkeys/platform_hotkeys.h"

namespace velumin {

namespace {

// The size of the system GUI font the layout was drawn for.
constexpr int kGuiFontPixels = 12;
constexpr int kDrawCountFontPixels = 16;
constexpr int kDisplayFontPixels = 27;
const QColor kDisplayBackground(199, 237, 204);

QString Caption(const char* catalogue) {
  QString s = QString::fromUtf8(catalogue);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

QFont OwnFont(const QFont& base, int pixels) {
  QFont font = base;
  font.setPixelSize(pixels);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  return font;
}

// A label reads the same enabled or disabled.
void KeepLabelColour(QLabel* label) {
  QPalette p = label->palette();
  p.setColor(QPalette::Disabled, QPalette::WindowText, p.color(QPalette::Active, QPalette::WindowText));
  label->setPalette(p);
}

// The display boxes: read-only, no frame, no scroll bars, their own colours and font. The text's size,
// wrapping and place are fitted to the box whenever it is written (display_box.cpp).
QTextEdit* MakeDisplayBox(QWidget* parent, Qt::Alignment alignment, const QFont& font, int margin) {
  auto* box = new QTextEdit(parent);
  box->setReadOnly(true);
  box->setAcceptRichText(false);
  box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  box->setFocusPolicy(Qt::StrongFocus);
  box->setTabChangesFocus(true);
  box->setFrameShape(QFrame::NoFrame);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->setLineWrapMode(QTextEdit::WidgetWidth);
  box->setFont(font);
  box->document()->setDocumentMargin(margin);
  box->setProperty(kBoxAlignment, int(alignment));
  box->setProperty(kBoxMargin, margin);
  QPalette p = box->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::Base, kDisplayBackground);
    p.setColor(group, QPalette::Window, kDisplayBackground);
    p.setColor(group, QPalette::Text, Qt::black);  // the revealed entry stays readable though disabled
  }
  box->setPalette(p);
  return box;
}

}  // namespace

QIcon WindowIcon() {
  // The desktop icon's own renderings, built in: drawing the kana at start-up loaded a bold CJK face
  // and took 5 ms of the launch. Only the small sizes: decoding the large ones took half that again.
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64})
    icon.addPixmap(QPixmap(QStringLiteral(":/velumin/icons/velumin-%1.png").arg(size), "PNG"));
  return icon;
}

MainWindow::MainWindow(程序状态& state, DataSource& source, MessageBoxes& boxes)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      controls_(std::make_unique<QtControls>(this)),
      environment_{state, *controls_, source, boxes},
      hotkeys_(MakePlatformHotkeyService()) {
  setObjectName(QStringLiteral("Velumin"));
  setWindowTitle(QStringLiteral("Velumin"));
  setWindowIcon(WindowIcon());
  QFont gui = QApplication::font();
  gui.setPixelSize(kGuiFontPixels);
  setFont(gui);
  setFixedSize(kOuterSize);  // until the platform tells the frame
  buildControls();
  NameControlsForAccessibility(this);
  bindHandlers();

  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, &QWidget::close);
  centre();
}

MainWindow::~MainWindow() = default;

Controls& MainWindow::controls() { return *controls_; }

void MainWindow::buildControls() {
  const QFont gui = font();
  auto* returnClicks = new ReturnClicks(this);
  auto* focusRing = new FocusRingStyle(QStyleFactory::create(QApplication::style()->name()));
  focusRing->setParent(this);
  std::vector<QWidget*> tabOrder;
  for (const ControlEntry& e : ControlCatalogue()) {
    if (e.kind == ControlKind::Component) continue;  // the data source has no widget
    QWidget* container = e.container ? findChild<QWidget*>(QString::fromUtf8(e.container)) : this;
    const QString name = QString::fromUtf8(e.name);
    const Qt::Alignment align = e.align == ControlAlign::Centre  ? Qt::AlignHCenter
                                : e.align == ControlAlign::Right ? Qt::AlignRight
                                                                 : Qt::AlignLeft;
    QWidget* w = nullptr;
    switch (e.kind) {
      case ControlKind::Group: {
        w = new QGroupBox(Caption(e.caption), container);
        break;
      }
      case ControlKind::Label: {
        auto* label = new QLabel(Caption(e.caption), container);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
        label->setAlignment(align | Qt::AlignVCenter);
        KeepLabelColour(label);
        w = label;
        break;
      }
      case ControlKind::Button: {
        auto* button = new QPushButton(Caption(e.caption), container);
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setStyle(focusRing);
        w = button;
        break;
      }
      case ControlKind::Radio:
        w = new TabStopRadioButton(Caption(e.caption), container);
        break;
      case ControlKind::Check:
        w = new QCheckBox(Caption(e.caption), container);
        break;
      case ControlKind::Line: {
        auto* line = new QLineEdit(Caption(e.caption), container);
        line->setAlignment(align | Qt::AlignVCenter);
        w = line;
        break;
      }
      case ControlKind::Lesson: {
        auto* box = new LessonBox(name, container);
        box->setText(Caption(e.caption));
        box->setAlignment(align | Qt::AlignVCenter);
        w = box;
        break;
      }
      case ControlKind::Multi: {
        // the prompt uses its whole height; the revealed entry keeps a small margin
        const bool prompt = name == QStringLiteral("编辑框_显示");
        w = MakeDisplayBox(container, align, OwnFont(gui, kDisplayFontPixels), prompt ? 0 : 2);
        break;
      }
      case ControlKind::Component:
        break;
    }
    w->setObjectName(name);
    w->setGeometry(e.x, e.y, e.width, e.height);
    if (auto* button = qobject_cast<QAbstractButton*>(w); button && e.checked) button->setChecked(true);
    w->setEnabled(!e.disabled);
    if (qobject_cast<QAbstractButton*>(w)) w->installEventFilter(returnClicks);
    if (w->focusPolicy() & Qt::TabFocus) tabOrder.push_back(w);
  }

  findChild<QLineEdit*>(QStringLiteral("编辑框_随机背默抽取数"))->setFont(OwnFont(gui, kDrawCountFontPixels));

  // Every tab stop, disabled ones included: they take their place again once enabled.
  for (std::size_t i = 1; i < tabOrder.size(); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);
  findChild<QWidget*>(QStringLiteral("按钮_选词库"))->setFocus(Qt::OtherFocusReason);
}

void MainWindow::bindHandlers() {
  for (const ClickBinding& binding : ClickBindings()) {
    auto* button = findChild<QAbstractButton*>(ToQString(binding.control));
    connect(button, &QAbstractButton::clicked, this,
            [this, handler = binding.handler] { handler(environment_); });
  }

  // The feedback event of 标签4 carries the hotkey presses. 标签4 (the "显示全部：" label) is the
  // hotkeys' target on purpose, in both windows: the keys are registered for it and come back
  // addressed to it, which is what 热键分发 and the key tests check. Keep it there.
  hotkeys_->setFeedback([this](NativeHandle target, std::int32_t identifier, std::int32_t second) {
    if (target == hotkeyTarget()) 热键分发(environment_, identifier, second);
  });
}

NativeHandle MainWindow::windowHandle() const { return reinterpret_cast<NativeHandle>(this); }

NativeHandle MainWindow::hotkeyTarget() const {
  return reinterpret_cast<NativeHandle>(findChild<QLabel*>(QStringLiteral("标签4")));
}

bool MainWindow::event(QEvent* event) {
  // The keys are held exactly while this window is the active one.
  if (event->type() == QEvent::WindowActivate)
    注册热键(environment_, *hotkeys_, windowHandle(), hotkeyTarget());
  else if (event->type() == QEvent::WindowDeactivate)
    释放热键(environment_, *hotkeys_, windowHandle());
  return QWidget::event(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  释放热键(environment_, *hotkeys_, windowHandle());
  QWidget::closeEvent(event);
}

void MainWindow::centre() {
  const QRect area = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
  move(area.x() + (area.width() - kOuterSize.width()) / 2,
       area.y() + (area.height() - kOuterSize.height()) / 2);
}

void MainWindow::fitOuterSize() {
  const QSize frame = frameGeometry().size() - geometry().size();
  const QSize client = kOuterSize - frame;
  if (client == size()) return;
  setFixedSize(client);
  centre();
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  fitOuterSize();
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // a reparenting window manager reports its frame only after the window is mapped
  if (isVisible()) fitOuterSize();
}

}  // namespace velumin
