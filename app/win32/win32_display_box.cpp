// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/win32/win32_display_box.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <vector>

#include "app/win32/win32_fonts.h"
#include "app/win32/win32_shaped_text.h"

namespace velumin {

namespace {

// The revealed entry keeps this far from its box's edges, as the Linux window's does.
constexpr int kEntryMargin = 2;

struct Piece {
  std::wstring text;
  bool japanese;
};
using Line = std::vector<Piece>;  // one paragraph: a label and a field

// Paragraphs at the line breaks; in the entry the fields after " 假名：" and " 日文：" are Japanese.
std::vector<Line> Paragraphs(const std::wstring& text, bool prompt, bool promptJapanese) {
  std::vector<Line> lines;
  std::size_t from = 0;
  while (true) {
    std::size_t end = text.find(L'\n', from);
    std::wstring line = text.substr(from, end == std::wstring::npos ? std::wstring::npos : end - from);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    Line pieces;
    if (prompt) {
      pieces.push_back({line, promptJapanese});
    } else {
      const std::wstring labels[] = {L" 假名：", L" 日文："};
      const auto* label = std::find_if(std::begin(labels), std::end(labels),
                                       [&](const std::wstring& l) { return line.rfind(l, 0) == 0; });
      if (label != std::end(labels)) {
        pieces.push_back({*label, false});
        pieces.push_back({line.substr(label->size()), true});
      } else {
        pieces.push_back({line, false});
      }
    }
    lines.push_back(pieces);
    if (end == std::wstring::npos) break;
    from = end + 1;
  }
  // the text's last line break ends a line; it does not open one
  if (lines.size() > 1 && lines.back().size() == 1 && lines.back()[0].text.empty()) lines.pop_back();
  return lines;
}

HFONT SizedFont(HFONT face, int pixels) {
  LOGFONTW font{};
  GetObjectW(face, sizeof font, &font);
  font.lfHeight = -pixels;
  font.lfWidth = 0;
  return CreateFontIndirectW(&font);
}

struct Placed {
  int x, baseline;
  std::wstring text;
  HFONT font;
};

// The text at one size: pieces placed from the layout's top, lines one pixel further apart than the
// characters are high, wrapping anywhere at wrapWidth (0: only at the line breaks).
struct Layout {
  std::vector<Placed> placed;
  int widest = 0;
};

class Typesetter {
 public:
  Typesetter(HDC dc, const std::vector<Line>& lines, HFONT japanese, HFONT chinese, bool centred, int width)
      : dc_(dc), lines_(lines), japanese_(japanese), chinese_(chinese), centred_(centred), width_(width) {}
  ~Typesetter() {
    for (auto& [pixels, fonts] : fonts_) {
      DeleteObject(fonts.first);
      DeleteObject(fonts.second);
    }
  }

  Layout layOut(int pixels, int wrapWidth) {
    auto& sized = fonts_[pixels];
    if (!sized.first) sized = {SizedFont(japanese_, pixels), SizedFont(chinese_, pixels)};
    Layout layout;
    const int pitch = pixels + 1;
    // ideographs stand on the baseline with about an eighth of the em below it
    const int baseline = pixels - pixels / 8;
    int row = 0;
    for (const Line& line : lines_) {
      std::vector<std::pair<std::vector<Placed>, int>> rows(1);
      for (const Piece& piece : line) {
        HFONT font = piece.japanese ? sized.first : sized.second;
        HGDIOBJ old = SelectObject(dc_, font);
        const std::wstring_view text = piece.text;
        const ShapedText shaped(dc_, text);  // once for every row the piece runs over
        std::size_t at = 0;
        while (at < text.size()) {
          int& used = rows.back().second;
          const int room = wrapWidth > 0 ? wrapWidth - used : 1 << 28;
          // a row holds at least one character, however narrow the box
          const std::size_t fit = shaped.fit(at, room, used == 0);
          if (fit == 0) {  // nothing more on this row: the next one
            rows.emplace_back();
            continue;
          }
          rows.back().first.push_back({used, 0, std::wstring(text.substr(at, fit)), font});
          used += shaped.width(at, at + fit);
          at += fit;
        }
        SelectObject(dc_, old);
      }
      for (auto& [pieces, used] : rows) {
        layout.widest = std::max(layout.widest, used);
        const int indent = centred_ ? (width_ - used) / 2 : 0;
        for (Placed& p : pieces) {
          p.x += indent;
          p.baseline = row * pitch + baseline;
          layout.placed.push_back(p);
        }
        ++row;
      }
    }
    return layout;
  }

