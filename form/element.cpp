/*
 * Binds each designed form element to its Qt widget and keeps the two in step: setters store the
 * value in m_design, record it in the form's trace, then reapply geometry, font, colours or focus
 * and tell the form's observers when placement, visibility or a caption changes. Visitor input
 * from a widget, and replays of recorded input, pass through visitorInput(), which records the
 * input and raises the event's handler only when the widget is reachable; the text box and scroll
 * bar undo the widget's own change when it refuses. Elements made without a widget, such as Timer,
 * keep and trace their design only.
 */
#include "form/element.h"

#include "form/element_observer.h"
#include "form/family.h"
#include "form/form.h"
#include "form/widgets.h"
#include "io/log.h"
#include "trace/trace.h"

#include <QFont>
#include <QFontDatabase>
#include <array>
#include <optional>
#include <utility>

namespace vexa {

// The names the trace records for events raised through raise().
const char* eventName(Event event) {
    switch (event) {
    case Event::Click:
        return "Click";
    case Event::Change:
        return "Change";
    case Event::GotFocus:
        return "GotFocus";
    case Event::Timer:
        return "Timer";
    }
    return "";
}

const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::PictureBox:
        return "PictureBox";
    case Kind::Frame:
        return "Frame";
    case Kind::Label:
        return "Label";
    case Kind::CommandButton:
        return "CommandButton";
    case Kind::TextBox:
        return "TextBox";
    case Kind::VScrollBar:
        return "VScrollBar";
    case Kind::Timer:
        return "Timer";
    }
    return "";
}

namespace {

// An element of a control array carries its index: name Key with index 3 becomes "Key(3)"; a
// negative index means a lone element, named as designed.
QString elementName(const ElementDesign& design) {
    return design.index < 0 ? design.name : QStringLiteral("%1(%2)").arg(design.name).arg(design.index);
}

// The panel is designed in Windows fonts; these free fonts have the same metrics or look.
struct FontSubstitute {
    const char* designed;
    const char* family;
    const char* package;
};
constexpr FontSubstitute fontSubstitutes[] = {
    {"Arial", "Liberation Sans", "fonts-liberation2"},
    {"MS Sans Serif", "DejaVu Sans", "fonts-dejavu-core"},
};

// Returns the substitute family for a designed name, even when it is not installed (after
// warning), or the name unchanged when no row matches.
QString fontFamily(const QString& name) {
    // Whether each substitute is installed, asked of the font database once: an answer takes it
    // a tenth of a millisecond, and the panel sets fonts by the hundred.
    static std::array<std::optional<bool>, std::size(fontSubstitutes)> installed;
    // The cache is static and indexed by row, so all elements share it and each substitute's font
    // database query is made at most once.
    for (std::size_t row = 0; row < std::size(fontSubstitutes); ++row) {
        const FontSubstitute& s = fontSubstitutes[row];
        if (name != QLatin1String(s.designed))
            continue;
        const QString family = QString::fromLatin1(s.family);
        if (!installed[row])
            installed[row] = QFontDatabase::hasFamily(family);
        // Without it Qt picks some other face: said, with the package that brings it.
        if (!*installed[row])
            warnOnce(lcForm, QStringLiteral("font ") + family,
                     QStringLiteral("font %1 is not installed (Debian package %2); texts use a substitute.")
                         .arg(family, QLatin1String(s.package)));
        return family;
    }
    return name;
}

// Picture boxes, buttons, text boxes and scroll bars start with a tab stop; labels, frames and
// timers start without, until setTabStop() changes it.
bool takesFocusByDefault(Kind kind) {
    return kind == Kind::PictureBox || kind == Kind::CommandButton || kind == Kind::TextBox ||
           kind == Kind::VScrollBar;
}

// The tab key stops on an element with a tab stop. Only the code box and the scroll bar take
// the focus when touched: a touched key shows no focus ring, as on any touch panel.
Qt::FocusPolicy focusPolicy(Kind kind, bool tabStop) {
    // A TextBox with a tab stop gets StrongFocus (tab and touch), a CommandButton with one gets
    // TabFocus only, and a CommandButton without one gets NoFocus.
    const bool touchTakesFocus = kind == Kind::TextBox || kind == Kind::VScrollBar;
    if (tabStop)
        return touchTakesFocus ? Qt::StrongFocus : Qt::TabFocus;
    return touchTakesFocus ? Qt::ClickFocus : Qt::NoFocus;
}

} // namespace

