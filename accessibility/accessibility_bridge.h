#pragma once

// What assistive technology (a screen reader, through AT-SPI) sees of the elements. It follows
// the one reachability rule (isReachable): an element a finger cannot reach now is reported as
// not showing, and its actions do nothing, so that a screen reader offers only what a visitor
// could touch.

#include "form/element_observer.h"

namespace vexa {

class Element;
class Form;

// Exposes the elements of one form to assistive technology while it lives: those made before it
// and after, each until it goes. Whoever builds the form attaches it.
class AccessibilityBridge final : public ElementObserver {
public:
    explicit AccessibilityBridge(Form& form);
    ~AccessibilityBridge() override;
    AccessibilityBridge(const AccessibilityBridge&) = delete;
    AccessibilityBridge& operator=(const AccessibilityBridge&) = delete;

    void elementMade(Element& element) override;
    void elementGoes(const Element& element) override;
    // What a finger can reach may have changed: the elements whose reachability did change are
    // reported, once, after the handler that set it.
    void placeOrVisibilitySet(const Element& element) override;
    // A status line's new text is read out, unless it is empty or no visitor could see the
    // line now. Nothing for other elements.
    void captionChanged(const Element& element) override;

private:
    Form& m_form;
};

// The element becomes a status line: each time its text changes, a screen reader reads the new
// text out at once, wherever the reader's focus is, when a visitor could see the line. An
// emptied line is not read.
void makeStatusLine(const Element& element);

// The element is passed over in what a screen reader presents, as a picture of nothing to read:
// its children, if any, stand in its place, as children of its own container. Its focus and tab
// stop stay as they are.
void makeDecorative(const Element& element);

} // namespace vexa