 private:
  HDC dc_;
  const std::vector<Line>& lines_;
  HFONT japanese_, chinese_;
  bool centred_;
  int width_;
  std::map<int, std::pair<HFONT, HFONT>> fonts_;
};

void Draw(HDC dc, const Layout& layout, int dx, int dy) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  const UINT align = SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
  for (const Placed& p : layout.placed) {
    HGDIOBJ old = SelectObject(dc, p.font);
    ShapedText(dc, p.text).draw(dx + p.x, dy + p.baseline);
    SelectObject(dc, old);
  }
  SetTextAlign(dc, align);
}

// The rows the layout's ink covers, drawn black on white in a bitmap of its own.
InkLayout Measure(HDC reference, const Layout& layout, int width, int tallest, int pixels) {
  InkLayout ink;
  ink.widest = layout.widest;
  if (ink.widest > width || layout.placed.empty()) return ink;
  const int lines = layout.placed.back().baseline / (pixels + 1) + 1;
  if ((lines - 1) * pixels > tallest) {  // more lines than the box holds: no need to look
    ink.inkBottom = (lines - 1) * pixels;
    return ink;
  }
  const int pad = pixels;
  const int height = lines * (pixels + 1) + 2 * pad;
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width + 2 * pad, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(reference);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, width + 2 * pad, height};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  Draw(dc, layout, pad, pad);
  GdiFlush();
  const auto* pixel = static_cast<const DWORD*>(bits);
  int top = -1, bottom = -1;
  for (int y = 0; y < height; ++y) {
    const DWORD* row = pixel + static_cast<std::size_t>(y) * static_cast<std::size_t>(width + 2 * pad);
    if (std::any_of(row, row + width + 2 * pad, [](DWORD p) { return (p & 0xFFFFFF) != 0xFFFFFF; })) {
      if (top < 0) top = y;
      bottom = y + 1;
    }
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  if (top >= 0) {
    ink.inkTop = top - pad;
    ink.inkBottom = bottom - pad;
  }
  return ink;
}

}  // namespace

DisplayFit DrawDisplayText(HDC dc, const RECT& client, HBRUSH background, const std::wstring& text,
                           bool prompt, HFONT promptFont, const WindowFonts& fonts) {
  FillRect(dc, &client, background);
  const int margin = prompt ? 0 : kEntryMargin;
  const DisplayBox box{client.right - client.left - 2 * margin, client.bottom - client.top - 2 * margin,
                       prompt};
  const bool promptJapanese = promptFont == fonts.displayJapanese;
  const std::vector<Line> lines = Paragraphs(text, prompt, promptJapanese);
  Typesetter typesetter(dc, lines, prompt ? promptFont : fonts.displayJapanese,
                        prompt ? promptFont : fonts.displayChinese, prompt, WrapWidth(box));
  const DisplayFit fit = FitDisplayText(box, [&](int pixels, int wrapWidth) {
    return Measure(dc, typesetter.layOut(pixels, wrapWidth), WrapWidth(box), box.height - 2 * kInkClearance,
                   pixels);
  });
  Draw(dc, typesetter.layOut(fit.pixels, fit.wrapped ? WrapWidth(box) : 0),
       client.left + margin + kInkClearance, client.top + margin + fit.shift);
  return fit;
}

}  // namespace velumin
