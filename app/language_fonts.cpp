#include "app/language_fonts.h"

#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
#include <QStringList>
#include <memory>

namespace velumin {

namespace {

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

}  // namespace

const char* FontconfigLanguage(TextLanguage language) {
  return language == TextLanguage::Japanese ? "ja" : "zh-cn";
}

QString FamilyForLanguage(const char* fontconfigLanguage, FcConfig* config) {
  const auto* lang = reinterpret_cast<const FcChar8*>(fontconfigLanguage);
  Pattern pattern(FcPatternCreate());
  FcLangSet* langs = FcLangSetCreate();
  FcLangSetAdd(langs, lang);
  FcPatternAddLangSet(pattern.get(), FC_LANG, langs);
  FcLangSetDestroy(langs);
  // the configuration's own preferences per language (which face of a CJK collection) apply here
  FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());

  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(config, pattern.get(), &result));
  if (!match) return QString();
  // the best match is just the best there is: it must really cover the language
  FcLangSet* covered = nullptr;
  if (FcPatternGetLangSet(match.get(), FC_LANG, 0, &covered) != FcResultMatch ||
      FcLangSetHasLang(covered, lang) != FcLangEqual)
    return QString();
  FcChar8* family = nullptr;
  if (FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch) return QString();
  return QString::fromUtf8(reinterpret_cast<const char*>(family));
}

QFont LanguageFont(const QFont& base, TextLanguage language) {
  static const QString japanese = FamilyForLanguage(FontconfigLanguage(TextLanguage::Japanese));
  static const QString chinese = FamilyForLanguage(FontconfigLanguage(TextLanguage::Chinese));
  const QString& family = language == TextLanguage::Japanese ? japanese : chinese;
  QFont font = base;
  // Qt knows the face under the same name, or a fontconfig alias would quietly pick another
  if (!family.isEmpty() && QFontDatabase::hasFamily(family)) font.setFamilies(QStringList{family, base.family()});
  return font;
}

}  // namespace velumin
