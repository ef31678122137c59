#pragma once

// The Qt widgets behind the form layer's elements: private to the form layer, which no layer
// above can include (cmake/layers.cmake).

#include "form/border.h"
#include "form/reach.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegion>
#include <QScrollBar>
#include <QWidget>
#include <functional>

class QPainter;

namespace vexa {

class PictureStore;

// Draws the panel's three border looks.
void paintBorder(QPainter& painter, const QRect& rect, Border border);
int borderWidth(Border border, double scale);

// A picture box: background colour, the picture at its inner top-left corner at its own
// pixel size (clipped), and a border. Children live in client(), inside the border.
class PictureWidget final : public QWidget {
public:
    PictureWidget(QWidget* parent, PictureStore& store, QString picture, Border border, double scale);
    QWidget* client() const { return m_client; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    PictureStore& m_store;
    QString m_picture;
    Border m_border;
    const double m_scale;
    QWidget* m_client;
};

// A frame: an etched border with its caption set into the top edge, or no border at all.
class FrameWidget final : public QWidget {
public:
    FrameWidget(QWidget* parent, Border border) : QWidget(parent), m_border(border) {}
    void setCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Border m_border;
    QString m_caption;
};

// A label that can be touched.
// A label shows its caption as plain text, whatever it begins with (QLabel would take a leading
// "<" for markup), and on one line: a caption too long for its box ends in "…" on the screen,
// while a screen reader still gets the whole of it.
class LabelWidget final : public QLabel {
public:
    explicit LabelWidget(QWidget* parent);
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};

// A push button; in graphical style it shows a picture, and a second one while held down.
class ButtonWidget final : public QPushButton {
public:
    ButtonWidget(QWidget* parent, PictureStore& store, QString picture, QString pressedPicture, double scale);

protected:
    void paintEvent(QPaintEvent* event) override;
    // A press, and the release that makes it a click, count only where the button shows.
    bool hitButton(const QPoint& pos) const override { return isReachableAt(this, pos); }

private:
    PictureStore& m_store;
    QString m_picture;
    QString m_pressedPicture;
    const double m_scale;
};

class TextWidget final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
};

} // namespace vexa
