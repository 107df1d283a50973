// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Text beyond the Basic Multilingual Plane in the display boxes: 𠮷 (two UTF-16 units) measured,
// wrapped and drawn as the one character it is, in the Japanese face the window chooses.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/win32/win32_display_box.h"
#include "app/win32/win32_fonts.h"
#include "app/win32/win32_shaped_text.h"

namespace velumin {
namespace {

const std::wstring kYoshi = L"\U00020BB7";    // 𠮷
const std::wstring kMissing = L"\U0010FFFD";  // a private-use character no face has

class ShapedTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fonts_ = ChooseWindowFonts(L"默写类型");
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, fonts_.displayJapanese);
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }

  // The prompt box's pixels with `text` drawn in it, black on white.
  std::vector<DWORD> Drawn(const std::wstring& text) {
    const int width = 400, height = 60;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    DrawDisplayText(dc, RECT{0, 0, width, height}, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), text,
                    true, fonts_.displayJapanese, fonts_);
    GdiFlush();
    const auto* pixels = static_cast<const DWORD*>(bits);
    std::vector<DWORD> copy(pixels, pixels + width * height);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return copy;
  }

  WindowFonts fonts_;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(ShapedTextTest, CharacterBeyondTheBasicPlaneIsOneCharacterWide) {
  const int yoshi = ShapedText(dc_, kYoshi).width();
  const int kichi = ShapedText(dc_, L"吉").width();
  EXPECT_GT(kichi, 0);
  EXPECT_EQ(yoshi, kichi) << "𠮷 measured as two halves, not as the ideograph it is";
  EXPECT_EQ(ShapedText(dc_, kYoshi + L"野家").width(), ShapedText(dc_, L"吉野家").width());
}

TEST_F(ShapedTextTest, WrapsBetweenCharactersNeverInsideOne) {
  const std::wstring text = kYoshi + L"野" + kYoshi;  // units: 0-1 𠮷, 2 野, 3-4 𠮷
  const int em = ShapedText(dc_, L"吉").width();
  struct Case {
    int room;
    bool atLeastOne;
    std::size_t units;
  } const cases[] = {
      {0, false, 0},          {em - 1, false, 0}, {em - 1, true, 2},     {em, false, 2},
      {2 * em - 1, false, 2}, {2 * em, false, 3}, {3 * em - 1, true, 3}, {3 * em, false, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShapedText(dc_, text).fit(0, c.room, c.atLeastOne), c.units)
        << "room " << c.room << (c.atLeastOne ? ", at least one" : "");
  // the rest of the run from a row's first character: 野 then 𠮷
  const ShapedText shaped(dc_, text);
  EXPECT_EQ(shaped.fit(2, em - 1, true), 1u);
  EXPECT_EQ(shaped.fit(2, 2 * em - 1, false), 1u);
  EXPECT_EQ(shaped.fit(2, 2 * em, false), 3u);
  EXPECT_EQ(shaped.width(0, 2), em);
  EXPECT_EQ(shaped.width(2, 5), 2 * em);
  EXPECT_EQ(ShapedText(dc_, L"").fit(0, 100, true), 0u);
}

TEST_F(ShapedTextTest, DisplayBoxDrawsTheGlyphNotTheMissingOnes) {
  const std::vector<DWORD> yoshi = Drawn(kYoshi), missing = Drawn(kMissing), blank = Drawn(L"");
  ASSERT_NE(missing, blank) << "the missing glyph draws nothing here: the comparison would prove nothing";
  EXPECT_NE(yoshi, blank);
  EXPECT_NE(yoshi, missing) << "𠮷 drawn as the missing glyph";
  EXPECT_NE(Drawn(kYoshi + L"野家"), Drawn(kMissing + L"野家"));
}

}  // namespace
}  // namespace velumin
