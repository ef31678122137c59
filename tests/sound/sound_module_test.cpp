// The SDL player as the program meets it: a module beside the program, loaded once sound is
// wanted, and a panel that stays whole, and quiet but for one line, whatever becomes of it.
#include "fifo_rescue.h"
#include "scoped_env.h"
#include "sound/sound_module.h"
#include "wav_files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <SDL.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace vexa::testing {
namespace {

using namespace std::chrono_literals;

// Both come from the build; the module test requires modulePathIn on kProgram's folder to return
// exactly kModule.
const QString kProgram = QStringLiteral(VEXA_PROGRAM);
const QString kModule = QStringLiteral(VEXA_SOUND_MODULE);

// Drops lines mentioning XDG_RUNTIME_DIR, so a notice about that variable never counts against the
// one-line rules below.
QStringList stderrLines(const QByteArray& err) {
    QStringList lines = QString::fromLocal8Bit(err).split(u'\n', Qt::SkipEmptyParts);
    lines.removeIf([](const QString& line) { return line.contains(QLatin1String("XDG_RUNTIME_DIR")); });
    return lines;
}

// A failed open fails the test, but ASSERT_TRUE in a helper only returns from the helper, so the
// caller carries on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A shared object that is not the panel's module: SDL itself, found where it is loaded from.
QString sdlLibrary() {
    // dladdr names the loaded object holding SDL_GetVersion, so dli_fname is the path of a real
    // shared library other than the panel's module.
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&SDL_GetVersion), &info);
    return QString::fromLocal8Bit(info.dli_fname);
}

// One way for the module path to be unusable: make prepares it in the test's temporary folder and
// returns it.
struct BadModule {
    const char* name;
    QString (*make)(const QDir& dir);
    const char* reason; // in the panel's line, besides the file's name
};

void PrintTo(const BadModule& module, std::ostream* out) {
    *out << module.name;
}

// All cases but anotherLibrary sit at the module's own file name; that one points at SDL's library
// wherever it was loaded from.
const BadModule kBadModules[] = {
    {"missing", [](const QDir& dir) { return dir.filePath("vexa-panel-sound.so"); }, ""},
    {"notALibrary",
     [](const QDir& dir) {
         const QString path = dir.filePath("vexa-panel-sound.so");
         writeFile(path, QByteArray(4096, 'x'));
         return path;
     },
     ""},
    {"anotherLibrary", [](const QDir&) { return sdlLibrary(); }, "not this panel's module"},
    // The loader would open it and wait for a writer, holding the window's thread for good.
    {"fifo",
     [](const QDir& dir) {
         const QString path = dir.filePath("vexa-panel-sound.so");
         // EXPECT, not ASSERT, because ASSERT_* needs a function returning void and this lambda
         // returns the path.
         EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         return path;
     },
     "a FIFO, not a file"},
    {"folder",
     [](const QDir& dir) {
         const QString path = dir.filePath("vexa-panel-sound.so");
         EXPECT_TRUE(QDir().mkdir(path));
         return path;
     },
     "a directory, not a file"},
};

class UnloadableModule : public ::testing::TestWithParam<BadModule> {};

