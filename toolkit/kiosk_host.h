#pragma once

#include "toolkit/pictures.h"

#include <QSize>
#include <QWidget>

namespace vexa {

// A full-screen stand for the panel's window in a lobby: it holds the window centred, fills
// the margin around it with the backdrop's own edge, shows no cursor and refuses every request
// to close (the panel stops only when its service is stopped).
class KioskHost final : public QWidget {
public:
    KioskHost(QString picturesDir, QString backdrop);

    // The largest scale at which a panel of `panel` pixels fits on `screen`.
    static double fittingScale(QSize screen, QSize panel);

    // Takes the panel's window in; call before the window is first shown.
    void adopt(QWidget* panelWindow, double scale);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PictureStore m_pictures;
    QString m_backdrop;
    double m_scale = 1.0;
    QWidget* m_panel = nullptr;
};

} // namespace vexa
