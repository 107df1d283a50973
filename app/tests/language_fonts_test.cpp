// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Faces by language through fontconfig: the installed configuration, another Japanese face alone,
// and no CJK face at all.
#include "app/language_fonts.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace velumin {
namespace {

struct ConfigDeleter {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
using Config = std::unique_ptr<FcConfig, ConfigDeleter>;

// A configuration that knows only the fonts of the given folders.
Config ConfigWith(const QTemporaryDir& work, std::initializer_list<const char*> folders) {
  QByteArray xml =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n";
  for (const char* folder : folders) xml += QByteArray("  <dir>") + folder + "</dir>\n";
  xml += "  <cachedir>" + QFile::encodeName(work.filePath("cache")) + "</cachedir>\n</fontconfig>\n";
  QFile file(work.filePath("fonts.conf"));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(xml);
  file.close();
  Config config(FcConfigCreate());
  EXPECT_TRUE(FcConfigParseAndLoad(
      config.get(), reinterpret_cast<const FcChar8*>(QFile::encodeName(file.fileName()).constData()),
      FcTrue));
  EXPECT_TRUE(FcConfigBuildFonts(config.get()));
  return config;
}

constexpr char kIpaex[] = "/usr/share/fonts/opentype/ipaexfont-gothic";
constexpr char kDejaVu[] = "/usr/share/fonts/truetype/dejavu";

TEST(FamilyForLanguage, InstalledConfigurationGivesEachLanguageItsFace) {
  // fonts-noto-cjk: one collection, its JP and SC faces chosen by the configuration's language rules
  EXPECT_EQ(FamilyForLanguage("ja"), QStringLiteral("Noto Sans CJK JP"));
  EXPECT_EQ(FamilyForLanguage("zh-cn"), QStringLiteral("Noto Sans CJK SC"));
}

TEST(FamilyForLanguage, AnotherJapaneseFaceAloneServesJapaneseOnly) {
  ASSERT_TRUE(QDir(kIpaex).exists()) << "fonts-ipaexfont-gothic is a dependency";
  QTemporaryDir work;
  Config config = ConfigWith(work, {kIpaex, kDejaVu});
  EXPECT_EQ(FamilyForLanguage("ja", config.get()), QStringLiteral("IPAexGothic"));
  // it lacks the simplified characters: no Chinese face rather than a wrong one
  EXPECT_EQ(FamilyForLanguage("zh-cn", config.get()), QString());
}

TEST(FamilyForLanguage, NoCjkFaceFallsBackToNone) {
  QTemporaryDir work;
  Config config = ConfigWith(work, {kDejaVu});
  EXPECT_EQ(FamilyForLanguage("ja", config.get()), QString());
  EXPECT_EQ(FamilyForLanguage("zh-cn", config.get()), QString());
  Config empty = ConfigWith(work, {});
  EXPECT_EQ(FamilyForLanguage("ja", empty.get()), QString());
}

}  // namespace
}  // namespace velumin
