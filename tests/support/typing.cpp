#include "typing.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace vexa::testing {

void typeInto(QWidget* widget, const QString& text) {
    widget->setFocus();
    // One key event per character, carrying the character itself: QTest's own helpers only
    // know ASCII, and a visitor's keyboard (or a paste) can bring anything.
    for (const char32_t c : text.toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1); // an emoji whole, not as two halves
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace vexa::testing
