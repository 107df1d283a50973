// SPDX-FileCopyrightText: 2026 The Velumin developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Qt's own texts in the user's language: the buttons of the message boxes, the context menu of the
// edit boxes. The program's own texts are Chinese already.
#include <QLocale>
#include <QString>

class QTranslator;

namespace velumin {

// Installs Qt's translation (qtbase_*.qm) for `locale` from `folder` into the running application
// and returns it (the application owns it); nullptr when there is none for that language, and
// English stays. By default the user's locale and the folder Qt was built to look in (Debian's
// qt6-translations-l10n fills it).
QTranslator* UseQtTranslations(const QLocale& locale = QLocale::system(), const QString& folder = QString());

}  // namespace velumin
