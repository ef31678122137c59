// Test entry point shared by every test binary: offscreen platform unless told otherwise,
// 96 dpi and a fixed locale, so that what the panel shows does not depend on the machine.
#include <QApplication>
#include <QDir>
#include <QLocale>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FONT_DPI", "96");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // Qt wants a private runtime folder, which CI (root, no session) does not have. A fresh one
    // each run, made by mkdtemp: a predictable name under /tmp could be someone else's.
    QByteArray runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtime = QDir::tempPath().toLocal8Bit() + "/vexa-tests-runtime-XXXXXX";
        if (!::mkdtemp(runtime.data())) {
            std::perror("vexa tests: mkdtemp");
            return 1;
        }
        qputenv("XDG_RUNTIME_DIR", runtime);
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (!runtime.isEmpty())
        QDir(QString::fromLocal8Bit(runtime)).removeRecursively();
    return result;
}
