/*
 * Picks the locale for Qt's built-in texts and installs the system's matching Qt translation into
 * the application. The translator is parented to the app, so it lives as long as the app does.
 */
#include "gui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace brevink {

QLocale QtTextLocale(const QLocale& system) {
    if (system.language() == QLocale::C) {
        return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    }
    return system;
}

bool LoadQtTranslations(QCoreApplication& app, const QLocale& system) {
    auto* translator = new QTranslator(&app);
    // "qt" pulls in every module's catalogue that the system has (qtbase among them).
    if (!translator->load(QtTextLocale(system), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // A failed load deletes the translator at once rather than leaving an empty child on the
        // app.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace brevink
