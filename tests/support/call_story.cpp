/*
 * Builds the expected story lines of a resident's call, in English or French, and cuts any story
 * down to a window of time. residentCall puts residentDial's three lines at time 0 in front of the
 * later timed lines, so the whole call reads in time order. storyBetween reads the time at the
 * start of each line, given either as whole seconds or as milliseconds ending in "ms".
 */
#include "call_story.h"

namespace vexa::testing {

QStringList residentCall(const QString& code, bool english) {
    const QString idle = english ? "Idle" : "En Attente";
    const QString grant = english ? "\\en-grant.wav" : "\\fr-grant.wav";
    // The lines come out in time order 0, 4, 12, 16, 20, 26. The line at 20 is "20 code " with
    // nothing after the space, because the code box is then empty.
    return residentDial(code, english) +
           QStringList{
               "4 status " + QString(english ? "Ringing" : "Sonne"),
               "4 prompt \\ringtone.wav",
               "12 prompt \\answer.wav",
               "12 status " + QString(english ? "Connected" : "Connecté"),
               "16 prompt " + grant,
               "16 status " + QString(english ? "Access Granted" : "Accès accédé"),
               "20 code ",
               "20 status " + idle,
               "26 status " + idle,
           };
}

QStringList residentDial(const QString& code, bool english) {
    return {
        "0 code " + code,
        "0 status " + QString(english ? "Dialing..." : "Composition du numéro..."),
        "0 prompt " + QString(english ? "\\en-dial.wav" : "\\fr-dial.wav"),
    };
}

QStringList storyBetween(const QStringList& story, double from, double until) {
    QStringList out;
    for (const QString& line : story) {
        const QString time = line.section(u' ', 0, 0);
        // "1500ms" reads as 1.5 seconds and "12" reads as 12 seconds.
        const double seconds =
            time.endsWith(QLatin1String("ms")) ? time.chopped(2).toDouble() / 1000 : time.toDouble();
        // The window is half-open, so from = 0, until = 4 keeps the dial lines but not "4 status
        // Ringing".
        if (seconds >= from && seconds < until)
            out << line;
    }
    return out;
}

} // namespace vexa::testing
