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

// The element becomes a status line: a screen reader reads out each new text it shows, at once,
// wherever the reader's focus is.
void makeStatusLine(const Element& element);
// The element's text has changed: a status line's new text is read out, unless it is empty or no
// visitor could see the line now. Nothing for other elements.
void announceStatusLine(const Element& element);

// The element is passed over in what a screen reader presents: its children, if any, stand in
// its place, as children of its own container.
void makeDecorative(const Element& element);

} // namespace vexa
