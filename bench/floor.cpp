// The floor under the panel's start-up: a Qt Widgets program showing a window of the panel's
// size (1025 x 749) with one text label, which exits as soon as that window's first frame is
// painted, the way `vexa-panel --quit-after-first-frame` does. Whatever the panel takes beyond
// this is its own.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace {

// As the panel does: after the first paint of any widget of the window, once the paint pass
// (and its flush) has returned.
class QuitAfterFirstFrame final : public QObject {
public:
    explicit QuitAfterFirstFrame(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return false;
    }

private:
    QWidget* m_window;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("floor"));
    window.resize(1025, 749);
    QLabel label(QStringLiteral("Welcome"), &window);
    label.move(24, 24);
    const QuitAfterFirstFrame quit(&window);
    window.show();
    return app.exec();
}
