/*
 * Holds the reach rule and the Qt widgets behind the form's elements. reachableRegion takes a
 * widget's rectangle or mask in window coordinates, climbs through its containers, clipping to
 * each and removing the visible siblings stacked in front, then maps the result back; the label's
 * click, the button's hit test, isReachableAt and isReachable all rest on it. borderWidth and
 * paintBorder share the Border looks: the picture box insets its client child by borderWidth and
 * draws the border over its picture, while a frame draws only the etched look. Pictures come from
 * the PictureStore at the widget's scale on every paint.
 */
#include "form/widgets.h"

#include "pictures/picture_store.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace vexa {

namespace {

// The widget's footprint in `top`'s coordinates: its rectangle, or its mask where it has one.
QRegion footprint(const QWidget* widget, const QWidget* top) {
    const QRegion shape = widget->mask().isEmpty() ? QRegion(widget->rect()) : widget->mask();
    return shape.translated(widget->mapTo(top, QPoint(0, 0)));
}

} // namespace

QRegion reachableRegion(const QWidget* widget) {
    // isVisible is false when the widget or any ancestor is hidden, so a hidden container empties
    // the region here.
    if (!widget->isVisible())
        return {};
    const QWidget* top = widget->window();
    QRegion region = footprint(widget, top);
    // Each pass handles one level, from the widget up to the window; the walk stops early once
    // nothing is left to cut.
    for (const QWidget* level = widget; level != top && !region.isEmpty(); level = level->parentWidget()) {
        const QWidget* container = level->parentWidget();
        // Clips to the container's own rectangle, so parts scrolled or sized outside it drop out.
        region &= QRegion(QRect(container->mapTo(top, QPoint(0, 0)), container->size()));
        // Siblings later in the list lie in front; a touch on them never reaches this one.
        const QObjectList& siblings = container->children();
        for (qsizetype i = siblings.indexOf(level) + 1; i < siblings.size(); ++i) {
            const auto* sibling = qobject_cast<const QWidget*>(siblings[i]);
            // Separate windows, hidden widgets and widgets that let mouse events through take
            // nothing away, since a touch passes them by.
            if (sibling && !sibling->isWindow() && sibling->isVisible() &&
                !sibling->testAttribute(Qt::WA_TransparentForMouseEvents))
                region -= footprint(sibling, top);
        }
    }
    // Back to the widget's coordinates, matching the points callers test.
    return region.translated(-widget->mapTo(top, QPoint(0, 0)));
}

bool isReachableAt(const QWidget* widget, QPoint point) {
    // A point outside the widget's rectangle fails at once, without building the region.
    return widget->rect().contains(point) && reachableRegion(widget).contains(point);
}

bool isReachable(const QWidget* widget) {
    return !reachableRegion(widget).isEmpty();
}

// Flat is at least 1 pixel and Sunken at least 2; at scale 1.5 they give 2 and 3. Etched and None
// fall to the default and reserve 0.
int borderWidth(Border border, double scale) {
    switch (border) {
    case Border::Flat:
        return qMax(1, qRound(scale));
    case Border::Sunken:
        return qMax(2, qRound(2 * scale));
    default:
        return 0;
    }
}

void paintBorder(QPainter& painter, const QRect& rect, Border border) {
    // Pulling in by half a pixel puts 1-pixel lines on pixel centres, inside the rectangle.
    const QRectF r = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    // Saved and restored, so the pen and brush set here stay out of the caller's painter.
    painter.save();
    painter.setBrush(Qt::NoBrush);
    switch (border) {
    case Border::Flat:
        painter.setPen(QColor(0x40, 0x40, 0x40));
        painter.drawRect(r);
        break;
    case Border::Sunken: {
        // Two bevels: grey over dark at the top and left, white over light at the bottom and right.
        const QColor shades[4] = {QColor(0x80, 0x80, 0x80), QColor(0x40, 0x40, 0x40), Qt::white,
                                  QColor(0xD4, 0xD0, 0xC8)};
        // Ring 0 is the outer edge and ring 1 the one just inside it, so at scale 1 the bevel
        // fills the 2 pixels borderWidth reserves.
        for (int ring = 0; ring < 2; ++ring) {
            const QRectF b = r.adjusted(ring, ring, -ring, -ring);
            painter.setPen(shades[ring]);
            painter.drawLine(b.topLeft(), b.topRight());
            painter.drawLine(b.topLeft(), b.bottomLeft());
            painter.setPen(shades[2 + ring]);
            painter.drawLine(b.bottomLeft(), b.bottomRight());
            painter.drawLine(b.topRight(), b.bottomRight());
        }
        break;
    }
    // A grey rectangle and a white one offset by a pixel make the groove.
    case Border::Etched:
        painter.setPen(QColor(0xA0, 0xA0, 0xA0));
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::white);
        painter.drawRect(r.adjusted(1, 1, 0, 0));
        break;
    case Border::None:
        break;
    }
    painter.restore();
}

