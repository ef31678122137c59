#include "app/door_commands.h"

#include "building/building.h"
#include "clock/clock.h"
#include "door/access_codes.h"
#include "door/door.h"
#include "io/printable.h"

#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace vexa {

namespace {

termios echoing;

// A Ctrl+C at the prompt gives the terminal its echo back.
void restoreEcho(int signal) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &echoing);
    ::_exit(128 + signal);
}

// One line of standard input without its end, at most a few more bytes than a code has; on a
// terminal asked for with `prompt` and not shown as typed.
bool readLine(const char* prompt, char (&line)[32]) {
    const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &echoing) == 0;
    if (terminal) {
        termios quiet = echoing;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        std::signal(SIGINT, restoreEcho);
        std::signal(SIGTERM, restoreEcho);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        // Asked only once nothing typed can show.
        std::fputs(prompt, stderr);
    }
    const bool read = std::fgets(line, sizeof line, stdin) != nullptr;
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &echoing);
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        std::fputc('\n', stderr);
    }
    line[std::strcspn(line, "\r\n")] = '\0';
    return read;
}

} // namespace

int hashCodeCommand() {
    char code[32] = {};
    char again[32] = {};
    const bool terminal = ::isatty(STDIN_FILENO);
    bool ok = readLine("Access code (4 to 8 digits): ", code) && isAccessCodeShape(code);
    if (ok && terminal) {
        ok = readLine("The same code again: ", again) && std::strcmp(code, again) == 0;
        if (!ok)
            std::fputs("vexa-panel: the two codes typed differ; nothing was hashed.\n", stderr);
    } else if (!ok) {
        std::fputs("vexa-panel: an access code is 4 to 8 digits, 0 to 9, on one line.\n", stderr);
    }
    Result<QString> hash = ok ? hashAccessCode(code) : Result<QString>(Failure{});
    ::explicit_bzero(code, sizeof code);
    ::explicit_bzero(again, sizeof again);
    if (!ok)
        return 2;
    if (!hash) {
        std::fprintf(stderr, "vexa-panel: %s\n", qPrintable(hash.why()));
        return 1;
    }
    std::printf("hash = \"%s\"\n", qPrintable(*hash));
    return 0;
}

int lockDoorCommand(const QString& path) {
    const QString shown = printable(path);
    if (!QFileInfo::exists(path)) {
        std::printf("%s: no building file, so no door to lock.\n", qPrintable(shown));
        return 0;
    }
    const BuildingRead read = readBuilding(path);
    if (!read.ok()) {
        for (const BuildingProblem& problem : read.problems)
            std::fprintf(stderr, "%s\n", qPrintable(problem.text()));
        return 2;
    }
    const std::optional<DoorSettings>& settings = read.building.door;
    if (!settings || settings->output == DoorOutputKind::None) {
        std::printf("%s: the building's door has no output to lock.\n", qPrintable(shown));
        return 0;
    }
    // Locking is done as the door is made; nothing waits on the clock.
    ManualClock clock;
    const std::unique_ptr<DoorOutput> output = makeDoorOutput(*settings);
    const Door door(clock, *output, *settings);
    if (!door.lockedAtStart())
        return 1; // the door said why, in the journal or on standard error
    std::printf("%s: door locked.\n", qPrintable(shown));
    return 0;
}

} // namespace vexa
