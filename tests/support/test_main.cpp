// Test entry point shared by every test binary: offscreen platform unless told otherwise,
// 96 dpi and a fixed locale, so that what the panel shows does not depend on the machine.
#include "form/look.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
// A new folder of this run's own, made by mkdtemp; empty, with a message, when it cannot be made.
QByteArray privateFolder(const char* what) {
    QByteArray path = QDir::tempPath().toLocal8Bit() + "/vexa-tests-" + what + "-XXXXXX";
    if (::mkdtemp(path.data()))
        return path;
    std::perror("vexa tests: mkdtemp");
    return {};
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FONT_DPI", "96");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // Qt wants a private runtime folder, which CI (root, no session) does not have. A fresh one
    // each run, made by mkdtemp: a predictable name under /tmp could be someone else's.
    QByteArray runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtime = privateFolder("runtime");
        if (runtime.isEmpty())
            return 1;
        qputenv("XDG_RUNTIME_DIR", runtime);
    }
    // Whatever the libraries keep between starts (fontconfig) goes to this run's own cache.
    const QByteArray cache = privateFolder("cache");
    if (cache.isEmpty())
        return 1;
    qputenv("XDG_CACHE_HOME", cache);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    vexa::useFormLook();                                          // as the program looks
    qSetMessagePattern(QStringLiteral("vexa-panel: %{message}")); // and says what went wrong
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    for (const QByteArray& folder : {runtime, cache})
        if (!folder.isEmpty())
            QDir(QString::fromLocal8Bit(folder)).removeRecursively();
    return result;
}