// Opening and playing twice on one player, then demanding exactly one stderr line, shows the
// failure is reported once rather than on each call.
TEST_P(UnloadableModule, SaysSoOnceAndThePanelGoesOnSilently) {
    QTemporaryDir dir;
    const QString module = GetParam().make(QDir(dir.path()));
    const QString prompt = dir.filePath("prompt.wav");
    // 0.1 s at 22050 Hz is 2205 frames, 4410 bytes of 16-bit mono; the prompt is valid, so only
    // the module can fail.
    const std::vector<Uint8> wav = toneWav(440, 0.1, 22050, 16, 1);
    writeFile(prompt, QByteArray(reinterpret_cast<const char*>(wav.data()), qsizetype(wav.size())));
    // Only ever on the test's own FIFO: the rescue opens it for writing.
    std::optional<FifoRescue> rescue;
    // lstat does not follow links, so a library path that is a symbolic link is never taken for a
    // pipe.
    if (struct stat info{};
        ::lstat(QFile::encodeName(module).constData(), &info) == 0 && S_ISFIFO(info.st_mode))
        rescue.emplace(module);
    ::testing::internal::CaptureStderr();
    {
        // The player is destroyed inside this scope, before the capture ends, so whatever it
        // prints while tearing down is counted too.
        SoundModulePlayer player(module);
        player.open();
        player.play(prompt);
        player.open();
        player.play(prompt);
    }
    const QStringList lines =
        stderrLines(QByteArray::fromStdString(::testing::internal::GetCapturedStderr()));
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("vexa-panel: cannot load the sound module (")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(module)) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QLatin1String(GetParam().reason))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QLatin1String("the panel goes on silently."))) << lines[0].toStdString();
    // rescue is empty outside the fifo case, so only that case can fail here.
    EXPECT_FALSE(rescue && rescue->fired()) << "the loader waited on the module";
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnloadableModule, ::testing::ValuesIn(kBadModules),
                         [](const ::testing::TestParamInfo<BadModule>& info) {
                             return std::string(info.param.name);
                         });

TEST(SoundModule, IsFoundBesideTheProgramAndPlaysThroughSdl) {
    ASSERT_EQ(SoundModulePlayer::modulePathIn(QFileInfo(kProgram).absolutePath()), kModule);
    QTemporaryDir dir;
    const QString output = dir.filePath("device.raw");
    // SDL's disk driver writes the mixed output to the file named by SDL_DISKAUDIOFILE, so no
    // sound card is needed.
    const ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    const ScopedEnv file("SDL_DISKAUDIOFILE", QFile::encodeName(output));
    const QString prompt = dir.filePath("prompt.wav");
    const std::vector<Uint8> wav = toneWav(440, 0.2, 22050, 16, 1);
    writeFile(prompt, QByteArray(reinterpret_cast<const char*>(wav.data()), qsizetype(wav.size())));
    ::testing::internal::CaptureStderr();
    bool heard = false;
    {
        SoundModulePlayer player(kModule);
        player.play(prompt);
        // The disk driver writes in real time; the tone is there within a fraction of a second.
        for (const auto giveUp = std::chrono::steady_clock::now() + 10s;
             !heard && std::chrono::steady_clock::now() < giveUp; std::this_thread::sleep_for(10ms)) {
            QFile f(output);
            // Heard means some byte is non-zero; a file not yet created fails to open, and an
            // empty one gives 0 < 0, so neither counts.
            heard = f.open(QIODevice::ReadOnly) && f.readAll().count('\0') < f.size();
        }
    }
    const QStringList lines =
        stderrLines(QByteArray::fromStdString(::testing::internal::GetCapturedStderr()));
    EXPECT_TRUE(heard);
    // Any number of such notices may appear but no other line, so the player itself must stay
    // quiet when playback works.
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(QLatin1String("CRITICAL:")))
            << line.toStdString(); // the disk driver's notice
}

// The real program, run from its folder in the build tree (or a copy of it) on a short recorded
// visit: English touched, its greeting prompt, a digit.
class Program : public ::testing::Test {
protected:
    // status is the exit code, or -1 when the program did not exit normally, so a crash never
    // passes a check for 0.
    struct Run {
        int status;
        QStringList err;
    };

