#pragma once

#include <QObject>

namespace vexa {

class FrmEntravo;

// A steel keypad wired as a USB keyboard: the digit keys (top row or numeric pad), "*" and
// Escape press the keypad column's buttons, exactly as touches would, wherever the keyboard
// focus is (a visitor who touched the code box leaves it there).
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
