#include "panel_fixture.h"

#include <QJsonDocument>
#include <QWidget>

namespace vexa::testing {

void PanelTest::SetUp() {
    m_harness = std::make_unique<PanelHarness>(HarnessSetup{
        .player = player,
        .clock = panelClock ? panelClock : &clock,
        .programDir = programDir,
        .traceSink =
            [this](const QByteArray& line) { lines.push_back(QJsonDocument::fromJson(line).object()); },
        .scale = panelScale,
        .buildingFile = buildingFile,
        .followBuilding = followBuilding,
    });
}

void PanelTest::touch(const Element& element) {
    ASSERT_NE(element.widget(), nullptr) << element.name().toStdString();
    m_harness->touch(element);
}

void PanelTest::touch(const QString& elementName) {
    touch(m_harness->form().element(elementName));
}

void PanelTest::begin(bool english) {
    m_harness->begin(english);
}

void PanelTest::type(const QString& text) {
    typeInto(f().txtSuiteCode.widget(), text);
}

void PanelTest::wait(double seconds) {
    clock.advance(static_cast<Millis>(seconds * 1000 + 0.5));
}

namespace {
QString timeText(double ms) {
    const auto whole = static_cast<qint64>(ms);
    return whole % 1000 == 0 ? QString::number(whole / 1000) : QStringLiteral("%1ms").arg(whole);
}
} // namespace

QStringList PanelTest::story(std::size_t from) const {
    QStringList out;
    for (std::size_t i = from; i < lines.size(); ++i) {
        const QJsonObject& line = lines[i];
        const QString t = timeText(line.value(QLatin1String("t")).toDouble());
        if (line.contains(QLatin1String("prompt"))) {
            out << t + QStringLiteral(" prompt ") + line.value(QLatin1String("prompt")).toString();
            continue;
        }
        const QString set = line.value(QLatin1String("set")).toString();
        if (set == QLatin1String("lblStatus.Caption"))
            out << t + QStringLiteral(" status ") + line.value(QLatin1String("v")).toString();
        else if (set == QLatin1String("txtSuiteCode.Text"))
            out << t + QStringLiteral(" code ") + line.value(QLatin1String("v")).toString();
    }
    return out;
}

QStringList PanelTest::traceSince(std::size_t from) const {
    return withoutTimes(lines, from);
}

} // namespace vexa::testing
