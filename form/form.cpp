/*
 * Builds the window and its elements from the element table, and keeps the elements findable by
 * name, by widget and by family. build creates each row in table order, so a container must come
 * before what it holds; it then stacks the widgets and sets the tab order. loadMember adds a
 * family member later in the same way. show centres the window and gives the first focus, and load
 * traces the window's Load before its handler. ElementWatcher turns focus and key events on
 * element widgets into GotFocus events and refusals.
 */
#include "form/form.h"

#include "form/element_observer.h"
#include "form/widgets.h"
#include "pictures/picture_store.h"
#include "trace/trace.h"

#include <QApplication>
#include <QFocusEvent>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <stdexcept>

namespace vexa {

namespace {

// Watches what reaches the elements' widgets: raises GotFocus on the element that receives the
// focus (a focus the visitor moved by touch or by the tab key is an input of its own), and
// keeps keys from an element a finger could not reach now. Tab still moves the focus on.
class ElementWatcher final : public QObject {
public:
    explicit ElementWatcher(const Form& form) : m_form(form) {}

protected:
    // Returning true stops the event; a FocusIn always goes on, so an unreachable widget still
    // takes the focus even though its keys are kept from it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::FocusIn && type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return false;
        Element* element = m_form.elementOf(static_cast<QWidget*>(watched));
        if (!element)
            return false;
        if (type != QEvent::FocusIn) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            return key != Qt::Key_Tab && key != Qt::Key_Backtab && !element->reachable();
        }
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Only a focus moved by mouse, Tab or Backtab is recorded, and only when a GotFocus
        // handler would hear it; GotFocus itself is raised for every focus.
        if (element->hasHandler(Event::GotFocus) &&
            (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
             reason == Qt::BacktabFocusReason))
            m_form.recordInput(element->name(), "Focus");
        element->raise(Event::GotFocus);
        return false;
    }

private:
    const Form& m_form;
};

} // namespace

Form::Form(Clock& clock, Trace& trace, PictureStore& pictures, Units units)
    : m_clock(clock), m_trace(trace), m_pictures(pictures), m_units(units),
      m_palette(QApplication::style()->standardPalette()),
      m_elementWatcher(std::make_unique<ElementWatcher>(*this)) {}

Form::~Form() {
    // Elements go before their widgets, which the window owns.
    m_elements.clear();
}

QWidget* Form::window() const {
    return m_window.get();
}

void Form::build(const WindowDesign& window, std::span<const ElementDesign> table) {
    m_window = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                      Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                                      Qt::MSWindowsFixedSizeDialogHint);
    m_windowName = window.name;
    m_window->setObjectName(window.name);
    m_window->setWindowTitle(window.caption);
    m_window->setFixedSize(m_units.px(window.width), m_units.px(window.height));
    m_window->setAutoFillBackground(true);
    if (!window.icon.isEmpty()) {
        QIcon icon;
        // Sizes 16 and 32 ask the store for scales 0.5 and 1.0; a pixmap the store cannot give is
        // left out, so the icon may end up empty.
        for (const double size : {16.0, 32.0}) {
            const QPixmap pixmap = m_pictures.pixmap(window.icon, size / 32.0);
            if (!pixmap.isNull())
                icon.addPixmap(pixmap);
        }
        m_window->setWindowIcon(icon);
    }

    for (const ElementDesign& design : table)
        create(design);
    // Qt puts the newest sibling in front; raising back to front leaves the table's order.
    for (auto it = m_elements.rbegin(); it != m_elements.rend(); ++it)
        if (QWidget* w = (*it)->widget())
            w->raise();
    // Runs once every element exists, so that both widgets of each tab pair are there.
    orderTabs();
}

Element& Form::element(const QString& name) const {
    if (Element* e = find(name))
        return *e;
    throw std::out_of_range("no element named " + name.toStdString());
}

