/*
 * Keeps a family's members by index and gives each member, for every event that has a family
 * handler, its own handler that calls the shared one with the member's index. setHandler and add
 * may come in either order.
 */
#include "form/family.h"

namespace vexa {

std::vector<int> Family::indexes() const {
    std::vector<int> result;
    for (const auto& [index, member] : m_members)
        result.push_back(index);
    return result;
}

void Family::setHandler(Event event, IndexedHandler handler) {
    m_handlers[event] = std::move(handler);
    for (const auto& [index, member] : m_members)
        attach(*member, event);
}

void Family::add(Element& member) {
    m_members[member.index()] = &member;
    member.m_family = this;
    for (const auto& [event, handler] : m_handlers)
        attach(member, event);
}

void Family::attach(Element& member, Event event) const {
    member.setHandler(event, [handler = m_handlers.at(event), index = member.index()] { handler(index); });
}

} // namespace vexa