    Run run(const QString& program, const QStringList& arguments, const QStringList& environment) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Each entry NAME=value sets a variable; a bare NAME, as the sound card test passes, takes
        // it away so SDL picks a driver itself.
        for (const QString& setting : environment) {
            const QString name = setting.section(u'=', 0, 0);
            const QString value = setting.section(u'=', 1);
            value.isNull() ? env.remove(name) : env.insert(name, value);
        }
        p.setProcessEnvironment(env);
        p.start(program, arguments);
        EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString() << " did not finish";
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                stderrLines(p.readAllStandardError())};
    }

    Run visit(const QString& program, const QStringList& environment) {
        return run(program, {QStringLiteral("--replay"), visit_}, environment);
    }

    // A copy of the program in `folder`, its prompts and pictures linked from the build tree,
    // and no sound module beside it.
    QString programWithout(const QString& folder) {
        QDir built = QFileInfo(kProgram).absoluteDir();
        QDir(folder).mkpath(QStringLiteral("."));
        const QString copy = folder + QStringLiteral("/vexa-panel");
        EXPECT_TRUE(QFile::copy(kProgram, copy));
        // The filters match the .wav files and the entry named pictures; the sound module matches
        // neither, so the copy's folder lacks it.
        for (const QString& name : built.entryList({QStringLiteral("*.wav"), QStringLiteral("pictures")}))
            EXPECT_TRUE(QFile::link(built.filePath(name), folder + u'/' + name));
        return copy;
    }

    QTemporaryDir dir_;
    // Works because members initialize in declaration order and dir_ comes first; swapping the two
    // lines would read dir_ before it exists.
    const QString visit_ = dir_.filePath("visit.jsonl");

    void SetUp() override {
        writeFile(visit_, R"visit({"t":0,"ev":"Load","el":"frmEntravo"}
{"t":400,"in":"Click","el":"cmdStopScreenSaver(0)"}
{"t":900,"in":"Click","el":"cmdKeypad(1)"}
)visit");
    }
};

// LD_DEBUG=files makes the glibc loader report each object it maps on stderr in lines holding
// file=; none of the sound libraries may appear before the first frame ends the run.
TEST_F(Program, MapsNoSdlBeforeItsFirstFrame) {
    const Run r = run(kProgram, {QStringLiteral("--quit-after-first-frame")},
                      {QStringLiteral("LD_DEBUG=files"), QStringLiteral("SDL_AUDIODRIVER=dummy")});
    ASSERT_EQ(r.status, 0) << r.err.join(u'\n').toStdString();
    const QStringList loaded = r.err.filter(QStringLiteral("file="));
    // Without this, a loader that printed nothing would let every absence check below pass.
    ASSERT_FALSE(loaded.filter(QStringLiteral("libQt6Core")).isEmpty()) << "LD_DEBUG said nothing";
    for (const char* late : {"libSDL2", "vexa-panel-sound", "libasound", "libpulse"})
        EXPECT_TRUE(loaded.filter(QLatin1String(late)).isEmpty())
            << late << ":\n"
            << loaded.filter(QLatin1String(late)).join(u'\n').toStdString();
}

// No sound card here: whichever driver SDL picks by itself, the panel's one line is all there is.
TEST_F(Program, WithoutASoundCardSaysSoInOneLine) {
    if (QDir(QStringLiteral("/dev/snd")).exists())
        GTEST_SKIP() << "this machine has a sound card";
    // First with ALSA forced, then with the variable removed so SDL chooses on its own.
    for (const QString& driver :
         {QStringLiteral("SDL_AUDIODRIVER=alsa"), QStringLiteral("SDL_AUDIODRIVER")}) {
        const Run r = visit(kProgram, {driver});
        EXPECT_EQ(r.status, 0) << driver.toStdString();
        ASSERT_EQ(r.err.size(), 1) << driver.toStdString() << ":\n" << r.err.join(u'\n').toStdString();
        EXPECT_TRUE(r.err[0].startsWith(QLatin1String("vexa-panel: no audio device (")))
            << r.err[0].toStdString();
    }
}

TEST_F(Program, WithoutItsSoundModuleSaysSoInOneLineAndRunsTheVisit) {
    // One copy with no module beside it, one with a text file in its place; both must finish the
    // visit and print just one line.
    const QString missing = programWithout(dir_.filePath("missing"));
    const QString broken = programWithout(dir_.filePath("broken"));
    writeFile(QFileInfo(broken).absolutePath() + QStringLiteral("/vexa-panel-sound.so"), "not a library\n");
    for (const QString& program : {missing, broken}) {
        const Run r = visit(program, {QStringLiteral("SDL_AUDIODRIVER=dummy")});
        EXPECT_EQ(r.status, 0) << program.toStdString();
        ASSERT_EQ(r.err.size(), 1) << program.toStdString() << ":\n" << r.err.join(u'\n').toStdString();
        EXPECT_TRUE(r.err[0].startsWith(QLatin1String("vexa-panel: cannot load the sound module (")))
            << r.err[0].toStdString();
    }
}

} // namespace
} // namespace vexa::testing
