/*
 * Assembles the running panel: trace, pictures, form, prompts, the window, the physical keypad
 * and, for a building file, its door and real calls. The constructor may read the building file on
 * another thread while the window is built, then hands the window its first directory. A live
 * building also gets a file watch that replaces the directory when the file changes. Call events
 * and access outcomes go into the trace before reaching the window. start runs load, then shows
 * the form.
 */
#include "panel/panel.h"

#include "panel/call_input.h"

#include <future>

#include "building/building_watch.h"
#include "io/log.h"
#include "io/printable.h"
#include "layout/layout.h"

namespace vexa {

namespace {

// Logs one warning with the count, then each problem on a line of its own.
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
    // A building's file is read, and its list sorted, on a thread of its own while the window is
    // built: a long list then costs the start next to nothing.
    std::shared_future<StartingBuilding> building = setup.startingBuilding;
    // A future handed in by the setup is used as it is; the read starts here only without one and
    // with a file named.
    if (!building.valid() && !setup.buildingFile.isEmpty())
        building = startReadingBuilding(setup.buildingFile);
    m_form.build(entravoWindow(), entravoLayout());
    // building.get() waits here if the read has not finished; firstDirectory also sets m_building,
    // which the door and call steps below test.
    m_frm = std::make_unique<FrmEntravo>(m_form, m_prompts,
                                         building.valid()
                                             ? firstDirectory(setup, StartingBuilding(building.get()))
                                             : Directory::demonstration());
    m_keypad = std::make_unique<PhysicalKeypad>(*m_frm);
    // The door's settings are read at start: a change to them waits for the next start.
    if (m_building && m_building->door) {
        const int pinLength = m_building->door->pinLength;
        // Without a live building the keypad still takes the code's digits, but the check does
        // nothing and no door is made.
        if (setup.liveBuilding) {
            m_door = DoorAccess::forBuilding(setup.clock, *m_building);
            m_frm->UseAccessCodes(
                pinLength, [this](const QByteArray& digits) { answerAccessCode(m_door->tryCode(digits)); });
        } else {
            m_frm->UseAccessCodes(pinLength, [](const QByteArray&) {});
        }
    }
    if (m_building && m_building->call) {
        if (setup.liveBuilding) {
            m_callJournal = std::make_unique<CallJournal>(setup.clock);
            m_link = std::make_unique<CallLink>(setup.callSocket, setup.clock,
                                                [this](const CallEvent& event) { answerCall(event); });
            m_frm->UseRealCalls(
                [this](const QString& code) {
                    m_callJournal->placed(code);
                    m_link->call(addressesFor(code));
                },
                [this] { m_link->hangUp(); });
        } else {
            m_frm->UseRealCalls([](const QString&) {}, [] {});
        }
    }
}

// The phones a code rings: the concierge's address, or every resident's of that suite (their
// own, or the building's rule for the suite).
QStringList Panel::addressesFor(const QString& code) const {
    const CallSettings& call = *m_building->call;
    // The concierge's code rings only the concierge address, when one is set; with none it goes
    // through the suites like any code.
    if (code == m_building->concierge && !call.conciergeAddress.isEmpty())
        return {call.conciergeAddress};
    QStringList addresses;
    for (const Resident& r : m_building->residents)
        if (r.suite == code)
            addresses << (r.address.isEmpty() ? suiteAddress(call, code) : r.address);
    // Two residents of one suite with no address of their own both give the suite's address, kept
    // once; a code with no resident still rings the suite's address.
    addresses.removeDuplicates();
    if (addresses.isEmpty())
        addresses << suiteAddress(call, code);
    return addresses;
}

void Panel::answerCall(const CallEvent& event) {
    if (m_callJournal)
        m_callJournal->heard(event);
    // Events are journalled even after Cancel, but the trace and the window hear only those of a
    // call still up.
    if (!m_frm->callUp())
        return; // the end of a call already over here (hung up by Cancel)
    m_trace.input("Call", QStringLiteral("lblStatus"), callInput(event));
    m_frm->CallProgress(event);
    // Only a door-key event of a real call goes further: the door opens for the caller's address,
    // the outcome is shown as an access code's would be, and the call is hung up.
    if (event.stage != CallStage::DoorKey || !m_link)
        return;
    const bool opened = m_door && m_door->releaseForCall(event.address);
    if (opened)
        m_callJournal->doorReleased();
    answerAccessCode(opened ? AccessOutcome::Opened : AccessOutcome::NotOpened);
    m_link->hangUp(); // as lobby panels do once the door is released
}

void Panel::answerAccessCode(AccessOutcome outcome) {
    m_trace.input("Access", QStringLiteral("txtSuiteCode"), accessOutcomeName(outcome));
    m_frm->AccessCodeAnswered(outcome);
}

Panel::~Panel() = default;

std::shared_future<StartingBuilding> startReadingBuilding(const QString& path) {
    return std::async(std::launch::async,
                      [path] {
                          BuildingRead read = readBuilding(path);
                          Directory directory =
                              Directory::fromBuilding(read.ok() ? read.building : Building{});
                          return StartingBuilding{std::move(read), std::move(directory)};
                      })
        .share();
}

// A building file with problems at start leaves no resident to show: the panel calls the
// concierge alone until the file is mended.
Directory Panel::firstDirectory(const PanelSetup& setup, StartingBuilding starting) {
    const QString& path = setup.buildingFile;
    if (starting.read.ok())
        m_building = starting.read.building;
    else
        sayProblems(starting.read.problems,
                    QStringLiteral("the building file %1 has problems: no resident is "
                                   "shown, and the concierge alone is called until it "
                                   "is mended.")
                        .arg(printable(path)));
    // A panel that is not live shows the directory read, but watches no file and logs no summary.
    if (!setup.liveBuilding)
        return std::move(starting.directory);
    if (m_building)
        logEntry(lcPanel, QtInfoMsg,
                 QStringLiteral("the building file %1: %2").arg(printable(path), summary(*m_building)),
                 {{"VEXA_DIRECTORY", starting.directory.fingerprint()}});
    m_watch = std::make_unique<BuildingWatch>(path, setup.clock);
    // The watch is the connection's context, so the connection ends when the watch is destroyed.
    QObject::connect(m_watch.get(), &BuildingWatch::buildingRead, m_watch.get(),
                     [this](const Building& building) { useBuilding(building); });
    QObject::connect(m_watch.get(), &BuildingWatch::problemsFound, m_watch.get(),
                     [path](const std::vector<BuildingProblem>& problems) {
                         sayProblems(problems,
                                     QStringLiteral("the building file %1 has problems: the panel "
                                                    "keeps the residents it shows until they are mended.")
                                         .arg(printable(path)));
                     });
    m_watch->start(std::move(starting.read)); // what was read is where it follows the file from
    return std::move(starting.directory);
}

void Panel::traceDirectory(const Directory& directory) {
    // Only a building's directory leaves its fingerprint in the trace; the demonstration leaves
    // none.
    if (directory.isBuilding())
        m_trace.input("Directory", QStringLiteral("fraDirectory"), directory.fingerprint());
}

void Panel::useBuilding(const Building& building) {
    // m_building is replaced before the directory, so calls placed after the change ring the new
    // addresses; the door keeps the settings read at start.
    m_building = building;
    Directory directory = Directory::fromBuilding(building);
    logEntry(lcPanel, QtInfoMsg, QStringLiteral("the building file was read again: ") + summary(building),
             {{"VEXA_DIRECTORY", directory.fingerprint()}});
    traceDirectory(directory);
    m_frm->UseDirectory(std::move(directory));
}

void Panel::load() {
    // The directory's fingerprint reaches the trace before Form_Load runs, so a replay knows the
    // list first.
    traceDirectory(m_frm->directory());
    m_form.load([this] { m_frm->Form_Load(); });
    m_names = std::make_unique<AccessibleNames>(*m_frm);
}

void Panel::start() {
    load();
    m_form.show();
}

// Needs no panel: the window's design size in pixels, at default-constructed Units.
QSize Panel::designPixels() {
    const Units units;
    const WindowDesign window = entravoWindow();
    return {units.px(window.width), units.px(window.height)};
}

} // namespace vexa
