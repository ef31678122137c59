#pragma once

namespace vexa {

class Element;

// What lies above the form layer and follows its elements (the bridge to assistive technology)
// hears of them through here, so that the form knows nothing of it. Only elements with a place
// on the screen are told of. A form has one observer at most: one attached after elements were
// made is told of each of them first, and one detached is told that each goes.
class ElementObserver {
public:
    virtual ~ElementObserver() = default;

    // The element is made, its widget placed and shown as the table says.
    virtual void elementMade(Element& element) = 0;
    // The element goes, its widget still there.
    virtual void elementGoes(const Element& element) = 0;
    // Its Left, Top or Visible has been set: what a finger can reach may have changed.
    virtual void placeOrVisibilitySet(const Element& element) = 0;
    // A label's caption has been set to a new text.
    virtual void captionChanged(const Element& element) = 0;
};

} // namespace vexa
