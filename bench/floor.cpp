// The floor under the panel's start-up: a Qt Widgets program with one empty window of the
// panel's size (1025 x 749) that exits as soon as that window's first frame is painted, the way
// `vexa-panel --quit-after-first-frame` does. Whatever the panel takes beyond this is its own.
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

class Window final : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        if (m_painted)
            return;
        m_painted = true;
        // As the panel does: let the paint pass (and its flush) return first.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Window window;
    window.setWindowTitle(QStringLiteral("floor"));
    window.resize(1025, 749);
    window.show();
    return app.exec();
}
