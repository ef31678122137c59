#include "bench/bench_panel.h"

#include <QApplication>
#include <QLocale>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace vexa::bench {

void prepareEnvironment() {
    for (const auto& [name, value] : {std::pair{"QT_QPA_PLATFORM", "offscreen"},
                                      {"SDL_AUDIODRIVER", "dummy"},
                                      {"QT_FONT_DPI", "96"},
                                      {"QT_ENABLE_HIGHDPI_SCALING", "0"}})
        if (qEnvironmentVariableIsEmpty(name))
            qputenv(name, value);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

BenchPanel::BenchPanel(Clock& clock, PromptPlayer& player, Trace::Sink traceSink) {
    const QString programDir = QStringLiteral(VEXA_PROGRAM_DIR);
    m_panel = std::make_unique<Panel>(PanelSetup{.clock = clock,
                                                 .player = player,
                                                 .programDir = programDir,
                                                 .picturesDir = programDir + QStringLiteral("/pictures"),
                                                 .traceSink = std::move(traceSink)});
    m_panel->start();
    window()->activateWindow();
    QApplication::processEvents();
}

BenchPanel::~BenchPanel() = default;

QWidget* BenchPanel::window() const {
    return m_panel->form().window();
}

void BenchPanel::touch(const QString& elementName) {
    const QWidget* w = m_panel->form().element(elementName).widget();
    const QPoint centre = w->mapTo(window(), w->rect().center());
    QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, centre);
}

double percentile(std::vector<double>& samples, double fraction) {
    if (samples.empty())
        return NAN;
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * double(samples.size())));
    return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

} // namespace vexa::bench
