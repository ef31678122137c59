#include "accessibility/accessibility_bridge.h"

#include "form/element.h"
#include "form/form.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace vexa {

namespace {

struct Exposed {
    Element* element = nullptr;
    bool statusLine = false;
    bool decorative = false;
    // What assistive technology was last told: showing or not.
    bool showing = true;
};

// Keyed by widget: the interface Qt keeps for a widget may outlive its element, and then finds
// nothing here and acts on nothing.
QHash<const QWidget*, Exposed>& exposedWidgets() {
    static QHash<const QWidget*, Exposed> widgets;
    return widgets;
}

Exposed* exposedFor(const QWidget* widget) {
    const auto it = exposedWidgets().find(widget);
    return it == exposedWidgets().end() ? nullptr : &*it;
}

// A decorative element, or the inner area of a decorative picture box.
bool passedOver(const QWidget* widget) {
    if (const Exposed* exposed = exposedFor(widget))
        return exposed->decorative;
    const QWidget* parent = widget->parentWidget();
    const Exposed* box = parent ? exposedFor(parent) : nullptr;
    return box && box->decorative && box->element->kind() == Kind::PictureBox;
}

// A widget's children as a screen reader meets them: one passed over gives way to its own.
QList<QWidget*> presentedChildren(const QWidget* widget) {
    QList<QWidget*> out;
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow())
            continue;
        if (passedOver(child))
            out += presentedChildren(child);
        else
            out << child;
    }
    return out;
}

QObject* presentedParent(const QWidget* widget) {
    QWidget* parent = widget->parentWidget();
    while (parent && passedOver(parent))
        parent = parent->parentWidget();
    return parent ? static_cast<QObject*>(parent) : qApp;
}

// The panel's tree for a screen reader, with the decorative elements taken out of it.
template <class Base> class Presented : public Base {
public:
    using Base::Base;

    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(presentedParent(this->widget()));
    }
    int childCount() const override { return static_cast<int>(presentedChildren(this->widget()).size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> children = presentedChildren(this->widget());
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children[index])
                                                     : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? static_cast<int>(
                           presentedChildren(this->widget()).indexOf(qobject_cast<QWidget*>(child->object())))
                     : -1;
    }
};

QAccessible::Role roleOf(Kind kind) {
    switch (kind) {
    case Kind::PictureBox:
        return QAccessible::Pane;
    case Kind::Frame:
        return QAccessible::Grouping;
    case Kind::Label:
        return QAccessible::StaticText;
    case Kind::CommandButton:
        return QAccessible::Button;
    case Kind::TextBox:
        return QAccessible::EditableText;
    case Kind::VScrollBar:
        return QAccessible::ScrollBar;
    case Kind::Timer:
        break;
    }
    return QAccessible::Client;
}

// An element's widget as a screen reader meets it. Qt's own interfaces for these widgets are
// not public, so the few parts a screen reader uses are written here against the widgets'
// public API: name and value, state, the press action, the code box's text and the scroll
// bar's value.
class ElementAccessible final : public Presented<QAccessibleWidget>,
                                public QAccessibleValueInterface,
                                public QAccessibleTextInterface {
public:
    ElementAccessible(QWidget* widget, Kind kind)
        : Presented<QAccessibleWidget>(widget, roleOf(kind)), m_kind(kind) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface && m_kind == Kind::VScrollBar)
            return static_cast<QAccessibleValueInterface*>(this);
        if (type == QAccessible::TextInterface && m_kind == Kind::TextBox)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::Role role() const override {
        const Exposed* exposed = exposedFor(widget());
        return exposed && exposed->statusLine ? QAccessible::Notification : QAccessibleWidget::role();
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // Shown but covered: as far off the screen as a finger is concerned.
        if (const Exposed* exposed = exposedFor(widget());
            !state.invisible && exposed && !exposed->element->reachable())
            state.offscreen = true;
        if (m_kind == Kind::TextBox)
            state.editable = true;
        if (m_kind == Kind::CommandButton && button()->isDown())
            state.pressed = true;
        return state;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            if (!widget()->accessibleName().isEmpty())
                return widget()->accessibleName();
            switch (m_kind) {
            case Kind::CommandButton:
                return button()->text();
            case Kind::Label:
                return static_cast<const QLabel*>(widget())->text().trimmed();
            case Kind::Frame:
                if (const Exposed* exposed = exposedFor(widget()))
                    return exposed->element->design().text;
                break;
            default:
                break;
            }
        } else if (t == QAccessible::Value) {
            if (m_kind == Kind::TextBox)
                return edit()->displayText(); // stars for an access code, as the box shows it
            if (m_kind == Kind::VScrollBar)
                return QString::number(bar()->value());
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (pressable())
            names.prepend(pressAction()); // the first action is the one a screen reader offers
        return names;
    }

    // Listed also while covered, so that the reader learns nothing happens then, exactly as
    // nothing happens to a finger on a covered element.
    void doAction(const QString& name) override {
        const Exposed* exposed = exposedFor(widget());
        if (!exposed || !exposed->element->reachable())
            return;
        if (name == pressAction() && pressable()) {
            exposed->element->press(); // the same input as a touch
            return;
        }
        QAccessibleWidget::doAction(name);
    }

    // The scroll bar's value.
    QVariant currentValue() const override { return bar()->value(); }
    void setCurrentValue(const QVariant& value) override {
        if (const Exposed* exposed = exposedFor(widget()); exposed && exposed->element->reachable())
            bar()->setValue(value.toInt());
    }
    QVariant maximumValue() const override { return bar()->maximum(); }
    QVariant minimumValue() const override { return bar()->minimum(); }
    QVariant minimumStepSize() const override { return bar()->singleStep(); }

    // The code box's text, as it shows it.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && edit()->hasSelectedText()) {
            *startOffset = edit()->selectionStart();
            *endOffset = *startOffset + edit()->selectionLength();
        }
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0)
            edit()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0)
            edit()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override {
        return edit()->displayText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(edit()->displayText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint& point) const override {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    bool pressable() const {
        if (m_kind == Kind::CommandButton)
            return true;
        const Exposed* exposed = exposedFor(widget());
        return m_kind == Kind::Label && exposed && exposed->element->hasHandler(Event::Click);
    }
    QPushButton* button() const { return static_cast<QPushButton*>(widget()); }
    QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }
    QScrollBar* bar() const { return static_cast<QScrollBar*>(widget()); }

    Kind m_kind;
};

