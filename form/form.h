#pragma once

#include "form/element.h"
#include "form/element_observer.h"
#include "form/family.h"
#include "form/units.h"

#include <QHash>
#include <QObject>
#include <QPalette>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

class QWidget;

namespace vexa {

class Clock;
class ElementObserver;
class PictureStore;
class Trace;

struct WindowDesign {
    QString name;
    QString caption;
    float width = 0; // inner area, twips
    float height = 0;
    QString icon; // picture name
};

// The window and its elements, built from one element table. Panel code finds its elements
// here by name and talks only to them; the Qt widgets stay behind the elements.
class Form {
public:
    Form(Clock& clock, Trace& trace, PictureStore& pictures, Units units = {});
    ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Creates the window and every element of `table`. Within a container the table lists
    // elements front to back; a container comes before what it holds.
    void build(const WindowDesign& window, std::span<const ElementDesign> table);

    QWidget* window() const;
    // "lblStatus" or "cmdKeypad(3)"; throws std::out_of_range for an unknown name.
    Element& element(const QString& name) const;
    Element* find(const QString& name) const;
    // The element as the kind the caller expects; throws std::invalid_argument, naming the
    // element, when the table made it another kind.
    template <class T> T& get(const QString& name) const { return as<T>(element(name)); }
    Family& family(const QString& name) const;
    template <class T> FamilyOf<T> familyOf(const QString& name) const {
        Family& members = family(name);
        // The view casts whichever member it is asked for; members loaded later are copies of
        // member 0.
        for (const int index : members.indexes())
            as<T>(members.member(index));
        return FamilyOf<T>(members);
    }
    // Creates member `index` of a family as a copy of member 0 that starts hidden.
    Element& loadMember(const QString& familyName, int index);
    const std::vector<std::unique_ptr<Element>>& elements() const { return m_elements; }

    // Every element that has a place on screen, one JSON object a line, in the table's order:
    // {"name":"cmdKeypad(3)","kind":"CommandButton","x":..,"y":..,"width":..,"height":..,
    // "visible":true}, in pixels at the form's scale, x and y within the window's inner area.
    // Scripts and benchmarks find an element's place here instead of working it out.
    QByteArray elementList() const;

    // Delivers the window's Load event to `handler`, through the trace.
    void load(const std::function<void()>& handler);
    // Shows the window, centred on its screen unless a host holds it, the focus on the first
    // element in tab order.
    void show();

    Clock& clock() const { return m_clock; }
    Trace& trace() const { return m_trace; }
    PictureStore& pictures() const { return m_pictures; }
    const Units& units() const { return m_units; }
    const QPalette& basePalette() const { return m_palette; }
    QObject& elementWatcher() const { return *m_elementWatcher; }
    Element* elementOf(const QWidget* widget) const { return m_byWidget.value(widget, nullptr); }

    // Whoever follows the elements from above (see ElementObserver), in the order attached. An
    // observer attached is told of every element made so far, one detached that each goes.
    void addElementObserver(ElementObserver& observer);
    void removeElementObserver(ElementObserver& observer);
    // Tells each observer, through `tell(observer)`.
    template <class Tell> void tellObservers(const Tell& tell) const {
        for (ElementObserver* observer : m_observers)
            tell(*observer);
    }

    // Writes a visitor's input to the trace, before the handlers it causes.
    void recordInput(const QString& element, const char* kind, const QVariant& value = {}) const;

private:
    template <class T> static T& as(Element& element) {
        if (auto* typed = dynamic_cast<T*>(&element))
            return *typed;
        throw std::invalid_argument(kindMismatch(element, T::designKind).toStdString());
    }
    static QString kindMismatch(const Element& element, Kind expected);
    Element& create(ElementDesign design);
    QWidget* parentFor(const QString& container) const;
    void orderTabs();

    Clock& m_clock;
    Trace& m_trace;
    PictureStore& m_pictures;
    Units m_units;
    QPalette m_palette;
    std::vector<ElementObserver*> m_observers;
    QString m_windowName;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QObject> m_elementWatcher;
    std::vector<std::unique_ptr<Element>> m_elements; // declared after the window: destroyed first
    std::map<QString, Element*> m_byName;
    QHash<const QWidget*, Element*> m_byWidget;
    std::map<QString, std::unique_ptr<Family>> m_families;
};

} // namespace vexa
