/*
 * Checks, between inputs of a random run, that the panel still agrees with itself. TraceRules
 * reads each trace line as it is written, following the five call timers' starts and events and
 * the inputs written, and takeBroken reports what the last input owed. PanelInvariants reads the
 * form directly and checks the status line, code box, panes, rows, timers, scroll bar, language
 * look and widgets. broken() runs every check into one list. The constructor records the designed
 * look, and checkScreensaverAndLanguage remembers once the screensaver has gone, so one
 * PanelInvariants must follow a panel from before its first input.
 */
#include "panel_invariants.h"

#include "panel/directory.h"
#include "panel/frm_entravo.h"
#include "panel/language_texts.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <algorithm>
#include <array>
#include <utility>

namespace vexa::testing {

namespace {

constexpr OleColor notHighlighted{OleColor::WindowBackground};
// The only highlight a row may carry; a BackColor other than these two is reported by checkRows.
constexpr OleColor highlighted{0x00E0E0E0};

// Counts code points rather than UTF-16 units, so a character outside the basic plane counts once,
// as the panel counts it.
QString codePoints(const QString& text) {
    return QString::number(text.toUcs4().size());
}

// The rows a letter search for `letter` shows: the matching entries in index order.
QStringList matches(QChar letter) {
    // Compares the second character of each name, so a name of one character never matches; the
    // caption is built as code followed by name, as a row shows it.
    QStringList out;
    for (const DirectoryEntry& entry : Directory::demonstration().entries(true))
        if (entry.name.size() > 1 && entry.name.at(1) == letter)
            out << entry.code + entry.name;
    return out;
}

} // namespace

// Linear search of the five call timers; any other name, such as tmrSystemTimer, gives nullptr and
// see() ignores that line.
TraceRules::CallTimer* TraceRules::callTimer(const QByteArray& name) {
    for (CallTimer& timer : m_timers)
        if (name == timer.name)
            return &timer;
    return nullptr;
}

// The lines come as the trace writes them: {"t":N,"set":"tmrRingerTimer.Enabled","v":true},
// {"t":N,"ev":"Timer","el":"tmrRingerTimer"}, {"t":N,"prompt":"\\en-1.wav","path":"..."}.
void TraceRules::see(const QByteArray& line) {
    // Gives the bytes after the first occurrence of key, or an empty array when key is absent or
    // ends the line.
    const auto after = [&line](const char* key) {
        const qsizetype at = line.indexOf(key);
        return at < 0 ? QByteArray() : line.mid(at + qstrlen(key));
    };
    // Only input lines are kept, trimmed, for takeBroken to search for the click it expects.
    if (line.contains(R"(,"in":)"))
        m_inputs << line.trimmed();
    // For {"t":N,"set":"tmrRingerTimer.Enabled","v":true}, set is RingerTimer.Enabled","v":true}
    // plus the newline, the dot follows RingerTimer, and the timer looked up is tmrRingerTimer.
    if (const QByteArray set = after(R"("set":"tmr)"); !set.isEmpty()) {
        const qsizetype dot = set.indexOf('.');
        CallTimer* timer = callTimer("tmr" + set.left(dot));
        if (!timer)
            return;
        // Relies on v being the last field of a newline-ended line: true}\n becomes true.
        const QByteArray value = after(R"("v":)").chopped(2); // without "}\n"
        if (set.mid(dot + 1).startsWith(R"(Enabled")"))
            timer->enabled = value == "true";
        else if (set.mid(dot + 1).startsWith(R"(Interval")"))
            timer->interval = value.toInt();
        // Recomputed after every setting, so turning Enabled off or setting Interval 0 clears the
        // start, and a new setting on an enabled timer counts as a fresh start.
        timer->started = timer->enabled && timer->interval > 0;
    } else if (line.contains(R"("ev":"Timer")")) {
        // For "el":"tmrRingerTimer"}\n the tail is tmrRingerTimer"}\n, and chopping three bytes
        // leaves the name.
        CallTimer* timer = callTimer(after(R"("el":")").chopped(3)); // without "}\n
        if (!timer)
            return;
        // A second event without a new start is also reported, because the start is cleared just
        // below.
        if (!timer->started)
            m_broken << QStringLiteral("%1 raised Timer with no start since its last Timer or since Cancel")
                            .arg(QLatin1String(timer->name));
        timer->started = false;
    } else if (line.contains(R"("ev":"Click","el":"cmdCancel")")) {
        for (CallTimer& timer : m_timers)
            timer.started = false;
    } else if (line.contains(R"(,"path":""})")) {
        m_broken << QStringLiteral("a prompt was played whose name gives no file: %1")
                        .arg(QString::fromUtf8(line.trimmed()));
    }
}

// With due, the click sought is "in":"Click","el":"NAME". A reached element must have written that
// click; an unreached one must have written no input at all. The inputs are then cleared and the
// broken list is handed over and emptied, so each report covers one input.
QStringList TraceRules::takeBroken(const std::optional<InputDue>& due) {
    if (due) {
        const QByteArray click = R"("in":"Click","el":")" + due->element.toUtf8() + '"';
        const bool clicked = std::any_of(m_inputs.cbegin(), m_inputs.cend(),
                                         [&click](const QByteArray& in) { return in.contains(click); });
        if (due->reached && !clicked)
            m_broken << QStringLiteral("%1 showed where it was pressed, but the press was dropped")
                            .arg(due->element);
        if (!due->reached && !m_inputs.isEmpty())
            m_broken << QStringLiteral("%1 showed nowhere, yet its press wrote %2")
                            .arg(due->element, QString::fromUtf8(m_inputs.join(' ')));
    }
    m_inputs.clear();
    return std::exchange(m_broken, {});
}

// Complaints about Call buttons that disagree are dropped here; only the look is kept as the
// design.
PanelInvariants::PanelInvariants(PanelHarness& rig) : m_rig(rig) {
    QStringList ignored;
    m_design = lookNow(ignored);
}

QStringList PanelInvariants::broken() {
    QStringList out;
    checkStatusAndCode(out);
    checkPanes(out);
    checkRows(out);
    checkTimers(out);
    checkScrolling(out);
    checkScreensaverAndLanguage(out);
    checkWidgetsShowElements(out);
    return out;
}

void PanelInvariants::checkStatusAndCode(QStringList& out) const {
    const FrmEntravo& f = m_rig.frm();
    // The caption must be one of these seven texts in either language; anything else is reported.
    bool known = false;
    for (const PanelText text :
         {PanelText::Idle, PanelText::Dialing, PanelText::WrongNumber, PanelText::AccessDenied,
          PanelText::Ringing, PanelText::Connected, PanelText::AccessGranted})
        for (const bool english : {true, false})
            known = known || f.lblStatus.caption() == panelText(text, english);
    if (!known)
        out << QStringLiteral("lblStatus shows \"%1\", which is none of the status texts")
                   .arg(f.lblStatus.caption());

    // A stage of a call stays on the status line only while the timer that ends it counts;
    // each handler that stops that timer writes another text. The English "Wrong Number" is
    // left out: a code of more than four characters shows it and starts nothing.
    struct Stage {
        PanelText text;
        bool english;
        const Timer& ender;
    };
    // Each status text is paired with the timer whose event replaces it.
    const Stage stages[] = {
        {PanelText::Dialing, true, f.tmrRingerTimer},
        {PanelText::Ringing, true, f.tmrWelcomeMessage},
        {PanelText::Connected, true, f.tmrDoorOpenMessage},
        {PanelText::AccessGranted, true, f.tmrResetDirectory},
        {PanelText::AccessDenied, true, f.tmrClearStatusAndCode},
        {PanelText::WrongNumber, false, f.tmrClearStatusAndCode},
    };
    for (const Stage& stage : stages)
        for (const bool english : {true, false})
            if ((english ? stage.english : true) && f.lblStatus.caption() == panelText(stage.text, english) &&
                !stage.ender.counting())
                out << QStringLiteral("lblStatus shows \"%1\" but %2 does not count")
                           .arg(f.lblStatus.caption(), stage.ender.name());

    // Characters counted as the panel counts them: code points. Four of them stay in the box
    // only as an accepted code waiting for the code clear.
    const QString code = f.txtSuiteCode.text();
    // Five code points or more is always broken. Exactly four must be a directory code with the
    // clear timer counting, so 1701 passes while it waits, but 1234 never does.
    if (code.toUcs4().size() > 4)
        out << QStringLiteral("txtSuiteCode holds %1 characters: \"%2\"").arg(codePoints(code), code);
    if (code.toUcs4().size() == 4 &&
        (!Directory::demonstration().codes().contains(code) || !f.tmrClearStatusAndCode.counting()))
        out << QStringLiteral("txtSuiteCode holds \"%1\", not an accepted code waiting for its clear")
                   .arg(code);
    // Compares what the line edit displays with the element's Text, which catches a widget left
    // behind its element.
    const QString shownCode = static_cast<const QLineEdit*>(f.txtSuiteCode.widget())->text();
    if (shownCode != code)
        out << QStringLiteral("the code box shows \"%1\" but txtSuiteCode.Text is \"%2\"")
                   .arg(shownCode, code);
    // All of an empty string holds, so an empty dialed code passes; otherwise at most four digits
    // or stars.
    const bool onlyKeys = std::all_of(f.varDialedCode.begin(), f.varDialedCode.end(),
                                      [](QChar c) { return c.isDigit() || c == u'*'; });
    if (f.varDialedCode.size() > 4 || !onlyKeys)
        out << QStringLiteral("varDialedCode is \"%1\": more than four keys, or not keys")
                   .arg(f.varDialedCode);
}

void PanelInvariants::checkPanes(QStringList& out) const {
    const FrmEntravo& f = m_rig.frm();
    // Exactly one of the letter pane and fraInstructions must show; both shown or both hidden is
    // reported.
    if (f.fraSearchAlphaButtons.visible() == f.fraInstructions.visible())
        out << QStringLiteral("the letter pane and fraInstructions are both %1")
                   .arg(f.fraInstructions.visible() ? QStringLiteral("shown") : QStringLiteral("hidden"));
    // Exactly one code instruction picture may show; the message says 2 when both show and 0 when
    // neither does.
    if (f.fraInstructions.visible() &&
        f.picInstructionsDefault.visible() == f.picInstructionsDefaultFrench.visible())
        out << QStringLiteral("fraInstructions shows %1 code instruction pictures")
                   .arg(f.picInstructionsDefault.visible() ? 2 : 0);
    if (f.fraSearchAlphaButtons.visible() &&
        f.picAlphaSearchInstructionsEnglish.visible() == f.picAlphaSearchInstructionsFrench.visible())
        out << QStringLiteral("the letter pane shows %1 letter-search instruction pictures")
                   .arg(f.picAlphaSearchInstructionsEnglish.visible() ? 2 : 0);
}

// The shown rows are rows 0..n-1, each with its Call button; either the whole directory in
// order, or exactly what a search for one letter finds.
void PanelInvariants::checkRows(QStringList& out) const {
    FrmEntravo& f = m_rig.frm();
    int shown = 0;
    // shown counts the leading visible rows; a gap is found by the loop below.
    while (shown < 12 && f.lblName(shown).visible())
        ++shown;
    QStringList captions;
    int highlights = 0;
    for (int r = 0; r < 12; ++r) {
        // Any row shown at or after the first hidden one is reported, with that first hidden row's
        // index.
        if (r >= shown && f.lblName(r).visible())
            out << QStringLiteral("lblName(%1) is shown below the hidden lblName(%2)").arg(r).arg(shown);
        if (f.lblName(r).visible() != f.cmdCall(r).visible())
            out << QStringLiteral("row %1: lblName %2 but cmdCall %3")
                       .arg(r)
                       .arg(f.lblName(r).visible() ? QStringLiteral("shown") : QStringLiteral("hidden"),
                            f.cmdCall(r).visible() ? QStringLiteral("shown") : QStringLiteral("hidden"));
        if (r < shown)
            captions << f.lblName(r).caption();
        const OleColor back = f.lblName(r).backColor();
        // Highlighted rows are counted so that more than one can be reported after the loop.
        if (back == highlighted)
            ++highlights;
        else if (!(back == notHighlighted))
            out << QStringLiteral("lblName(%1) has BackColor %2").arg(r).arg(back.text());
    }
    if (highlights > 1)
        out << QStringLiteral("%1 rows are highlighted").arg(highlights);

    // All twelve shown must be the directory's first twelve entries, row for row, and no letter
    // search is tried.
    if (shown == 12) {
        for (int r = 0; r < 12; ++r)
            if (captions[r] != Directory::demonstration().entries(true)[static_cast<size_t>(r)].code +
                                   Directory::demonstration().entries(true)[static_cast<size_t>(r)].name)
                out << QStringLiteral("the whole directory shows \"%1\" on row %2").arg(captions[r]).arg(r);
        return;
    }
    // Fewer rows must equal exactly what some letter A to Z finds; no rows at all pass only when
    // some letter matches nothing.
    for (char16_t letter = u'A'; letter <= u'Z'; ++letter)
        if (matches(QChar(letter)) == captions)
            return;
    // With no rows shown, the range reads 0..-1.
    out << QStringLiteral("rows 0..%1 show [%2], which no letter search finds")
               .arg(shown - 1)
               .arg(captions.join(u'|'));
}

void PanelInvariants::checkTimers(QStringList& out) const {
    const FrmEntravo& f = m_rig.frm();
    // Includes tmrSystemTimer, which TraceRules does not follow; each timer must count exactly
    // when it is enabled with a positive Interval.
    const std::array<const Timer*, 6> timers{&f.tmrClearStatusAndCode, &f.tmrResetDirectory,
                                             &f.tmrSystemTimer,        &f.tmrRingerTimer,
                                             &f.tmrDoorOpenMessage,    &f.tmrWelcomeMessage};
    for (const Timer* t : timers)
        if (t->counting() != (t->enabled() && t->interval() > 0))
            out << QStringLiteral("%1 %2 with Enabled %3 and Interval %4")
                       .arg(t->name(), t->counting() ? QStringLiteral("counts") : QStringLiteral("is still"))
                       .arg(t->enabled())
                       .arg(t->interval());
    // The clock's timer must always count, every 1000 ms.
    if (!f.tmrSystemTimer.counting() || f.tmrSystemTimer.interval() != 1000)
        out << QStringLiteral("the clock does not tick every second");
}

void PanelInvariants::checkScrolling(QStringList& out) const {
    const FrmEntravo& f = m_rig.frm();
    const int value = f.VScroll1.value();
    // Value runs from 0 down to -2500, and the thumb stands at its negation: a Value of -600 puts
    // the thumb at 600.
    if (value > 0 || value < -2500)
        out << QStringLiteral("VScroll1.Value is %1, outside 0..-2500").arg(value);
    const int position = static_cast<const QScrollBar*>(f.VScroll1.widget())->value();
    if (position != -value)
        out << QStringLiteral("the scroll bar's thumb stands at %1 but VScroll1.Value is %2")
                   .arg(position)
                   .arg(value);
    // A letter search with the bar at the top leaves the rows 120 twips lower until the bar moves.
    const float top = f.fraDirectory.top();
    // fraDirectory.Top equals Value, except for the 120 that a letter search leaves while Value is
    // still 0.
    if (top != static_cast<float>(value) && !(top == 120.0f && value == 0))
        out << QStringLiteral("fraDirectory.Top is %1 with VScroll1.Value %2").arg(top).arg(value);
}

void PanelInvariants::checkScreensaverAndLanguage(QStringList& out) {
    FrmEntravo& f = m_rig.frm();
    // Read in both branches, so Call buttons that disagree are reported with or without the
    // screensaver.
    const LanguageLook look = lookNow(out);
    if (f.picScreensaver.visible()) {
        // Once the screensaver has been seen hidden, seeing it shown again is broken.
        if (m_screensaverGone)
            out << QStringLiteral("the screensaver came back");
        // Nothing behind it can have been reached.
        if (f.lblStatus.caption() != panelText(PanelText::Idle, true) || !f.txtSuiteCode.text().isEmpty() ||
            f.fraSearchAlphaButtons.visible())
            out << QStringLiteral("the panel changed behind the screensaver");
        // tmrSystemTimer is left out because it counts at all times.
        for (const Timer* t : {&f.tmrClearStatusAndCode, &f.tmrResetDirectory, &f.tmrRingerTimer,
                               &f.tmrDoorOpenMessage, &f.tmrWelcomeMessage})
            if (t->counting())
                out << QStringLiteral("%1 counts behind the screensaver").arg(t->name());
        if (!(look == m_design))
            out << QStringLiteral("behind the screensaver the buttons read %1, not as designed %2")
                       .arg(testing::describe(look), testing::describe(m_design));
        return;
    }
    // Set on the first check without the screensaver and never cleared.
    m_screensaverGone = true;
    // After the screensaver, the buttons must read as the current language's look, not as the
    // design.
    const LanguageLook expected = testing::languageLook(f.blnEnglish);
    if (!(look == expected))
        out << QStringLiteral("in %1 the buttons read %2, not %3")
                   .arg(f.blnEnglish ? QStringLiteral("English") : QStringLiteral("French"),
                        testing::describe(look), testing::describe(expected));
}

LanguageLook PanelInvariants::lookNow(QStringList& out) const {
    const FrmEntravo& f = m_rig.frm();
    // Takes the panel's look, then compares the language look through each of cmdCall 1 to 11 with
    // it, reporting each row that differs.
    const LanguageLook look = testing::languageLookOf(f);
    for (int r = 1; r < 12; ++r)
        if (testing::languageLookOf(f, r) != look)
            out << QStringLiteral("cmdCall(%1) does not read like cmdCall(0)").arg(r);
    return look;
}

// The window shows what the elements hold: visibility, place and texts.
void PanelInvariants::checkWidgetsShowElements(QStringList& out) const {
    const Units& units = m_rig.form().units();
    for (const auto& element : m_rig.form().elements()) {
        const QWidget* w = element->widget();
        // Elements without a widget have nothing on screen to compare.
        if (!w)
            continue;
        if (w->isHidden() == element->visible())
            out << QStringLiteral("%1 is %2 on screen but Visible is %3")
                       .arg(element->name(),
                            w->isHidden() ? QStringLiteral("hidden") : QStringLiteral("shown"))
                       .arg(element->visible());
        // Geometry is compared in pixels against the design rectangle, converted by the form's
        // units; the message gives the widget's y in pixels and the element's Top in twips.
        if (w->geometry() != units.rect(element->design().rect))
            out << QStringLiteral("%1 stands at y=%2 px, its Top is %3 twips")
                       .arg(element->name())
                       .arg(w->y())
                       .arg(element->top());
        QString shownText;
        // Text is compared only for labels and buttons; other widgets skip the text check.
        if (const auto* label = qobject_cast<const QLabel*>(w))
            shownText = label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            shownText = button->text();
        else
            continue;
        if (shownText != element->design().text)
            out << QStringLiteral("%1 shows \"%2\" but its caption is \"%3\"")
                       .arg(element->name(), shownText, element->design().text);
    }
}

} // namespace vexa::testing
