#pragma once
// The offscreen platform's screen is 800 x 800 unless told otherwise, smaller than the main
// window: the window tests run on a screen of a size they choose. The offscreen windows get a
// frame of 2 pixels on every side (1 at scale factor 1.5), as the platform draws them.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include "gui/app_test_support.h"

namespace brevink::test {

// Before the QApplication is made: when the tests run offscreen, one screen of width x height
// (physical pixels). Another platform (a real display) is left as it is.
inline void UseOffscreenScreen(int width, int height) {
    if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen")) {
        return;
    }
    static QTemporaryDir dir;  // lives until the process ends, as the platform reads the file
    const QString path = dir.filePath(QStringLiteral("screen.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return;
    }
    file.write(QStringLiteral("{\"screens\": [{\"name\": \"test\", \"x\": 0, \"y\": 0, "
                              "\"width\": %1, \"height\": %2, \"logicalDpi\": 96, "
                              "\"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                   .arg(width)
                   .arg(height)
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toLocal8Bit());
}

}  // namespace brevink::test

// The tests' main() on a screen of width x height.
#define BREVINK_GUI_TEST_MAIN_ON_SCREEN(width, height)          \
    int main(int argc, char** argv) {                           \
        ::brevink::test::UseOffscreenScreen((width), (height)); \
        QApplication app(argc, argv);                           \
        ::testing::InitGoogleTest(&argc, argv);                 \
        return RUN_ALL_TESTS();                                 \
    }
