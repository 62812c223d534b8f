#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstdio>

// Offscreen, the screen is the size LUNVIK_TEST_SCREEN gives ("1366x768",
// the default), as on an X display of that size; a display's own platform
// is left as it is.
QGuiApplication* lunvikMakeTestApplication(int& argc, char** argv) {
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen")) {
        const QString wanted =
            qEnvironmentVariable("LUNVIK_TEST_SCREEN", QStringLiteral("1366x768"));
        const auto size = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(wanted);
        if (!size.hasMatch()) {
            std::fprintf(stderr, "LUNVIK_TEST_SCREEN is not <width>x<height>: %s\n",
                         qPrintable(wanted));
            std::exit(2);
        }
        const QJsonObject screen{{QStringLiteral("name"), QStringLiteral("test")},
                                 {QStringLiteral("x"), 0},
                                 {QStringLiteral("y"), 0},
                                 {QStringLiteral("width"), size.captured(1).toInt()},
                                 {QStringLiteral("height"), size.captured(2).toInt()}};
        const QString path = QDir::temp().filePath(
            QStringLiteral("lunvik-test-screen-%1.json").arg(QCoreApplication::applicationPid()));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            // Windows framed as a desktop frames them, with a title bar.
            file.write(QJsonDocument(QJsonObject{{QStringLiteral("screens"), QJsonArray{screen}},
                                                 {QStringLiteral("windowFrameMargins"), true}})
                           .toJson());
            file.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
        }
        auto* application = new QApplication(argc, argv);
        QFile::remove(path);
        return application;
    }
    return new QApplication(argc, argv);
}
