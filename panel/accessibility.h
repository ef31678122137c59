#pragma once

#include "form/element_observer.h"

namespace vexa {

class FrmEntravo;

// Gives every element a visitor can touch a name a screen reader can say, in the language on the
// screen, and each picture with words its words; keeps the Call buttons' names in step with their
// rows, the decorative pictures out of a screen reader's way, and has each new status text read
// out. Made once every row exists; follows the captions while it lives.
class AccessibleNames final : public ElementObserver {
public:
    explicit AccessibleNames(FrmEntravo& frm);
    ~AccessibleNames() override;
    AccessibleNames(const AccessibleNames&) = delete;
    AccessibleNames& operator=(const AccessibleNames&) = delete;

    void captionChanged(const Element& element) override;

private:
    void nameInLanguage();
    void describeRow(int row);

    FrmEntravo& m_frm;
};

} // namespace vexa