Element::Element(Form& form, ElementDesign design, QWidget* widget)
    : m_design(std::move(design)), m_form(form), m_widget(widget), m_name(elementName(m_design)),
      m_tabStop(takesFocusByDefault(m_design.kind)) {
    // A widgetless element stops here: no observer hears of it, and its destructor tells none
    // either.
    if (!m_widget)
        return;
    m_widget->setObjectName(m_name);
    m_widget->setFocusPolicy(focusPolicy(m_design.kind, m_tabStop));
    m_widget->installEventFilter(&form.elementWatcher());
    // Geometry, font and colours are set before the widget is shown, and observers are told last,
    // once it is fully set up.
    applyAll();
    m_widget->setVisible(m_design.visible);
    form.tellObservers([this](ElementObserver& o) { o.elementMade(*this); });
}

Element::~Element() {
    if (m_widget)
        m_form.tellObservers([this](ElementObserver& o) { o.elementGoes(*this); });
}

void Element::placeOrVisibilitySet() const {
    m_form.tellObservers([this](ElementObserver& o) { o.placeOrVisibilitySet(*this); });
}

// While the family is masked the trace shows the bare name with (*), Key(*) for Key(3), so it does
// not tell the members apart.
QString Element::tracedName() const {
    return m_family && m_family->masked() ? m_design.name + QStringLiteral("(*)") : m_name;
}

void Element::traceSet(const char* property, const QVariant& value) const {
    m_form.trace().set(tracedName(), property, value);
}

void Element::applyAll() {
    if (!m_widget)
        return;
    applyGeometry();
    applyFont();
    applyColors();
}

void Element::applyGeometry() {
    m_widget->setGeometry(m_form.units().rect(m_design.rect));
}

void Element::applyFont() {
    QFont font(fontFamily(m_design.font.name));
    font.setPixelSize(m_form.units().fontPixels(m_design.font.size));
    font.setBold(m_design.font.bold);
    m_widget->setFont(font);
}

void Element::applyColors() {
    QPalette palette = m_widget->palette();
    const QColor back = m_design.back.toQColor(m_form.basePalette());
    const QColor fore = m_design.fore.toQColor(m_form.basePalette());
    // Back colour fills the window, button and base roles and fore colour the matching text roles,
    // so the design's colours hold whichever roles the widget kind paints with.
    for (const auto role : {QPalette::Window, QPalette::Button, QPalette::Base})
        palette.setColor(role, back);
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, fore);
    m_widget->setPalette(palette);
    // Command buttons do not auto-fill, leaving their face to the style.
    m_widget->setAutoFillBackground(m_design.kind != Kind::CommandButton);
}

void Element::setLeft(float twips) {
    // Each setter stores and traces even without a widget, so a widgetless element still keeps and
    // records the value.
    m_design.rect.left = twips;
    traceSet("Left", twips);
    if (m_widget) {
        applyGeometry();
        placeOrVisibilitySet();
    }
}

void Element::setTop(float twips) {
    m_design.rect.top = twips;
    traceSet("Top", twips);
    if (m_widget) {
        applyGeometry();
        placeOrVisibilitySet();
    }
}

void Element::setVisible(bool visible) {
    m_design.visible = visible;
    traceSet("Visible", visible);
    if (m_widget) {
        m_widget->setVisible(visible);
        placeOrVisibilitySet();
    }
}

void Element::setBackColor(OleColor color) {
    m_design.back = color;
    traceSet("BackColor", color.text()); // the trace, below the form layer, takes colours as text
    if (m_widget)
        applyColors();
}

void Element::setFontSize(float points) {
    m_design.font.size = points;
    traceSet("FontSize", points);
    if (m_widget)
        applyFont();
}

void Element::setFontBold(bool bold) {
    m_design.font.bold = bold;
    traceSet("FontBold", bold);
    if (m_widget)
        applyFont();
}

void Element::setTabStop(bool tabStop) {
    m_tabStop = tabStop;
    traceSet("TabStop", tabStop);
    if (m_widget)
        m_widget->setFocusPolicy(focusPolicy(m_design.kind, tabStop));
}

void Element::setFocus() {
    if (m_widget)
        m_widget->setFocus(Qt::OtherFocusReason);
}

// Only a recorded Focus is replayed here, and only to an element with a GotFocus handler; anything
// else returns false.
bool Element::replay(const QString& kind, const QVariant&) {
    if (kind != QLatin1String("Focus") || !m_widget || !hasHandler(Event::GotFocus))
        return false;
    m_widget->setFocus(Qt::MouseFocusReason); // as a touch moves it
    return true;
}

void Element::setAccessibleName(const QString& name) {
    if (m_widget)
        m_widget->setAccessibleName(name);
}

bool Element::reachable() const {
    return m_widget && isReachable(m_widget);
}

// Refused input leaves nothing recorded or raised; the false return is what lets typed() and
// takeUserValue() restore the widget.
bool Element::visitorInput(const char* kind, Event event, const QVariant& value) {
    if (!reachable())
        return false;
    m_form.recordInput(tracedName(), kind, value);
    raise(event);
    return true;
}