PictureWidget::PictureWidget(QWidget* parent, PictureStore& store, QString picture, Border border,
                             double scale)
    : QWidget(parent), m_store(store), m_picture(std::move(picture)), m_border(border), m_scale(scale),
      m_client(new QWidget(this)) {
    // Qt fills the background from the palette before paintEvent, which gives the box its colour.
    setAutoFillBackground(true);
}

void PictureWidget::resizeEvent(QResizeEvent*) {
    const int b = borderWidth(m_border, m_scale);
    // The client sits inside the border so children never cover it; with an etched border the
    // width is 0 and the client fills the box.
    m_client->setGeometry(rect().adjusted(b, b, -b, -b));
}

void PictureWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int b = borderWidth(m_border, m_scale);
    if (!m_picture.isEmpty()) {
        const QPixmap pixmap = m_store.pixmap(m_picture, m_scale);
        if (!pixmap.isNull()) {
            // The clip keeps a picture larger than the box off the border; clipping is turned off
            // again so the border that follows is drawn whole.
            painter.setClipRect(rect().adjusted(b, b, -b, -b));
            painter.drawPixmap(b, b, pixmap);
            painter.setClipping(false);
        }
    }
    // Drawn last, so the border lies over the picture.
    paintBorder(painter, rect(), m_border);
}

void FrameWidget::setCaption(const QString& caption) {
    m_caption = caption;
    update();
}

void FrameWidget::paintEvent(QPaintEvent*) {
    // Any border other than Etched leaves the frame undrawn.
    if (m_border != Border::Etched)
        return;
    QPainter painter(this);
    const QFontMetrics metrics(font());
    // The border runs through the middle of the caption's line.
    const int top = m_caption.isEmpty() ? 0 : metrics.height() / 2;
    paintBorder(painter, rect().adjusted(0, top, 0, 0), Border::Etched);
    if (!m_caption.isEmpty()) {
        // The caption starts half a line height in from the left; 4 extra pixels leave 2 on each
        // side of the centred text.
        const int x = qRound(metrics.height() * 0.5);
        const QRect textRect(x, 0, metrics.horizontalAdvance(m_caption) + 4, metrics.height());
        // The Window colour blanks the border line behind the caption.
        painter.fillRect(textRect, palette().color(QPalette::Window));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(textRect, Qt::AlignCenter, m_caption);
    }
}

LabelWidget::LabelWidget(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void LabelWidget::paintEvent(QPaintEvent* event) {
    const QFontMetrics metrics(font());
    // QLabel sets a framed caption in from its border by half an "x".
    const int inset = indent() >= 0 ? indent() : frameWidth() > 0 ? metrics.horizontalAdvance(u'x') / 2 : 0;
    const QRect box = contentsRect().adjusted(inset, 0, -inset, 0);
    // When the caption wraps or fits, QLabel paints it as usual; a 140-pixel caption in a
    // 100-pixel box takes the elided path instead, and only the drawing changes, while text()
    // stays whole.
    if (wordWrap() || metrics.horizontalAdvance(text()) <= box.width()) {
        QLabel::paintEvent(event);
        return;
    }
    QFrame::paintEvent(event); // the border, without the text
    QPainter painter(this);
    // visualAlignment mirrors left and right for right-to-left layouts, as QLabel does.
    style()->drawItemText(&painter, box, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), metrics.elidedText(text(), Qt::ElideRight, box.width()),
                          foregroundRole());
}

void LabelWidget::mousePressEvent(QMouseEvent* event) {
    // Only a left press arms the click; any other press disarms it.
    m_pressed = event->button() == Qt::LeftButton;
}

void LabelWidget::mouseReleaseEvent(QMouseEvent* event) {
    // A finger let go where the label is covered has slid off it.
    const bool click =
        m_pressed && event->button() == Qt::LeftButton && isReachableAt(this, event->position().toPoint());
    // Cleared on every release, so a later release without a new press is no click.
    m_pressed = false;
    if (click && onClick)
        onClick();
}

ButtonWidget::ButtonWidget(QWidget* parent, PictureStore& store, QString picture, QString pressedPicture,
                           double scale)
    : QPushButton(parent), m_store(store), m_picture(std::move(picture)),
      m_pressedPicture(std::move(pressedPicture)), m_scale(scale) {}

void ButtonWidget::paintEvent(QPaintEvent* event) {
    // Without a picture the button draws as an ordinary QPushButton.
    if (m_picture.isEmpty()) {
        QPushButton::paintEvent(event);
        return;
    }
    // The picture is the whole face, and its second picture shows the press: no bevel, whose
    // light edge would show as a line beside a picture one pixel smaller than the button.
    QPainter painter(this);
    // The Button colour shows wherever the picture does not reach.
    painter.fillRect(rect(), palette().color(QPalette::Button));
    // The pressed picture is used only while the button is down and only when one is named.
    const QString& name = isDown() && !m_pressedPicture.isEmpty() ? m_pressedPicture : m_picture;
    const QPixmap pixmap = m_store.pixmap(name, m_scale);
    if (!pixmap.isNull())
        painter.drawPixmap(
            QRect(QPoint(), pixmap.size()).translated(rect().center() - pixmap.rect().center()), pixmap);
}

} // namespace vexa
