// Qt's own texts follow the system's language, and are Chinese under the C locale: the buttons
// of a message box, as the system's Qt translations give them.
#include <QDialogButtonBox>
#include <QPushButton>

#include "gui/app_test_support.h"
#include "gui/qt_translations.h"

namespace brevink {
namespace {

QString CancelText() {
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    return buttons.button(QDialogButtonBox::Cancel)->text();
}

TEST(QtTranslations, TheCAndPosixLocalesGetSimplifiedChineseOthersTheirOwn) {
    EXPECT_EQ(QtTextLocale(QLocale::c()).name(), QStringLiteral("zh_CN"));
    EXPECT_EQ(QtTextLocale(QLocale(QStringLiteral("POSIX"))).name(), QStringLiteral("zh_CN"));
    EXPECT_EQ(QtTextLocale(QLocale(QStringLiteral("de_DE"))).name(), QStringLiteral("de_DE"));
    EXPECT_EQ(QtTextLocale(QLocale(QStringLiteral("zh_TW"))).name(), QStringLiteral("zh_TW"));
}

// In one process, in this order: a locale without a Qt catalogue leaves Qt's English, the C
// locale loads the Chinese one.
TEST(QtTranslations, QtsButtonsSpeakChineseOnceLoadedForTheCLocale) {
    EXPECT_FALSE(LoadQtTranslations(*QCoreApplication::instance(),
                                    QLocale(QLocale::Esperanto, QLocale::World)));
    EXPECT_EQ(CancelText(), QStringLiteral("Cancel"));
    ASSERT_TRUE(LoadQtTranslations(*QCoreApplication::instance(), QLocale::c()))
        << "qt6-translations-l10n installed?";
    EXPECT_EQ(CancelText(), QStringLiteral("取消"));
}

}  // namespace
}  // namespace brevink

BREVINK_GUI_TEST_MAIN()