void Element::setHandler(Event event, Handler handler) {
    m_handlers[static_cast<size_t>(event)] = std::move(handler);
}

bool Element::hasHandler(Event event) const {
    return static_cast<bool>(m_handlers[static_cast<size_t>(event)]);
}

// An event without a handler is neither traced nor run; the trace entry precedes the handler, so
// anything the handler traces comes after it.
void Element::raise(Event event) {
    const Handler& handler = m_handlers[static_cast<size_t>(event)];
    if (!handler)
        return;
    m_form.trace().event(tracedName(), eventName(event));
    handler();
}

QWidget* PictureBox::client() const {
    return static_cast<PictureWidget*>(widget())->client();
}

void CaptionedElement::setCaption(const QString& caption) {
    // The caption is traced and shown every time, but observers hear only of an actual change:
    // setting the same caption twice notifies them once.
    const bool changed = caption != m_design.text;
    m_design.text = caption;
    traceSet("Caption", caption);
    showCaption(caption);
    if (changed)
        form().tellObservers([this](ElementObserver& o) { o.captionChanged(*this); });
}

// A replayed Click goes through press(), the same path as a touch, so an unreachable element
// refuses it as well.
bool CaptionedElement::replay(const QString& kind, const QVariant& value) {
    if (kind != QLatin1String("Click"))
        return Element::replay(kind, value);
    press();
    return true;
}

Label::Label(Form& form, ElementDesign design, QWidget* widget)
    : CaptionedElement(form, std::move(design), widget) {
    auto* label = static_cast<LabelWidget*>(widget);
    label->setText(m_design.text);
    // Captions sit at the top of their box, as the panel was laid out.
    label->setAlignment((m_design.align == Align::Center ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
    if (m_design.border == Border::Sunken) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(2);
    }
    // Taps on the label reach press() through the widget's onClick hook.
    label->onClick = [this] { press(); };
}

bool Label::press() {
    return visitorInput("Click", Event::Click);
}

void Label::showCaption(const QString& caption) {
    static_cast<LabelWidget*>(widget())->setText(caption);
}

CommandButton::CommandButton(Form& form, ElementDesign design, QWidget* widget)
    : CaptionedElement(form, std::move(design), widget) {
    auto* button = static_cast<ButtonWidget*>(widget);
    button->setText(m_design.text);
    // Every press arrives here, a screen reader's included: one that could not come from a
    // finger is dropped.
    QObject::connect(button, &QPushButton::clicked, button, [this] { visitorInput("Click", Event::Click); });
}

void CommandButton::showCaption(const QString& caption) {
    static_cast<ButtonWidget*>(widget())->setText(caption);
}

bool CommandButton::press() {
    if (!reachable())
        return false;
    // click() emits clicked, whose handler checks reachability again through visitorInput().
    static_cast<ButtonWidget*>(widget())->click(); // through `clicked`, exactly like a touch
    return true;
}

TextBox::TextBox(Form& form, ElementDesign design, QWidget* widget)
    : Element(form, std::move(design), widget) {
    auto* edit = static_cast<TextWidget*>(widget);
    edit->setText(m_design.text);
    edit->setAlignment(m_design.align == Align::Center ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this](const QString& text) { typed(text); });
}

void TextBox::typed(const QString& text) {
    const bool masked = m_masked && m_masked();
    // The design holds the new text before visitorInput(), so a Change handler reads it; a masked
    // box records one asterisk per code point, "1234" as "****".
    const QString before = std::exchange(m_design.text, text);
    if (!visitorInput("Text", Event::Change, masked ? QString(text.toUcs4().size(), u'*') : text)) {
        // Refused input puts back both the design and the widget, with signals blocked so the
        // restore is not taken for typing.
        m_design.text = before;
        const QSignalBlocker blocker(widget());
        static_cast<TextWidget*>(widget())->setText(before);
    }
}

bool TextBox::replay(const QString& kind, const QVariant& value) {
    if (kind != QLatin1String("Text"))
        return Element::replay(kind, value);
    // A recorded value that is not a string is refused before the widget is touched.
    if (value.typeId() != QMetaType::QString)
        return false;
    const QString text = value.toString();
    {
        const QSignalBlocker blocker(widget());
        static_cast<TextWidget*>(widget())->setText(text);
    }
    // The widget is set with signals blocked and typed() is called directly, so the replay takes
    // the path of a real edit exactly once.
    typed(text);
    return true;
}

void TextBox::setText(const QString& text) {
    // Setting the text always counts as a change, also when the box already shows it: a
    // visitor who touches the concierge button or a Call button again is answered again.
    m_design.text = text;
    traceSet("Text", text);
    auto* edit = static_cast<TextWidget*>(widget());
    // QLineEdit::setText does not emit textEdited, so this never loops back into typed().
    if (edit->text() != text)
        edit->setText(text);
    raise(Event::Change);
}

