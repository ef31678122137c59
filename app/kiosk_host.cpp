#include "app/kiosk_host.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>

namespace vexa {

KioskHost::KioskHost(PictureStore& pictures, QString backdrop)
    : m_pictures(pictures), m_backdrop(std::move(backdrop)) {
    setCursor(Qt::BlankCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Nothing but the panel on the screen: where the compositor draws no frame (cage), Qt would
    // draw its own title bar, with buttons to close and minimise, across the top of the kiosk.
    setWindowFlag(Qt::FramelessWindowHint);
}

double KioskHost::fittingScale(QSize screen, QSize panel) {
    if (panel.isEmpty() || screen.isEmpty())
        return 1.0;
    const double fits = std::min(static_cast<double>(screen.width()) / panel.width(),
                                 static_cast<double>(screen.height()) / panel.height());
    return std::clamp(fits, smallestScale, largestScale);
}

void KioskHost::adopt(QWidget* panelWindow, double scale) {
    m_panel = panelWindow;
    m_scale = scale;
    // Window lists and screen readers name the kiosk as they would the panel's own window.
    setWindowTitle(panelWindow->windowTitle());
    setWindowIcon(panelWindow->windowIcon());
    panelWindow->setParent(this);
    // No cursor anywhere: the code box sets a text cursor of its own.
    for (QLineEdit* edit : panelWindow->findChildren<QLineEdit*>())
        edit->setCursor(Qt::BlankCursor);
    // One rule for every element, those the panel loads later (the directory's rows) included:
    // a context menu asked for anywhere in the kiosk is dropped before any widget sees it.
    qApp->installEventFilter(this);
    placePanel();
}

bool KioskHost::eventFilter(QObject* watched, QEvent* event) {
    return event->type() == QEvent::ContextMenu && watched->isWidgetType() &&
           static_cast<QWidget*>(watched)->window() == this;
}

void KioskHost::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap backdrop = m_pictures.pixmap(m_backdrop, m_scale);
    if (backdrop.isNull() || !m_panel) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    // The backdrop's left edge, one column wide, stretched across the screen at the height
    // where the panel shows it; above and below, that column's end colours.
    const QImage edge = backdrop.toImage().copy(1, 0, 1, backdrop.height());
    const int top = m_panel->y();
    painter.fillRect(QRect(0, 0, width(), top), edge.pixelColor(0, 0));
    painter.drawImage(QRect(0, top, width(), edge.height()), edge);
    painter.fillRect(QRect(0, top + edge.height(), width(), height()), edge.pixelColor(0, edge.height() - 1));
}

void KioskHost::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void KioskHost::resizeEvent(QResizeEvent*) {
    placePanel(); // the compositor decides the final size
}

void KioskHost::placePanel() {
    if (m_panel)
        m_panel->move(rect().center() - m_panel->rect().center());
}

} // namespace vexa
