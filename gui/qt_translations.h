#pragma once
// Qt's own texts (the buttons of message boxes and file dialogs, the context menu of a text
// box) in the user's language, from the system's Qt translations (qt6-translations-l10n).
#include <QLocale>

class QCoreApplication;

namespace brevink {

// The language of Qt's texts for a system locale: that locale, or Simplified Chinese when the
// system has none (the C or POSIX locale), as the program's own captions are Chinese.
QLocale QtTextLocale(const QLocale& system);

// Installs Qt's translation for QtTextLocale(system) in `app`; false when the system has none
// for it (Qt's texts then stay English).
bool LoadQtTranslations(QCoreApplication& app, const QLocale& system = QLocale::system());

}  // namespace brevink
