#pragma once

#include "pictures/picture_store.h"

#include <QSize>
#include <QWidget>

namespace vexa {

// The scales the panel is drawn at, whether chosen with --scale or fitted to a kiosk's screen:
// below half size its texts are too small to read, and above 8 the pictures and the window
// take gigabytes for nothing a lobby screen could show.
inline constexpr double smallestScale = 0.5;
inline constexpr double largestScale = 8.0;

// A full-screen stand for the panel's window in a lobby: it holds the window centred, fills
// the margin around it with the backdrop's own edge, shows no cursor and refuses every request
// to close (the panel stops only when its service is stopped). No element shows a context
// menu: a long press, a right click or the Menu key gives a visitor nothing to choose.
class KioskHost final : public QWidget {
public:
    // Draws the margin from `backdrop` in `pictures`, the panel's own store: the picture the
    // panel shows is drawn once for both.
    KioskHost(PictureStore& pictures, QString backdrop);

    // The largest scale at which a panel of `panel` pixels fits on `screen`, within
    // smallestScale and largestScale (a tiny screen then shows the panel's middle).
    static double fittingScale(QSize screen, QSize panel);

    // Takes the panel's window in, and its caption as the host's own; call before the window
    // is first shown.
    void adopt(QWidget* panelWindow, double scale);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // In the middle of the host, wherever the host is.
    void placePanel();

    PictureStore& m_pictures;
    QString m_backdrop;
    double m_scale = 1.0;
    QWidget* m_panel = nullptr;
};

} // namespace vexa
