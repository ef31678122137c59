// Renders one of the panel's pictures to PNG the way the panel draws it, to look at it
// without starting the program.
//
// Build by hand:
//   g++ -std=c++20 -fPIC tools/render_svg.cpp -o /tmp/render_svg $(pkg-config --cflags --libs Qt6Gui Qt6Svg)
// Run:
//   QT_QPA_PLATFORM=offscreen /tmp/render_svg in.svg out.png [scale]
//
// Qt SVG quietly skips what it does not understand (filters, masks, some attributes), so
// every warning it emits is echoed and counted: a picture that renders with warnings is
// not drawn the way its author meant, and the tool then exits with status 2.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

namespace {

int warnings = 0;

void echoMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg)
        ++warnings;
    std::fprintf(stderr, "%s: %s\n", context.category ? context.category : "qt", qPrintable(message));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FONT_DPI", "96"); // the same text size as on the panel
    QGuiApplication app(argc, argv);

    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s in.svg out.png [scale]\n", argv[0]);
        return 1;
    }
    const double scale = argc == 4 ? std::atof(argv[3]) : 1.0;
    if (!(scale > 0.0)) {
        std::fprintf(stderr, "scale must be a positive number\n");
        return 1;
    }

    qInstallMessageHandler(echoMessage);
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "%s: not a picture Qt SVG can read\n", argv[1]);
        return 1;
    }

    const QSize size = renderer.defaultSize();
    QImage image((QSizeF(size) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
        renderer.render(&painter);
    }
    if (!image.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    std::printf("%s: %dx%d at scale %g -> %dx%d, %d warning(s)\n", argv[1], size.width(), size.height(),
                scale, image.width(), image.height(), warnings);
    return warnings == 0 ? 0 : 2;
}
