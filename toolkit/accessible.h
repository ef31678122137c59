#pragma once

// What assistive technology (a screen reader, through AT-SPI) sees of the elements. It follows
// the one reachability rule (isReachable): an element a finger cannot reach now is reported as
// not showing, and its actions do nothing, so that a screen reader offers only what a visitor
// could touch.

namespace vexa {

class Element;

// Called by each element with a widget when it is made and when it goes.
void exposeToAssistiveTechnology(Element& element);
void withdrawFromAssistiveTechnology(const Element& element);

// The element's Visible or place has been set: what a finger can reach may have changed. The
// elements whose reachability did change are reported, once, after the handler that set it.
void reachabilityMayHaveChanged(const Element& element);

// The element becomes a status line: a screen reader reads each text it announces out at once,
// wherever the reader's focus is.
void makeStatusLine(const Element& element);
// Has a status line's current text read out; nothing for other elements, or for a status line
// no visitor could see now.
void announceStatusLine(const Element& element);

} // namespace vexa
