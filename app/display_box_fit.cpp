// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/display_box_fit.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/qt_controls.h"

namespace velumin {

namespace {

// Sets every character, and the character format of empty paragraphs, to `pixels`, so that a blank
// line is as tall as a written one. It also gives each paragraph the line pitch for that size and
// either wraps at word boundaries (or anywhere) or does not wrap at all. One edit block holds all
// of it.
void SetSize(QTextDocument& document, int pixels, bool wrapped) {
  QTextCursor cursor(&document);
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  QTextCharFormat size;
  size.setProperty(QTextFormat::FontPixelSize, pixels);
  cursor.mergeCharFormat(size);
  cursor.mergeBlockCharFormat(size);
  cursor.mergeBlockFormat(LinePitch(document.defaultFont(), pixels));
  cursor.endEditBlock();
  QTextOption option = document.defaultTextOption();
  option.setWrapMode(wrapped ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  document.setDefaultTextOption(option);
}

// Property of a display box: the rows its view is scrolled down by.
constexpr char kBoxScroll[] = "boxScroll";

// Sets the root frame's margins, which place the text inside the document; the bottom margin is 0
// unless it is given.
void SetMargins(QTextDocument& document, int top, int side, int bottom = 0) {
  QTextFrameFormat frame = document.rootFrame()->frameFormat();
  frame.setTopMargin(top);
  frame.setBottomMargin(bottom);
  frame.setLeftMargin(side);
  frame.setRightMargin(side);
  document.rootFrame()->setFrameFormat(frame);
}

int Widest(const QTextDocument& document) {
  qreal widest = 0;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const QTextLayout* layout = block.layout();
    for (int i = 0; layout && i < layout->lineCount(); ++i)
      widest = std::max(widest, layout->lineAt(i).naturalTextWidth());
  }
  return static_cast<int>(std::ceil(widest));
}

}  // namespace

InkLayout MeasureInk(const QTextDocument& source, int pixels, int width, int wrapWidth, qreal ratio,
                     QPaintDevice* device, int tallest) {
  // Measuring works on a clone, so the caller's document keeps its sizes and margins.
  std::unique_ptr<QTextDocument> document(source.clone());
  document->documentLayout()->setPaintDevice(device);
  // Both cases give the same margin, since WrapWidth is the width less kInkClearance each side: a
  // width of 300 gives 1 either way.
  const int side = (width - (wrapWidth > 0 ? wrapWidth : width - 2 * kInkClearance)) / 2;
  SetMargins(*document, 0, side);
  SetSize(*document, pixels, wrapWidth > 0);
  document->setTextWidth(width);

  InkLayout ink;
  // One character height of room above and below the layout, so ink drawn past the layout's top or
  // bottom still lands in the image.
  const int pad = pixels;
  const int height = static_cast<int>(std::ceil(document->size().height())) + 2 * pad;  // lays it out
  ink.widest = Widest(*document);
  // Drawing is the slow part: a layout too wide, or with more lines of text than the box holds, is
  // told without it. Blank lines before and after the text carry no ink.
  if (ink.widest > width - 2 * kInkClearance) return ink;
  // Blank paragraphs before the first text and after the last are never counted; blanks between
  // texts are added when the next text arrives. For "", "a", "", "", "b", "" this counts 4 lines.
  int lines = 0, blank = 0;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    if (block.text().isEmpty()) {
      blank += lines > 0;
      continue;
    }
    lines += blank + (block.layout() ? block.layout()->lineCount() : 1);
    blank = 0;
  }
  // Too tall without drawing: the first row of the last line already lies below `tallest`.
  // Returning that row as inkBottom, with inkTop 0, makes Fits reject the size. Four lines at 27
  // give 81, which exceeds a tallest of 58.
  if ((lines - 1) * pixels > tallest) {
    ink.inkBottom = (lines - 1) * pixels;
    return ink;
  }
  // Drawn in device pixels: at ratio 1.5, a 300 by 100 layout becomes a 450 by 150 image.
  QImage image(QSize(width, height) * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.translate(0, pad);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    document->documentLayout()->draw(&painter, context);
  }
  int top = -1, bottom = -1;
  // Black text on a transparent image, so a row holds ink exactly when one of its pixels has
  // alpha. Here top is the first such row and bottom the row after the last.
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    if (std::any_of(row, row + image.width(), [](QRgb p) { return qAlpha(p) != 0; })) {
      if (top < 0) top = y;
      bottom = y + 1;
    }
  }
  // No ink anywhere, as for an empty text: inkTop and inkBottom both stay 0.
  if (top < 0) return ink;
  // The image rows are scaled back to the box's pixels, rounded outward, and the pad is removed.
  // At ratio 2 with pad 27, image row 60 gives 30 - 27 = 3.
  ink.inkTop = static_cast<int>(std::floor(top / ratio)) - pad;
  ink.inkBottom = static_cast<int>(std::ceil(bottom / ratio)) - pad;
  return ink;
}

// The box is the viewport less its margin on each side. It counts as centred when its alignment
// includes AlignHCenter. The tallest passed to MeasureInk is the same height limit Fits applies.
DisplayFit FitBoxText(const QTextEdit* box, const QTextDocument& text) {
  const int margin = box->property(kBoxMargin).toInt();
  const QSize area = box->contentsRect().size();  // the viewport, also before the box is first shown
  const DisplayBox shape{area.width() - 2 * margin, area.height() - 2 * margin,
                         (box->property(kBoxAlignment).toInt() & Qt::AlignHCenter) != 0};
  const qreal ratio = box->devicePixelRatioF();
  return FitDisplayText(shape, [&](int pixels, int wrapWidth) {
    return MeasureInk(text, pixels, shape.width, wrapWidth, ratio,
                      box->document()->documentLayout()->paintDevice(), shape.height - 2 * kInkClearance);
  });
}

void LayOutBox(QTextEdit* box, const DisplayFit& fit) {
  const int margin = box->property(kBoxMargin).toInt();
  QTextDocument* document = box->document();
  document->setDocumentMargin(0);
  // A negative top cannot be a margin; it becomes a scroll instead. With margin 4 and shift -10,
  // top is -6, so the top margin is 0 and the view scrolls down by 6 rows.
  const int top = margin + fit.shift;
  // below the text, room for the view to scroll by what the top cannot take
  SetMargins(*document, std::max(top, 0), margin + kInkClearance, box->contentsRect().height());
  box->setProperty(kBoxScroll, std::max(-top, 0));
  box->setLineWrapMode(QTextEdit::FixedPixelWidth);
  box->setLineWrapColumnOrWidth(box->contentsRect().width());
  box->setWordWrapMode(fit.wrapped ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
}

// Must follow the writing of the text, because the scroll range comes from the document's height,
// including the tall bottom margin LayOutBox set.
void ShowFittedText(QTextEdit* box) {
  box->verticalScrollBar()->setValue(box->property(kBoxScroll).toInt());
  box->horizontalScrollBar()->setValue(0);
}

QTextBlockFormat LinePitch(const QFont& font, int pixels) {
  QFont sized = font;
  sized.setPixelSize(pixels);
  const QFontMetricsF metrics(sized);
  QTextBlockFormat format;
  format.setLineHeight(pixels + 1 - std::ceil(metrics.ascent() + metrics.descent()),
                       QTextBlockFormat::LineDistanceHeight);
  return format;
}

}  // namespace velumin
