#include "panel/panel.h"

#include "building/building_watch.h"
#include "io/log.h"
#include "io/printable.h"
#include "layout/layout.h"

namespace vexa {

namespace {

void sayProblems(const std::vector<BuildingProblem>& problems, const QString& what) {
    logEntry(lcPanel, QtWarningMsg, what, {{"VEXA_BUILDING_PROBLEMS", QString::number(problems.size())}});
    for (const BuildingProblem& problem : problems)
        qCWarning(lcPanel).noquote() << problem.text();
}

} // namespace

Panel::Panel(const PanelSetup& setup)
    : m_trace(setup.clock), m_pictures(setup.picturesDir),
      m_form(setup.clock, m_trace, m_pictures, Units{setup.scale}), m_accessibility(m_form),
      m_prompts(m_trace, setup.player, setup.programDir) {
    m_trace.setSink(setup.traceSink);
    m_form.build(entravoWindow(), entravoLayout());
    m_frm = std::make_unique<FrmEntravo>(m_form, m_prompts, firstDirectory(setup));
    m_keypad = std::make_unique<PhysicalKeypad>(*m_frm);
}

Panel::~Panel() = default;

// A building file with problems at start leaves no resident to show: the panel calls the
// concierge alone until the file is mended.
Directory Panel::firstDirectory(const PanelSetup& setup) {
    if (setup.buildingFile.isEmpty())
        return Directory::demonstration();
    const auto startWith = [&](const std::optional<Building>& building,
                               const std::vector<BuildingProblem>& problems) {
        if (!problems.empty())
            sayProblems(problems,
                        QStringLiteral("the building file %1 has problems: no resident is shown, and the "
                                       "concierge alone is called until it is mended.")
                            .arg(printable(setup.buildingFile)));
        return Directory::fromBuilding(building.value_or(Building{}));
    };
    if (!setup.followBuilding) {
        BuildingRead read = readBuilding(setup.buildingFile);
        return startWith(read.ok() ? std::optional(std::move(read.building)) : std::nullopt, read.problems);
    }
    m_watch = std::make_unique<BuildingWatch>(setup.buildingFile, setup.clock);
    m_watch->start();
    Directory directory = startWith(m_watch->building(), m_watch->problems());
    if (m_watch->building())
        logEntry(lcPanel, QtInfoMsg,
                 QStringLiteral("the building file %1: %2")
                     .arg(printable(setup.buildingFile), summary(*m_watch->building())),
                 {{"VEXA_DIRECTORY", directory.fingerprint()}});
    QObject::connect(m_watch.get(), &BuildingWatch::buildingRead, m_watch.get(),
                     [this](const Building& building) { useBuilding(building); });
    QObject::connect(m_watch.get(), &BuildingWatch::problemsFound, m_watch.get(),
                     [path = setup.buildingFile](const std::vector<BuildingProblem>& problems) {
                         sayProblems(problems,
                                     QStringLiteral("the building file %1 has problems: the panel "
                                                    "keeps the residents it shows until they are mended.")
                                         .arg(printable(path)));
                     });
    return directory;
}

void Panel::traceDirectory(const Directory& directory) {
    if (directory.isBuilding())
        m_trace.input("Directory", QStringLiteral("fraDirectory"), directory.fingerprint());
}

void Panel::useBuilding(const Building& building) {
    Directory directory = Directory::fromBuilding(building);
    logEntry(lcPanel, QtInfoMsg, QStringLiteral("the building file was read again: ") + summary(building),
             {{"VEXA_DIRECTORY", directory.fingerprint()}});
    traceDirectory(directory);
    m_frm->UseDirectory(std::move(directory));
}

void Panel::load() {
    traceDirectory(m_frm->directory());
    m_form.load([this] { m_frm->Form_Load(); });
    m_names = std::make_unique<AccessibleNames>(*m_frm);
}

void Panel::start() {
    load();
    m_form.show();
}

QSize Panel::designPixels() {
    const Units units;
    const WindowDesign window = entravoWindow();
    return {units.px(window.width), units.px(window.height)};
}

} // namespace vexa
