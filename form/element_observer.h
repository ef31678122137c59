#pragma once

namespace vexa {

class Element;

// What lies above the form layer and follows its elements (the bridge to assistive technology,
// the panel's names for them) hears of them through here, so that the form knows nothing of it.
// Only elements with a place on the screen are told of. An observer attached after elements
// were made is told of each of them first, and one detached is told that each goes. Each hears
// only what it overrides.
class ElementObserver {
public:
    virtual ~ElementObserver() = default;

    // The element is made, its widget placed and shown as the table says.
    virtual void elementMade(Element&) {}
    // The element goes, its widget still there.
    virtual void elementGoes(const Element&) {}
    // Its Left, Top or Visible has been set: what a finger can reach may have changed.
    virtual void placeOrVisibilitySet(const Element&) {}
    // A label's or a button's caption has been set to a new text: the one way a caption's
    // change is heard.
    virtual void captionChanged(const Element&) {}
};

} // namespace vexa
