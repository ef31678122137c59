#pragma once

#include "form/element.h"

#include <functional>
#include <map>
#include <vector>

namespace vexa {

// Elements that share one name and one handler per event, told apart by their index.
class Family {
public:
    using IndexedHandler = std::function<void(int index)>;

    explicit Family(QString name) : m_name(std::move(name)) {}

    const QString& name() const { return m_name; }
    Element& member(int index) const { return *m_members.at(index); }
    bool contains(int index) const { return m_members.count(index) != 0; }
    std::vector<int> indexes() const;

    // While `condition` holds, the trace names the touched member "name(*)" instead of giving
    // its index: for keys whose choice is a secret, as the digits of an access code.
    void setMaskedWhile(std::function<bool()> condition) { m_masked = std::move(condition); }
    bool masked() const { return m_masked && m_masked(); }

    // Attaches `handler` to every member, present and future.
    void setHandler(Event event, IndexedHandler handler);
    void add(Element& member);

private:
    void attach(Element& member, Event event) const;

    QString m_name;
    std::map<int, Element*> m_members;
    std::map<Event, IndexedHandler> m_handlers;
    std::function<bool()> m_masked;
};

// A typed view of a family, so that panel code reads `cmdCall(3).setCaption(...)`.
template <class T> class FamilyOf {
public:
    explicit FamilyOf(Family& family) : m_family(&family) {}
    T& operator()(int index) const { return static_cast<T&>(m_family->member(index)); }
    Family& family() const { return *m_family; }

private:
    Family* m_family;
};

} // namespace vexa
