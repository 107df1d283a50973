#include "app/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QTextEdit>
#include <vector>

#include "app/accessible_names.h"
#include "app/lesson_box_widget.h"
#include "app/qt_controls.h"
#include "app/radio_handlers.h"
#include "drill/drill_building.h"
#include "library/selection.h"

namespace velumin {

namespace {

enum class Kind { Group, Label, Button, Radio, Check, Line, Lesson, Multi };

struct Entry {
  const char* name;
  Kind kind;
  const char* container;  // nullptr: the window's client area
  int x, y, width, height;
  const char* caption;  // "\r\n" breaks a button caption; "&" marks its mnemonic
  bool disabled = false;
  bool checked = false;
};

// The catalogue in reading order, which is also the Tab order. 外部数据库1 has no widget.
const Entry kCatalogue[] = {
    {"分组框1", Kind::Group, nullptr, 7, 6, 176, 206, "词库选择"},
    {"分组框2", Kind::Group, nullptr, 199, 6, 432, 62, "默写类型"},
    {"分组框3", Kind::Group, nullptr, 199, 70, 432, 306, "背默"},
    {"分组框4", Kind::Group, nullptr, 7, 220, 176, 80, "顺序选择"},
    {"标签2", Kind::Label, nullptr, 15, 300, 89, 24, "已选词库总数："},
    {"标签_已选数量", Kind::Label, nullptr, 112, 300, 63, 24, ""},
    {"按钮_选词库", Kind::Button, nullptr, 8, 380, 80, 32, "选词库\r\n"},
    {"按钮_背默", Kind::Button, nullptr, 96, 380, 80, 32, "背默"},
    {"按钮_上一个", Kind::Button, nullptr, 199, 380, 80, 32, "上一个\r\n（&←）", true},
    {"按钮_加入易忘词库", Kind::Button, nullptr, 287, 380, 80, 32, "加入易忘词库\r\n（&↑）", true},
    {"按钮_显示全部", Kind::Button, nullptr, 375, 380, 80, 32, "显示全部\r\n（&空格）", true},
    {"按钮_删除易忘词库", Kind::Button, nullptr, 463, 380, 80, 32, "删除易忘词库\r\n（&↓）", true},
    {"按钮_下一个", Kind::Button, nullptr, 551, 380, 80, 32, "下一个\r\n（&→）", true},

    {"单选框_新标准日本语初级全部", Kind::Radio, "分组框1", 16, 24, 144, 24, "新标准日本语初级全部", false, true},
    {"单选框_新标准日本语初级上册", Kind::Radio, "分组框1", 16, 48, 144, 24, "新标准日本语初级上册"},
    {"单选框_新标准日本语初级下册", Kind::Radio, "分组框1", 16, 72, 144, 24, "新标准日本语初级下册"},
    {"单选框_自选课文词库", Kind::Radio, "分组框1", 16, 96, 128, 24, "自选课文词库"},
    {"编辑框_课文起", Kind::Lesson, "分组框1", 33, 120, 20, 20, "1", true},
    {"标签1", Kind::Label, "分组框1", 78, 117, 15, 24, "至", true},
    {"编辑框_课文止", Kind::Lesson, "分组框1", 99, 120, 20, 20, "2", true},
    {"单选框_易忘词库", Kind::Radio, "分组框1", 16, 144, 80, 24, "易忘词库"},
    {"选择框_单词", Kind::Check, "分组框1", 16, 168, 56, 24, "单词", false, true},
    {"选择框_短语", Kind::Check, "分组框1", 88, 168, 56, 24, "短语", false, true},

    {"单选框_显示日文", Kind::Radio, "分组框2", 16, 24, 129, 24, "显示日文（假名）"},
    {"单选框_显示假名", Kind::Radio, "分组框2", 148, 24, 96, 24, "显示假名"},
    {"单选框_显示中文", Kind::Radio, "分组框2", 240, 24, 73, 24, "显示中文"},
    {"单选框_混合", Kind::Radio, "分组框2", 332, 24, 48, 24, "混合", false, true},

    {"标签_显示类型", Kind::Label, "分组框3", 16, 22, 80, 24, "显示类型："},
    {"标签_易忘词", Kind::Label, "分组框3", 145, 22, 96, 24, ""},
    {"标签3", Kind::Label, "分组框3", 289, 22, 72, 24, "背默进度："},
    {"标签_背默进度", Kind::Label, "分组框3", 359, 22, 56, 24, ""},
    {"编辑框_显示", Kind::Multi, "分组框3", 16, 46, 400, 28, ""},
    {"标签4", Kind::Label, "分组框3", 16, 78, 80, 24, "显示全部："},
    {"编辑框_显示全部", Kind::Multi, "分组框3", 16, 102, 400, 192, "", true},

    {"单选框_顺序背默", Kind::Radio, "分组框4", 16, 24, 72, 24, "顺序背默", false, true},
    {"单选框_随机抽取", Kind::Radio, "分组框4", 16, 48, 72, 24, "随机抽取"},
    {"编辑框_随机背默抽取数", Kind::Line, "分组框4", 96, 48, 64, 20, "10", true},
};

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

// The display boxes: read-only, no frame, no scroll bars, their own colours and font. Lines keep a
// fixed height of one pixel over the font size, so that one line of CJK text fits the 28-pixel prompt.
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
  box->setProperty(kBoxLineHeight, font.pixelSize() + 1);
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

QPixmap MakeWindowIcon() {
  QPixmap icon(64, 47);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
  // a second card peeking out behind the first
  p.setPen(QPen(QColor(60, 90, 70), 1.5));
  p.setBrush(QColor(199, 237, 204));
  p.drawRoundedRect(QRectF(14.5, 1.5, 47, 36), 5, 5);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(2.5, 9.5, 47, 36), 5, 5);
  p.setPen(QColor(200, 40, 40));
  QFont kana(QStringLiteral("Noto Sans CJK JP"));
  kana.setPixelSize(28);
  kana.setBold(true);
  p.setFont(kana);
  p.drawText(QRectF(2.5, 9.5, 47, 36), Qt::AlignCenter, QStringLiteral("あ"));
  return icon;
}

MainWindow::MainWindow(程序状态& state, DataSource& source, MessageBoxes& boxes)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      controls_(std::make_unique<QtControls>(this)),
      environment_{state, *controls_, source, boxes} {
  setObjectName(QStringLiteral("Velumin"));
  setWindowTitle(QStringLiteral("Velumin"));
  setWindowIcon(QIcon(MakeWindowIcon()));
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
  std::vector<QWidget*> tabOrder;
  for (const Entry& e : kCatalogue) {
    QWidget* container = e.container ? findChild<QWidget*>(QString::fromUtf8(e.container)) : this;
    const QString name = QString::fromUtf8(e.name);
    QWidget* w = nullptr;
    switch (e.kind) {
      case Kind::Group: {
        w = new QGroupBox(Caption(e.caption), container);
        break;
      }
      case Kind::Label: {
        auto* label = new QLabel(Caption(e.caption), container);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        KeepLabelColour(label);
        w = label;
        break;
      }
      case Kind::Button: {
        auto* button = new QPushButton(Caption(e.caption), container);
        button->setAutoDefault(false);
        button->setDefault(false);
        w = button;
        break;
      }
      case Kind::Radio:
        w = new QRadioButton(Caption(e.caption), container);
        break;
      case Kind::Check:
        w = new QCheckBox(Caption(e.caption), container);
        break;
      case Kind::Line: {
        auto* line = new QLineEdit(Caption(e.caption), container);
        line->setAlignment(Qt::AlignCenter);
        w = line;
        break;
      }
      case Kind::Lesson: {
        auto* box = new LessonBox(name, container);
        box->setText(Caption(e.caption));
        box->setAlignment(Qt::AlignCenter);
        w = box;
        break;
      }
      case Kind::Multi: {
        // the prompt is centred and uses its whole height; the revealed entry keeps a small margin
        const bool prompt = name == QStringLiteral("编辑框_显示");
        w = MakeDisplayBox(container, prompt ? Qt::AlignHCenter : Qt::AlignLeft,
                           OwnFont(gui, kDisplayFontPixels), prompt ? 0 : 2);
        break;
      }
    }
    w->setObjectName(name);
    w->setGeometry(e.x, e.y, e.width, e.height);
    if (auto* button = qobject_cast<QAbstractButton*>(w); button && e.checked) button->setChecked(true);
    w->setEnabled(!e.disabled);
    if (w->focusPolicy() & Qt::TabFocus) tabOrder.push_back(w);
  }

  auto labelAlign = [this](const char* name, Qt::Alignment a) {
    findChild<QLabel*>(QString::fromUtf8(name))->setAlignment(a | Qt::AlignVCenter);
  };
  labelAlign("标签_易忘词", Qt::AlignHCenter);
  labelAlign("标签3", Qt::AlignRight);
  labelAlign("标签_背默进度", Qt::AlignRight);

  findChild<QLineEdit*>(QStringLiteral("编辑框_随机背默抽取数"))->setFont(OwnFont(gui, kDrawCountFontPixels));

  // Every tab stop, disabled ones included: they take their place again once enabled.
  for (std::size_t i = 1; i < tabOrder.size(); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);
  findChild<QWidget*>(QStringLiteral("按钮_选词库"))->setFocus(Qt::OtherFocusReason);
}

void MainWindow::bindHandlers() {
  auto onClick = [this](const char* name, auto handler) {
    auto* button = findChild<QAbstractButton*>(QString::fromUtf8(name));
    connect(button, &QAbstractButton::clicked, this, [this, handler] { handler(*this); });
  };
  onClick("单选框_新标准日本语初级全部", [](MainWindow& w) { 单选框_新标准日本语初级全部_被单击(w.controls()); });
  onClick("单选框_新标准日本语初级上册", [](MainWindow& w) { 单选框_新标准日本语初级上册_被单击(w.controls()); });
  onClick("单选框_新标准日本语初级下册", [](MainWindow& w) { 单选框_新标准日本语初级下册_被单击(w.controls()); });
  onClick("单选框_易忘词库", [](MainWindow& w) { 单选框_易忘词库_被单击(w.controls()); });
  onClick("单选框_自选课文词库", [](MainWindow& w) { 单选框_自选课文词库_被单击(w.controls()); });
  onClick("单选框_顺序背默", [](MainWindow& w) { 单选框_顺序背默_被单击(w.controls()); });
  onClick("单选框_随机抽取", [](MainWindow& w) { 单选框_随机抽取_被单击(w.controls()); });
  onClick("按钮_选词库", [](MainWindow& w) { 选词库(w.environment()); });
  onClick("按钮_背默", [](MainWindow& w) { 背默(w.environment()); });
}

void MainWindow::centre() {
  const QRect area = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
  move(area.x() + (area.width() - kOuterSize.width()) / 2, area.y() + (area.height() - kOuterSize.height()) / 2);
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
