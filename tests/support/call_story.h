#pragma once

#include <QString>
#include <QStringList>

namespace vexa::testing {

// A resident's call as PanelTest::story() tells it, from the moment the code is accepted (at
// 0 s): the dial, Ringing 4 s later, the answer 8 s after that, the door released 4 s later, the
// code cleared 20 s after the dial, and the idle text once more when the directory is reset, 10 s
// after the door.
// The texts are written out here, not taken from the panel's table, which they check.
QStringList residentCall(const QString& code, bool english = true);

// The call's first moment: the code in the box, "Dialing..." and the dial prompt.
QStringList residentDial(const QString& code, bool english = true);

// The lines of a story() whose time lies in [from, until) seconds.
QStringList storyBetween(const QStringList& story, double from, double until);

} // namespace vexa::testing
