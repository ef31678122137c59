#include "form/replay_input.h"

#include "form/element.h"
#include "form/form.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QWidget>

namespace vexa {

namespace {

// Notes whether Qt delivered a focus event to a widget while it lives.
class FocusInSeen final : public QObject {
public:
    explicit FocusInSeen(QWidget* widget) : m_widget(widget) {
        if (m_widget)
            m_widget->installEventFilter(this);
    }
    ~FocusInSeen() override {
        if (m_widget)
            m_widget->removeEventFilter(this);
    }
    bool watching() const { return m_widget != nullptr; }
    bool seen() const { return m_seen; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        m_seen = m_seen || event->type() == QEvent::FocusIn;
        return false;
    }

private:
    QWidget* m_widget;
    bool m_seen = false;
};

} // namespace

Result<Done> replayInput(Form& form, const RecordedInput& input) {
    Element* element = form.find(input.element);
    if (!element && input.element.endsWith(QLatin1String("(*)"))) {
        // A masked touch: every member then does the same, so any one acts it out. A family
        // that is not masked now names the member it was touched on; "(*)" there would let a
        // replay press a member it cannot name (cmdCall(*) starting some call).
        const QString familyName = input.element.chopped(3);
        if (Element* first = form.find(familyName + QStringLiteral("(0)"))) {
            const Family& family = form.family(familyName);
            if (!family.masked()) {
                return Failure{
                    QStringLiteral("line %1: %2 hides which member was touched, but %3 is not masked now")
                        .arg(input.line)
                        .arg(input.element, familyName)};
            }
            element = first;
        }
    }
    if (!element) {
        return Failure{QStringLiteral("line %1: no element \"%2\"").arg(input.line).arg(input.element)};
    }
    // The same rule as for a finger: what a visitor could not reach then, a replay cannot.
    if (!element->reachable()) {
        return Failure{QStringLiteral("line %1: %2 is hidden or covered: a visitor could not reach it")
                           .arg(input.line)
                           .arg(input.element)};
    }
    FocusInSeen focusIn(input.kind == QLatin1String("Focus") ? element->widget() : nullptr);
    if (!element->replay(input.kind, input.value)) {
        return Failure{QStringLiteral("line %1: %2 takes no %3 input like this one")
                           .arg(input.line)
                           .arg(input.element, input.kind)};
    }
    // Qt moves the focus only within the active window, and says nothing in one that is not
    // (offscreen, a fast replay): the element gets the focus event the visitor's touch gave
    // it, so that the same input line, GotFocus and handlers follow.
    if (focusIn.watching() && !focusIn.seen()) {
        QFocusEvent event(QEvent::FocusIn, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(element->widget(), &event);
    }
    return Done{};
}

} // namespace vexa