Element* Form::find(const QString& name) const {
    const auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

// For example: element lblStatus is a Label in the element table, not a CommandButton.
QString Form::kindMismatch(const Element& element, Kind expected) {
    return QStringLiteral("element %1 is a %2 in the element table, not a %3")
        .arg(element.name(), QLatin1String(kindName(element.kind())), QLatin1String(kindName(expected)));
}

Family& Form::family(const QString& name) const {
    const auto it = m_families.find(name);
    if (it == m_families.end())
        throw std::out_of_range("no element family named " + name.toStdString());
    return *it->second;
}

QWidget* Form::parentFor(const QString& container) const {
    if (container.isEmpty())
        return m_window.get();
    // The container must already have been created, so it has to stand earlier in the table;
    // otherwise element throws out_of_range.
    Element& parent = element(container);
    if (parent.kind() == Kind::PictureBox)
        return static_cast<PictureBox&>(parent).client();
    return parent.widget();
}

Element& Form::create(ElementDesign design) {
    // Timers get no parent and no widget, so they are never found by widget, stacked, put in the
    // tab order or listed.
    QWidget* parent = design.kind == Kind::Timer ? nullptr : parentFor(design.container);
    const double scale = m_units.scale;
    std::unique_ptr<Element> element;
    switch (design.kind) {
    case Kind::PictureBox: {
        // Each widget is built from the design's fields before the design is moved into its
        // element.
        auto* w = new PictureWidget(parent, m_pictures, design.picture, design.border, scale);
        element = std::make_unique<PictureBox>(*this, std::move(design), w);
        break;
    }
    case Kind::Frame: {
        auto* w = new FrameWidget(parent, design.border);
        w->setCaption(design.text);
        element = std::make_unique<Frame>(*this, std::move(design), w);
        break;
    }
    case Kind::Label:
        element = std::make_unique<Label>(*this, design, new LabelWidget(parent));
        break;
    case Kind::CommandButton: {
        auto* w = new ButtonWidget(parent, m_pictures, design.picture, design.pressedPicture, scale);
        element = std::make_unique<CommandButton>(*this, std::move(design), w);
        break;
    }
    case Kind::TextBox:
        element = std::make_unique<TextBox>(*this, design, new TextWidget(parent));
        break;
    case Kind::VScrollBar:
        element = std::make_unique<ScrollBar>(*this, design, new QScrollBar(Qt::Vertical, parent));
        break;
    case Kind::Timer:
        element = std::make_unique<Timer>(*this, design);
        break;
    }

    Element& result = *element;
    // The key is the full name, as cmdKeypad(3) for index 3, so every family member can also be
    // found on its own.
    m_byName[result.name()] = &result;
    if (result.widget())
        m_byWidget.insert(result.widget(), &result);
    // A row with an index joins the family under its base name, and the family is made with its
    // first member; add attaches any family handlers already set.
    if (result.index() >= 0) {
        auto& family = m_families[result.baseName()];
        if (!family)
            family = std::make_unique<Family>(result.baseName());
        family->add(result);
    }
    m_elements.push_back(std::move(element));
    return result;
}

Element& Form::loadMember(const QString& familyName, int index) {
    // Member 0 must exist, because its design, with every property set on it since, is the
    // template: the new member starts with its caption, place and tabIndex, but hidden.
    const Element& first = family(familyName).member(0);
    if (family(familyName).contains(index))
        throw std::invalid_argument("element " + familyName.toStdString() + " already has member " +
                                    std::to_string(index));
    ElementDesign design = first.design();
    design.index = index;
    design.visible = false;
    Element& member = create(std::move(design));
    // With the same tabIndex as member 0, the stable sort puts the new member after every earlier
    // element with that tabIndex; for example, members 0 and 4 at tabIndex 5 are tabbed in that
    // order.
    orderTabs();
    return member;
}

void Form::orderTabs() {
    std::vector<Element*> ordered;
    for (const auto& e : m_elements)
        if (e->widget() && e->design().tabIndex >= 0)
            ordered.push_back(e.get());
    // Ties keep the order of m_elements, which is creation order; rows with tabIndex -1 or no
    // widget stay out of the chain.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Element* a, const Element* b) {
        return a->design().tabIndex < b->design().tabIndex;
    });
    for (size_t i = 1; i < ordered.size(); ++i)
        QWidget::setTabOrder(ordered[i - 1]->widget(), ordered[i]->widget());
}

// Writes one compact JSON object per line for each element with a widget, e.g.
// {"name":"lblStatus","kind":"Label","x":8,"y":16,"width":120,"height":20,"visible":true}. visible
// uses isVisibleTo, so it is meaningful before the window is shown.
QByteArray Form::elementList() const {
    QByteArray out;
    for (const auto& e : m_elements) {
        const QWidget* w = e->widget();
        if (!w)
            continue;
        // Within the window's inner area, or on the screen where a full-screen host holds it.
        const QRect place(w->mapTo(m_window->window(), QPoint(0, 0)), w->size());
        const QJsonObject line{{QStringLiteral("name"), e->name()},
                               {QStringLiteral("kind"), QLatin1String(kindName(e->kind()))},
                               {QStringLiteral("x"), place.x()},
                               {QStringLiteral("y"), place.y()},
                               {QStringLiteral("width"), place.width()},
                               {QStringLiteral("height"), place.height()},
                               {QStringLiteral("visible"), w->isVisibleTo(m_window.get())}};
        out += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    }
    return out;
}

// The Load line is traced before the handler runs, so it comes before anything the handler traces.
void Form::load(const std::function<void()>& handler) {
    m_trace.event(m_windowName, "Load");
    handler();
}

void Form::show() {
    // Inside a host (a kiosk's full screen) the window stands where the host puts it.
    const QScreen* screen = m_window->screen();
    // Only a top-level window is centred on the screen's available area.
    if (!m_window->parentWidget() && screen) {
        QRect frame = m_window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
    m_window->show();
    // The focus starts on the first element in tab order that can take it.
    std::vector<Element*> candidates;
    for (const auto& e : m_elements)
        if (e->widget() && e->design().tabIndex >= 0 && e->tabStop() &&
            e->widget()->isVisibleTo(m_window.get()))
            candidates.push_back(e.get());
    const auto first =
        std::min_element(candidates.begin(), candidates.end(), [](const Element* a, const Element* b) {
            return a->design().tabIndex < b->design().tabIndex;
        });
    // min_element gives the first of equal tabIndexes, which is the earliest created.
    // ActiveWindowFocusReason keeps this focus out of the recorded input, while GotFocus is still
    // raised.
    if (first != candidates.end())
        (*first)->widget()->setFocus(Qt::ActiveWindowFocusReason);
}

void Form::addElementObserver(ElementObserver& observer) {
    // Adding the same observer twice does nothing; a new observer is told of every element with a
    // widget already made, in creation order.
    if (std::find(m_observers.begin(), m_observers.end(), &observer) != m_observers.end())
        return;
    m_observers.push_back(&observer);
    for (const auto& e : m_elements)
        if (e->widget())
            observer.elementMade(*e);
}

void Form::removeElementObserver(ElementObserver& observer) {
    const auto found = std::find(m_observers.begin(), m_observers.end(), &observer);
    // An observer that is not attached hears nothing; a removed one is told that each element with
    // a widget goes.
    if (found == m_observers.end())
        return;
    m_observers.erase(found);
    for (const auto& e : m_elements)
        if (e->widget())
            observer.elementGoes(*e);
}

// The trace takes the kind first and the element's name second.
void Form::recordInput(const QString& element, const char* kind, const QVariant& value) const {
    m_trace.input(kind, element, value);
}

} // namespace vexa
