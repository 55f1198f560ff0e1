// Brevink: the program a user starts.
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <cstdio>
#include <string>

#include "gui/close_on_signal.h"
#include "gui/globals.h"
#include "gui/main_window.h"
#include "gui/qt_translations.h"
#include "table/heap_tuning.h"
#include "web/settings_location.h"

// Resources of the program itself (the window icon), registered by hand outside any namespace.
static void InitProgramResources() {
    Q_INIT_RESOURCE(app);
}

namespace brevink {
namespace {

constexpr int kUsageError = 2;  // the exit status of a command line that cannot be used

// Options of Qt itself that QApplication takes from the command line (as its documentation
// lists them); they are accepted here and left to it.
struct QtOption {
    const char* name;
    bool hasValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"display", true},         {"style", true},
    {"stylesheet", true},      {"geometry", true},
    {"qwindowgeometry", true}, {"title", true},
    {"qwindowtitle", true},    {"icon", true},
    {"qwindowicon", true},     {"name", true},
    {"session", true},         {"reverse", false},
    {"widgetcount", false},    {"nograb", false},
    {"dograb", false},         {"sync", false},
};

struct CommandLine {
    int exitCode = 0;  // used when `run` is false
    bool run = true;
    std::string settingsPath;  // empty: the default place
};

void AddQtOptions(QCommandLineParser& parser) {
    for (const QtOption& qt : kQtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name));
        if (qt.hasValue) {
            option.setValueName(QStringLiteral("value"));
        }
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

QString QtOptionsText() {
    QString text = QStringLiteral("\nQt's own options, as QApplication documents them:\n ");
    for (const QtOption& qt : kQtOptions) {
        text += QStringLiteral(" -%1%2").arg(QLatin1String(qt.name),
                                             qt.hasValue ? QStringLiteral(" <value>") : QString());
    }
    return text + QLatin1Char('\n');
}

// Reads the command line with a plain QCoreApplication, so that --help, --version and a wrong
// option are answered without a display.
CommandLine ReadCommandLine(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Brevink: downloads the inbound links of your sites from the webmaster platform, lets "
        "you tick, sort and filter them and disavows the ticked ones."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption settings(
        QStringLiteral("settings"),
        QStringLiteral("Use FILE as the settings file instead of 配置.ini beside the program or "
                       "in ~/.config/brevink/."),
        QStringLiteral("FILE"));
    parser.addOption(settings);
    AddQtOptions(parser);

    CommandLine line;
    if (!parser.parse(QCoreApplication::arguments()) || !parser.positionalArguments().isEmpty()) {
        const QString error = parser.errorText().isEmpty()
                                  ? QStringLiteral("Unexpected argument '%1'.")
                                        .arg(parser.positionalArguments().constFirst())
                                  : parser.errorText();
        std::fprintf(stderr, "brevink: %s\nTry 'brevink --help' for the options.\n",
                     qPrintable(error));
        return {kUsageError, false, {}};
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        if (parser.isSet(QStringLiteral("help-all"))) {
            std::fputs(qPrintable(QtOptionsText()), stdout);
        }
        return {0, false, {}};
    }
    if (parser.isSet(version)) {
        std::printf("brevink %s\n", BREVINK_VERSION);
        return {0, false, {}};
    }
    line.settingsPath = parser.value(settings).toStdString();
    return line;
}

// "--settings FILE" chooses the settings file (the offline demo uses it); otherwise
// "配置.ini" beside the program, or in the user's configuration directory.
std::string SettingsPathOf(const CommandLine& line) {
    if (!line.settingsPath.empty()) {
        return line.settingsPath;
    }
    return DefaultSettingsPath(QCoreApplication::applicationDirPath().toStdString());
}

int RunWindow(int argc, char** argv, const CommandLine& line) {
    QApplication app(argc, argv);
    LoadQtTranslations(app);  // Qt's own buttons and dialogs in Chinese as well
    InitProgramResources();
    QGuiApplication::setDesktopFileName(
        QStringLiteral("example.brevink.Brevink"));  // its menu entry
    QIcon icon;
    for (const char* size : {"32", "64", "256"}) {
        icon.addFile(QStringLiteral(":/brevink/brevink-%1.png").arg(QLatin1String(size)));
    }
    QApplication::setWindowIcon(icon);
    Globals& globals = InitGlobals(SettingsPathOf(line));
    {
        MainWindow window(globals);
        QObject::connect(&window, &MainWindow::closed, &app, &QCoreApplication::quit);
        CloseOnTerminationSignals(&window);  // a logout or Ctrl+C saves the settings too
        window.ShowAtHome();
        QApplication::exec();
        // No thread may outlive the window and the globals it works on: each run's stop token
        // ends its requests in flight, and its thread is joined here (the login's when the
        // window goes).
        window.StopRuns();
    }
    ReleaseGlobals();
    return 0;
}

int ProgramStart(int argc, char** argv) {
    QCoreApplication::setApplicationName(QStringLiteral("brevink"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BREVINK_VERSION));
    const CommandLine line = ReadCommandLine(argc, argv);
    if (!line.run) {
        return line.exitCode;
    }
    return RunWindow(argc, argv, line);
}

}  // namespace
}  // namespace brevink

int main(int argc, char** argv) {
    brevink::KeepHeapForLargeTables();
    return brevink::ProgramStart(argc, argv);
}
