// A visitor at the panel: keys pressed by name, text pasted into the code box, and
// time told in seconds from start-up. Shared by the panel logic tests.
#pragma once

#include "panel_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

namespace vexa::testing {

class Visitor : public PanelTest {
protected:
    // One touch per character: "0".."9" the digit keys, "*" the star key, "H" the concierge
    // button, "X" Cancel, "L" the language button.
    void press(const QString& keys) {
        for (const QChar c : keys) {
            if (c.isDigit())
                touch(f().cmdKeypad(c.digitValue()));
            else if (c == u'*')
                touch(f().cmdStar);
            else if (c == u'H')
                touch(f().cmdHotButton(0));
            else if (c == u'X')
                touch(f().cmdCancel);
            else if (c == u'L')
                touch(f().cmdToggleLanguage);
            else
                ADD_FAILURE() << "no key for " << QString(c).toStdString();
        }
    }

    // press(), or "call(N)" for the Call button of directory row N.
    void act(const QString& action) {
        if (action.startsWith(u"call(")) {
            touch(f().cmdCall(action.mid(5, action.size() - 6).toInt()));
            return;
        }
        press(action);
    }

    // Advances the clock to `seconds` after start-up.
    void waitUntil(double seconds) {
        const double now = static_cast<double>(clock.now()) / 1000;
        ASSERT_GE(seconds, now);
        wait(seconds - now);
    }

    // Pastes the text into the code box at the cursor with Ctrl+V.
    void paste(const QString& text) {
        QApplication::clipboard()->setText(text);
        QWidget* box = f().txtSuiteCode.widget();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    }

    // story() with the times cut off, for what happens within one moment.
    QStringList storyWithoutTimes(std::size_t from) const {
        QStringList out;
        for (const QString& line : story(from))
            out << line.section(u' ', 1);
        return out;
    }
};

} // namespace vexa::testing
