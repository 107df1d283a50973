// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/win32/win32_fonts.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace velumin {

namespace {

constexpr int kDrawCountPixels = 16;
// Chinese below this height is hard to read; the layout was drawn for 12 pixels.
constexpr int kCjkGuiPixels = 12;

const wchar_t kJapaneseSample[] = L"あいうえおアイウエオ日本語漢字読";
const wchar_t kChineseSample[] = L"中文词性显示全部读";

// Asked for first, in this order, where installed; any other face of the script follows. The first
// ones are Windows' own, the later ones what a Linux machine running Wine tends to have.
const wchar_t* const kJapaneseFaces[] = {L"Yu Gothic",   L"Meiryo",    L"MS Gothic",  L"Noto Sans CJK JP",
                                         L"IPAexGothic", L"IPAGothic", L"TakaoGothic"};
const wchar_t* const kChineseFaces[] = {L"Microsoft YaHei",     L"SimSun",
                                        L"Noto Sans CJK SC",    L"WenQuanYi Zen Hei",
                                        L"WenQuanYi Micro Hei", L"AR PL UMing CN"};

int CALLBACK CollectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM out) {
  // "@" names the vertical variant of a face; bitmap faces do not scale to the display boxes
  if (!(type & RASTER_FONTTYPE) && font->lfFaceName[0] != L'@')
    reinterpret_cast<std::vector<std::wstring>*>(out)->push_back(font->lfFaceName);
  return 1;
}

std::vector<std::wstring> InstalledFaces(BYTE charset) {
  LOGFONTW query{};
  query.lfCharSet = charset;
  std::vector<std::wstring> faces;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExW(dc, &query, CollectFace, reinterpret_cast<LPARAM>(&faces), 0);
  ReleaseDC(nullptr, dc);
  return faces;
}

HFONT MakeFont(const std::wstring& face, int height, BYTE charset) {
  LOGFONTW font{};
  font.lfHeight = height;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = charset;
  face.copy(font.lfFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectW(&font);
}

bool SameFace(const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }

// The first face, preferred ones first, that the system gives when asked for it by name and that
// has every character of the sample; empty when none does.
template <std::size_t N>
std::wstring FaceFor(BYTE charset, const wchar_t* const (&preferred)[N], const std::wstring& sample) {
  const std::vector<std::wstring> installed = InstalledFaces(charset);
  std::vector<std::wstring> order(std::begin(preferred), std::end(preferred));
  order.insert(order.end(), installed.begin(), installed.end());
  for (const std::wstring& face : order) {
    if (std::none_of(installed.begin(), installed.end(),
                     [&](const std::wstring& f) { return SameFace(f, face); }))
      continue;
    HFONT font = MakeFont(face, -kDisplayFontPixels, charset);
    const bool usable = font && SameFace(FaceOf(font), face) && FontCovers(font, sample);
    DeleteObject(font);
    if (usable) return face;
  }
  return std::wstring();
}

TEXTMETRICW Metrics(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  DeleteDC(dc);
  return metrics;
}

// The draw-count box is 20 pixels high with a sunken edge, and a single-line edit box draws from its
// top: the system's face fits where its ascent does, as the old bitmap faces did; a tall CJK face
// would cut the digits off. Then a Latin face that fits, else the GUI font's face regardless.
HFONT MakeDrawCountFont(const std::wstring& systemFace, const std::wstring& guiFace, BYTE guiCharset) {
  constexpr int kInside = 16;
  const std::wstring candidates[] = {systemFace, L"Tahoma", L"Arial", L"Liberation Sans", L"DejaVu Sans"};
  for (const std::wstring& face : candidates) {
    HFONT font = MakeFont(face, -kDrawCountPixels, DEFAULT_CHARSET);
    // the system's face is taken as whatever it resolves to; the others only as themselves
    if (font && (&face == &candidates[0] || SameFace(FaceOf(font), face)) &&
        Metrics(font).tmAscent <= kInside)
      return font;
    DeleteObject(font);
  }
  return MakeFont(guiFace, -kDrawCountPixels, guiCharset);
}

int Pixels(const LOGFONTW& font) { return font.lfHeight == 0 ? kCjkGuiPixels : std::abs(font.lfHeight); }

}  // namespace

std::wstring FaceOf(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  SelectObject(dc, old);
  DeleteDC(dc);
  return face;
}

bool FontCovers(HFONT font, const std::wstring& text) {
  std::wstring visible;
  for (wchar_t c : text)
    if (c >= 0x20) visible += c;
  if (visible.empty()) return true;
  std::vector<WORD> glyphs(visible.size());
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  const DWORD n = GetGlyphIndicesW(dc, visible.c_str(), static_cast<int>(visible.size()), glyphs.data(),
                                   GGI_MARK_NONEXISTING_GLYPHS);
  SelectObject(dc, old);
  DeleteDC(dc);
  return n == visible.size() &&
         std::none_of(glyphs.begin(), glyphs.end(), [](WORD g) { return g == 0xFFFF; });
}

WindowFonts ChooseWindowFonts(const std::wstring& captions) {
  WindowFonts fonts;
  LOGFONTW gui{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui);
  HFONT system = CreateFontIndirectW(&gui);
  if (FontCovers(system, captions)) {
    fonts.gui = system;
  } else {
    // The default GUI font of a Western system draws Chinese as empty boxes.
    const std::wstring face = FaceFor(GB2312_CHARSET, kChineseFaces, captions);
    if (face.empty()) {
      fonts.gui = system;
    } else {
      DeleteObject(system);
      fonts.gui = MakeFont(face, -std::max(kCjkGuiPixels, Pixels(gui)), GB2312_CHARSET);
    }
  }
  LOGFONTW chosen{};
  GetObjectW(fonts.gui, sizeof chosen, &chosen);
  const std::wstring guiFace = chosen.lfFaceName;
  fonts.drawCount = MakeDrawCountFont(gui.lfFaceName, guiFace, chosen.lfCharSet);

  const std::wstring japanese = FaceFor(SHIFTJIS_CHARSET, kJapaneseFaces, kJapaneseSample);
  const std::wstring chinese = FaceFor(GB2312_CHARSET, kChineseFaces, kChineseSample);
  fonts.displayJapanese = japanese.empty() ? MakeFont(guiFace, -kDisplayFontPixels, chosen.lfCharSet)
                                           : MakeFont(japanese, -kDisplayFontPixels, SHIFTJIS_CHARSET);
  fonts.displayChinese = chinese.empty() ? MakeFont(guiFace, -kDisplayFontPixels, chosen.lfCharSet)
                                         : MakeFont(chinese, -kDisplayFontPixels, GB2312_CHARSET);
  return fonts;
}

WindowFonts::WindowFonts(WindowFonts&& other) noexcept { *this = std::move(other); }

WindowFonts& WindowFonts::operator=(WindowFonts&& other) noexcept {
  std::swap(gui, other.gui);
  std::swap(drawCount, other.drawCount);
  std::swap(displayJapanese, other.displayJapanese);
  std::swap(displayChinese, other.displayChinese);
  return *this;
}

WindowFonts::~WindowFonts() {
  for (HFONT f : {gui, drawCount, displayJapanese, displayChinese})
    if (f) DeleteObject(f);
}

}  // namespace velumin
