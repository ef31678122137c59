#pragma once

#include <QObject>

namespace vexa {

class FrmEntravo;

// A steel keypad wired as a USB keyboard: while the code box does not have the keyboard
// focus, the digit keys (top row or numeric pad), "*" and Escape press the keypad column's
// buttons, exactly as touches would.
class PhysicalKeypad final : public QObject {
public:
    explicit PhysicalKeypad(FrmEntravo& frm);
    ~PhysicalKeypad() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FrmEntravo& m_frm;
};

} // namespace vexa