// A picture box's inner area, which holds its children: showing exactly when its box is.
class ClientAccessible final : public Presented<QAccessibleWidget> {
public:
    explicit ClientAccessible(QWidget* widget) : Presented<QAccessibleWidget>(widget, QAccessible::Client) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (const Exposed* box = exposedFor(widget()->parentWidget());
            !state.invisible && box && !box->element->reachable())
            state.offscreen = true;
        return state;
    }
};

bool holdsElements(const QWidget* window) {
    const auto children = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    return std::any_of(children.begin(), children.end(), [](const QWidget* w) { return exposedFor(w); });
}

QAccessibleInterface* elementAccessible(const QString&, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (const Exposed* exposed = exposedFor(widget))
        return new ElementAccessible(widget, exposed->element->kind());
    const QWidget* parent = widget->parentWidget();
    if (const Exposed* box = parent ? exposedFor(parent) : nullptr;
        box && box->element->kind() == Kind::PictureBox)
        return new ClientAccessible(widget);
    // The panel's own window, named by its title, is a window to a screen reader.
    if (widget->isWindow() && holdsElements(widget))
        return new Presented<QAccessibleWidget>(widget, QAccessible::Window);
    return nullptr;
}

void tell(QWidget* widget, bool showing) {
    QAccessibleEvent event(widget, showing ? QAccessible::ObjectShow : QAccessible::ObjectHide);
    QAccessible::updateAccessibility(&event);
}

void reportReachability(const QWidget* window) {
    for (Exposed& exposed : exposedWidgets()) {
        QWidget* widget = exposed.element->widget();
        if (widget->window() != window)
            continue;
        const bool showing = exposed.element->reachable();
        if (showing == exposed.showing)
            continue;
        exposed.showing = showing;
        // A status line coming into view has nothing new to say: its text is read when it
        // changes. A decorative element is no part of what a screen reader knows.
        if (!exposed.decorative && !(exposed.statusLine && showing))
            tell(widget, showing);
    }
}

constexpr char reachabilityCheckPending[] = "vexaReachabilityCheckPending";

} // namespace

AccessibilityBridge::AccessibilityBridge(Form& form) : m_form(form) {
    m_form.addElementObserver(*this);
}

AccessibilityBridge::~AccessibilityBridge() {
    m_form.removeElementObserver(*this);
}

void AccessibilityBridge::elementMade(Element& element) {
    static const bool installed = [] {
        QAccessible::installFactory(elementAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    QWidget* widget = element.widget();
    if (!widget)
        return;
    exposedWidgets().insert(widget, Exposed{.element = &element});
    if (!QAccessible::isActive())
        return;
    // An interface Qt made for the widget before it became an element's is dropped, so that
    // the next question gets the element's.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (iface && !dynamic_cast<ElementAccessible*>(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    // Likewise the window's, made before it held any element.
    QWidget* window = widget->window();
    QAccessibleInterface* windowIface =
        window != widget ? QAccessible::queryAccessibleInterface(window) : nullptr;
    if (windowIface && windowIface->role() != QAccessible::Window && holdsElements(window))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(windowIface));
}

void makeDecorative(const Element& element) {
    if (Exposed* exposed = exposedFor(element.widget()))
        exposed->decorative = true;
}

void AccessibilityBridge::elementGoes(const Element& element) {
    exposedWidgets().remove(element.widget());
}

void AccessibilityBridge::placeOrVisibilitySet(const Element& element) {
    QWidget* widget = element.widget();
    if (!widget || !QAccessible::isActive())
        return;
    // One look over the window after the handler, however many elements it shows or hides.
    QWidget* window = widget->window();
    if (window->property(reachabilityCheckPending).toBool())
        return;
    window->setProperty(reachabilityCheckPending, true);
    QTimer::singleShot(0, window, [window] {
        window->setProperty(reachabilityCheckPending, false);
        reportReachability(window);
    });
}

void makeStatusLine(const Element& element) {
    if (Exposed* exposed = exposedFor(element.widget()))
        exposed->statusLine = true;
}

void AccessibilityBridge::captionChanged(const Element& element) {
    QWidget* widget = element.widget();
    Exposed* exposed = exposedFor(widget);
    if (!exposed || !exposed->statusLine || element.design().text.isEmpty() || !element.reachable())
        return;
    // A notification that shows is what a screen reader reads out without the focus on it; the
    // line itself stays shown, so it is shown anew for each text.
    exposed->showing = true;
    tell(widget, true);
}

} // namespace vexa