ScrollBar::ScrollBar(Form& form, ElementDesign design, QWidget* widget)
    : Element(form, std::move(design), widget) {
    auto* bar = static_cast<QScrollBar*>(widget);
    // The rows move when the thumb is let go, not while it is dragged.
    bar->setTracking(false);
    // Needed again here: the base constructor ran only Element::applyAll(), before the range and
    // value were set.
    applyAll();
    // With tracking off, a drag reports its value once the thumb is let go.
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [this](int position) { takeUserValue(position); });
}

void ScrollBar::applyAll() {
    Element::applyAll();
    auto* bar = static_cast<QScrollBar*>(widget());
    // Signals are blocked so setting the range or value is not taken for a visitor's move;
    // positions run from 0 to |Max - Min|, Min 10 and Max 0 giving 0 to 10.
    const QSignalBlocker blocker(bar);
    bar->setRange(0, std::abs(m_design.scroll.max - m_design.scroll.min));
    bar->setSingleStep(m_design.scroll.smallChange);
    bar->setPageStep(m_design.scroll.largeChange);
    bar->setValue(toPosition(m_value));
}

// Max may lie below Min: the thumb at the top is always Min.
int ScrollBar::toPosition(int value) const {
    // Min 0, Max 100: value 30 is position 30; Min 100, Max 0: value 30 is position 70.
    return m_design.scroll.max >= m_design.scroll.min ? value - m_design.scroll.min
                                                      : m_design.scroll.min - value;
}

int ScrollBar::fromPosition(int position) const {
    // The inverse of toPosition(): position 70 with Min 100, Max 0 gives value 30.
    return m_design.scroll.max >= m_design.scroll.min ? m_design.scroll.min + position
                                                      : m_design.scroll.min - position;
}

void ScrollBar::takeUserValue(int position) {
    const int value = fromPosition(position);
    // A position that maps to the current value raises nothing, so setting the thumb to where it
    // is stays silent.
    if (value == m_value)
        return;
    const int before = std::exchange(m_value, value);
    if (!visitorInput("Value", Event::Change, value)) {
        m_value = before;
        const QSignalBlocker blocker(widget());
        static_cast<QScrollBar*>(widget())->setValue(toPosition(before));
    }
}

bool ScrollBar::replay(const QString& kind, const QVariant& value) {
    if (kind != QLatin1String("Value"))
        return Element::replay(kind, value);
    bool ok = false;
    const int v = value.toInt(&ok);
    const int low = std::min(m_design.scroll.min, m_design.scroll.max);
    const int high = std::max(m_design.scroll.min, m_design.scroll.max);
    // A value that is not an integer or lies outside Min..Max is refused before the thumb moves;
    // otherwise takeUserValue() runs it once as a visitor's move.
    if (!ok || v < low || v > high)
        return false;
    {
        const QSignalBlocker blocker(widget());
        static_cast<QScrollBar*>(widget())->setValue(toPosition(v));
    }
    takeUserValue(toPosition(v));
    return true;
}

void ScrollBar::setValue(int value) {
    const int low = std::min(m_design.scroll.min, m_design.scroll.max);
    const int high = std::max(m_design.scroll.min, m_design.scroll.max);
    // Min 0, Max 10, value 15 becomes 10; the clamped value is traced even when unchanged, but
    // Change is raised only when it differs.
    value = std::clamp(value, low, high);
    traceSet("Value", value);
    if (value == m_value)
        return;
    m_value = value;
    {
        const QSignalBlocker blocker(widget());
        static_cast<QScrollBar*>(widget())->setValue(toPosition(value));
    }
    raise(Event::Change);
}

void ScrollBar::setRange(int max, int smallChange, int largeChange) {
    traceSet("Max", max);
    traceSet("SmallChange", smallChange);
    traceSet("LargeChange", largeChange);
    m_design.scroll.max = max;
    m_design.scroll.smallChange = smallChange;
    m_design.scroll.largeChange = largeChange;
    // Only Max and the steps change, Min stays; the value is clamped into the new range, traced
    // only if it moved, and raises no Change.
    const int within = std::clamp(m_value, std::min(min(), max), std::max(min(), max));
    if (within != m_value) {
        traceSet("Value", within);
        m_value = within;
    }
    applyAll();
}

Timer::Timer(Form& form, ElementDesign design)
    : Element(form, std::move(design), nullptr), m_timer(form.clock(), [this] { raise(Event::Timer); }) {}

void Timer::setInterval(int ms) {
    traceSet("Interval", ms);
    // Setting the interval always restarts the countdown from now, even when the value is
    // unchanged.
    m_timer.setInterval(ms);
}

void Timer::setEnabled(bool enabled) {
    traceSet("Enabled", enabled);
    m_timer.setEnabled(enabled);
}

} // namespace vexa
