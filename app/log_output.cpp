#include "app/log_output.h"

#include "io/log.h"
#include "io/printable.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPluginLoader>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/uio.h>
#include <vector>

#define SD_JOURNAL_SUPPRESS_LOCATION
#include <systemd/sd-journal.h>

namespace vexa {

namespace {

// Set once, before any message can come.
bool toJournal = false;
bool platformStarting = false;
QByteArray platformName;

// systemd names the stream it connected standard error to: "device:inode". The variable alone
// proves nothing (a child inherits it with its standard error redirected elsewhere).
bool standardErrorIsTheJournal() {
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    const qsizetype colon = stream.indexOf(':');
    if (colon <= 0)
        return false;
    bool deviceOk = false, inodeOk = false;
    const qulonglong device = stream.left(colon).toULongLong(&deviceOk);
    const qulonglong inode = stream.mid(colon + 1).toULongLong(&inodeOk);
    struct stat info {};
    return deviceOk && inodeOk && ::fstat(2, &info) == 0 && info.st_dev == device && info.st_ino == inode;
}

int priority(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return 7;
    case QtInfoMsg:
        return 6;
    case QtWarningMsg:
        return 4;
    case QtCriticalMsg:
        return 3;
    case QtFatalMsg:
        return 2;
    }
    return 4;
}

bool ownCategory(const char* category) {
    return category && qstrncmp(category, "vexa.", 5) == 0;
}

// The journal's entry, with the message's own fields; false when the journal could not take it.
bool sendToJournal(QtMsgType type, const char* category, const QString& text) {
    std::vector<std::string> fields{
        "MESSAGE=" + text.toStdString(),
        "PRIORITY=" + std::to_string(priority(type)),
        "SYSLOG_IDENTIFIER=vexa-panel",
        std::string("VEXA_CATEGORY=") + (category ? category : "default"),
    };
    for (const LogField& field : currentLogFields())
        fields.push_back(std::string(field.name) + '=' + printable(field.value).toStdString());
    std::vector<iovec> parts;
    parts.reserve(fields.size());
    for (std::string& field : fields)
        parts.push_back({field.data(), field.size()});
    return sd_journal_sendv(parts.data(), static_cast<int>(parts.size())) >= 0;
}

void writeLine(const QString& line) {
    const QByteArray bytes = (line + u'\n').toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr); // one write: never mixed
}

// Whether Qt has a platform plugin of that name, asked of the plugins' own metadata.
bool qtHasPlatform(const QByteArray& asked) {
    const QString name =
        QString::fromLocal8Bit(asked.left(asked.indexOf(':') < 0 ? asked.size() : asked.indexOf(':')));
    for (const QString& folder : QCoreApplication::libraryPaths()) {
        const QDir platforms(folder + QStringLiteral("/platforms"));
        for (const QString& file : platforms.entryList(QDir::Files)) {
            const QJsonArray keys = QPluginLoader(platforms.filePath(file))
                                        .metaData()
                                        .value(QLatin1String("MetaData"))
                                        .toObject()
                                        .value(QLatin1String("Keys"))
                                        .toArray();
            for (const auto& key : keys)
                if (key.toString().compare(name, Qt::CaseInsensitive) == 0)
                    return true;
        }
    }
    return false;
}

// Two lines Qt 6.4 says in no category, which filter rules therefore cannot reach: a runtime folder
// Qt makes up itself (usual for a service run as root; Qt copes), and a depth guessed without a
// screen (the panel then says there is no screen, in its own words).
bool uncategorisedChatter(const QMessageLogContext& context, const QString& message) {
    return (!context.category || qstrcmp(context.category, "default") == 0) &&
           (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")) ||
            message.startsWith(QLatin1String("no screens available")));
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg && platformStarting) {
        // Qt aborts when its window system cannot start; the panel says why in one sentence.
        if (!platformName.isEmpty() && !qtHasPlatform(platformName))
            writeLine(QStringLiteral("vexa-panel: Qt has no platform plugin '%1'; name one it has (xcb, "
                                     "wayland, offscreen...).")
                          .arg(printable(QString::fromLocal8Bit(platformName))));
        else
            writeLine(QStringLiteral("vexa-panel: ") + noDisplayText());
        std::_Exit(1);
    }
    if (uncategorisedChatter(context, message))
        return;
    // The panel's own lines quote outside text made printable where they are written (a file
    // name that is no UTF-8 shows its bytes); Qt's are made printable here, and name their
    // category.
    QString text = message;
    if (!ownCategory(context.category)) {
        text = printable(message);
        if (context.category && qstrcmp(context.category, "default") != 0)
            text = QLatin1String(context.category) + QStringLiteral(": ") + text;
    }
    if (toJournal && sendToJournal(type, context.category, text))
        return;
    writeLine(QStringLiteral("vexa-panel: ") + text);
}

} // namespace

void installLogOutput() {
    toJournal = standardErrorIsTheJournal();
    // What Qt would say that the panel says better itself, or that is no fault of the panel's:
    // a platform it cannot start (said in one sentence, above), an SVG it cannot draw (the
    // picture store names the file, once).
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.plugin.warning=false\n"
                                                    "qt.qpa.xcb.warning=false\n"
                                                    "qt.svg.warning=false\n"));
    qInstallMessageHandler(handle);
}

QString noDisplayText() {
    return QStringLiteral(
        "there is no display to open the panel's window on; set DISPLAY, or run it headless "
        "with QT_QPA_PLATFORM=offscreen.");
}

void expectPlatformStart(bool starting, const char* platformAsked) {
    platformStarting = starting;
    platformName = platformAsked;
}

} // namespace vexa
