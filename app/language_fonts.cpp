// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/language_fonts.h"

#include <fontconfig/fontconfig.h>

#include <QByteArray>
#include <QFontDatabase>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <vector>

namespace velumin {

namespace {

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

const FcChar8* Fc(const char* s) { return reinterpret_cast<const FcChar8*>(s); }

// A request for the default face, for the language when one is given, with the configuration's
// substitutions applied. fontconfig adds the locale's language to every request, weakly.
Pattern Substituted(FcConfig* config, const char* lang) {
  Pattern pattern(FcPatternCreate());
  if (lang) {
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, Fc(lang));
    FcPatternAddLangSet(pattern.get(), FC_LANG, langs);
    FcLangSetDestroy(langs);
  }
  FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  return pattern;
}

std::vector<QByteArray> Families(FcPattern* pattern) {
  std::vector<QByteArray> families;
  FcChar8* family = nullptr;
  for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &family) == FcResultMatch; ++i)
    families.emplace_back(reinterpret_cast<const char*>(family));
  return families;
}

bool Covers(FcPattern* font, const char* lang) {
  FcLangSet* covered = nullptr;
  return FcPatternGetLangSet(font, FC_LANG, 0, &covered) == FcResultMatch &&
         FcLangSetHasLang(covered, Fc(lang)) == FcLangEqual;
}

bool FamilyCovers(FcConfig* config, const QByteArray& family, const char* lang) {
  Pattern pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, Fc(family.constData()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_LANG, nullptr);
  FcFontSet* fonts = FcFontList(config, pattern.get(), objects);
  FcObjectSetDestroy(objects);
  bool covers = false;
  for (int i = 0; fonts && i < fonts->nfont && !covers; ++i) covers = Covers(fonts->fonts[i], lang);
  if (fonts) FcFontSetDestroy(fonts);
  return covers;
}

}  // namespace

const char* FontconfigLanguage(TextLanguage language) {
  return language == TextLanguage::Japanese ? "ja" : "zh-cn";
}

QString FamilyForLanguage(const char* fontconfigLanguage, FcConfig* config) {
  const Pattern request = Substituted(config, fontconfigLanguage);
  // A CJK collection's faces all cover every CJK language; which one is Japanese is said only by the
  // configuration's rules for the language, and under a Chinese locale the rules for the locale's
  // language (added to every request, with a strong preference) come first. So the families the
  // request gains over a request without a language are the language's own.
  const std::vector<QByteArray> general = Families(Substituted(config, nullptr).get());
  for (const QByteArray& family : Families(request.get())) {
    if (std::find(general.begin(), general.end(), family) == general.end() &&
        FamilyCovers(config, family, fontconfigLanguage))
      return QString::fromUtf8(family);
  }
  // No rule of its own: the best match, if it really covers the language.
  FcResult result = FcResultNoMatch;
  const Pattern match(FcFontMatch(config, request.get(), &result));
  FcChar8* family = nullptr;
  if (!match || !Covers(match.get(), fontconfigLanguage) ||
      FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch)
    return QString();
  return QString::fromUtf8(reinterpret_cast<const char*>(family));
}

QFont LanguageFont(const QFont& base, TextLanguage language) {
  static const QString japanese = FamilyForLanguage(FontconfigLanguage(TextLanguage::Japanese));
  static const QString chinese = FamilyForLanguage(FontconfigLanguage(TextLanguage::Chinese));
  const QString& family = language == TextLanguage::Japanese ? japanese : chinese;
  QFont font = base;
  // Qt knows the face under the same name, or a fontconfig alias would quietly pick another
  if (!family.isEmpty() && QFontDatabase::hasFamily(family))
    font.setFamilies(QStringList{family, base.family()});
  return font;
}

}  // namespace velumin
