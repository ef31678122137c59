/*
 * Turns key presses anywhere in the panel's window into presses of the keypad column's buttons. An
 * application-wide event filter, installed for this object's lifetime, maps the digits, "*" and
 * Escape to their buttons and consumes those keys.
 */
#include "panel/physical_keypad.h"

#include "panel/frm_entravo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace vexa {

namespace {

CommandButton* buttonForKey(FrmEntravo& frm, int key) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return &frm.cmdKeypad(key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Asterisk:
        return &frm.cmdStar;
    case Qt::Key_Escape:
        return &frm.cmdCancel;
    default:
        return nullptr;
    }
}

} // namespace

PhysicalKeypad::PhysicalKeypad(FrmEntravo& frm) : m_frm(frm) {
    qApp->installEventFilter(this);
}

PhysicalKeypad::~PhysicalKeypad() {
    qApp->removeEventFilter(this);
}

bool PhysicalKeypad::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    QWidget* window = m_frm.form().window();
    auto* receiver = static_cast<QWidget*>(watched);
    // Keys aimed at widgets outside the panel's window pass through untouched.
    if (receiver != window && !window->isAncestorOf(receiver))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    CommandButton* button = buttonForKey(m_frm, key->key());
    // Auto-repeats of a mapped key are consumed without a press, while unmapped keys go on to
    // their widget.
    if (!button || key->isAutoRepeat())
        return button != nullptr; // a held key presses once
    button->press();              // refused, like a touch, when the button is covered
    return true;
}

} // namespace vexa
