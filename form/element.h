#pragma once

#include "clock/interval_timer.h"
#include "form/border.h"
#include "form/ole_color.h"
#include "form/units.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>

class QWidget;

namespace vexa {

class Form;
class Family;

enum class Kind { PictureBox, Frame, Label, CommandButton, TextBox, VScrollBar, Timer };
enum class Align { Left, Center };
enum class Event { Click, Change, GotFocus, Timer };
const char* eventName(Event event);
// "CommandButton", "VScrollBar", ...
const char* kindName(Kind kind);

struct FontDesign {
    QString name = QStringLiteral("MS Sans Serif");
    float size = 8.0f;
    bool bold = false;
};

struct ScrollDesign {
    int min = 0;
    int max = 0;
    int smallChange = 1;
    int largeChange = 1;
};

// One element as the window is designed: a row of the element table.
struct ElementDesign {
    QString name;
    int index = -1; // member of a family; -1 for a single element
    Kind kind = Kind::Label;
    QString container; // empty: the window itself
    TwipsRect rect{};
    QString text;
    FontDesign font{};
    OleColor back{OleColor::ButtonFace};
    OleColor fore{OleColor::ButtonText};
    Border border = Border::None;
    Align align = Align::Left;
    bool visible = true;
    int tabIndex = -1; // -1: not in the tab order (timers)
    QString picture;
    QString pressedPicture;
    ScrollDesign scroll{};
};

// An element of the window: the properties the panel reads and sets, written through to
// its widget, and its events delivered to the handlers the panel attached. Every set made
// through here, and every event delivered, passes the trace.
class Element {
public:
    using Handler = std::function<void()>;

    Element(Form& form, ElementDesign design, QWidget* widget);
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    // "lblStatus", or "cmdKeypad(3)" for a family member.
    const QString& name() const { return m_name; }
    // The name the trace gives: the name, or "cmdKeypad(*)" while its family is masked.
    QString tracedName() const;
    const QString& baseName() const { return m_design.name; }
    int index() const { return m_design.index; }
    Kind kind() const { return m_design.kind; }
    QWidget* widget() const { return m_widget; }
    // Its row of the element table, with every property set since.
    const ElementDesign& design() const { return m_design; }

    float left() const { return m_design.rect.left; }
    float top() const { return m_design.rect.top; }
    float width() const { return m_design.rect.width; }
    float height() const { return m_design.rect.height; }
    void setLeft(float twips);
    void setTop(float twips);

    bool visible() const { return m_design.visible; }
    void setVisible(bool visible);

    OleColor backColor() const { return m_design.back; }
    void setBackColor(OleColor color);

    float fontSize() const { return m_design.font.size; }
    bool fontBold() const { return m_design.font.bold; }
    void setFontSize(float points);
    void setFontBold(bool bold);

    bool tabStop() const { return m_tabStop; }
    void setTabStop(bool tabStop);
    void setFocus();

    // What assistive technology calls the element; its caption or text when not given.
    void setAccessibleName(const QString& name);

    // Whether a visitor could touch some part of the element now (see isReachable): input that
    // could not come from a visitor is refused, whatever way it arrives.
    bool reachable() const;

    void setHandler(Event event, Handler handler);
    bool hasHandler(Event event) const;
    // Delivers an event to its handler, if any, through the trace.
    void raise(Event event);

    // Re-applies geometry, font and colours, as after a change of scale.
    virtual void applyAll();

    // Acts out a visitor's recorded input ("Click", "Text", "Value", "Focus") exactly as the
    // visitor's own would have run: the same input line, handlers and trace. False when the
    // element takes no such input or the value does not fit it.
    virtual bool replay(const QString& kind, const QVariant& value);

    // A press without a point (a key of the steel keypad, a screen reader's action): the same
    // input, handler and trace as a touch. False when no touch could reach the element now, or
    // it takes no press.
    virtual bool press() { return false; }

protected:
    // Every input a visitor makes arrives here, whatever way it came (a finger, a key, a screen
    // reader, a replayed line): refused (false) when no visitor could reach the element now,
    // for the caller to put its widget back as it was; otherwise written to the trace as `kind`
    // with `value`, before the handlers, and raised as `event`.
    bool visitorInput(const char* kind, Event event, const QVariant& value = {});
    Form& form() const { return m_form; }
    void traceSet(const char* property, const QVariant& value) const;
    void applyGeometry();
    void applyFont();
    void placeOrVisibilitySet() const;
    virtual void applyColors();

    ElementDesign m_design; // the element's current state, in the panel's units

private:
    Form& m_form;
    QWidget* m_widget;
    QString m_name;
    bool m_tabStop = false;
    friend class Family;
    Family* m_family = nullptr;
    std::array<Handler, 4> m_handlers;
};

class PictureBox final : public Element {
public:
    static constexpr Kind designKind = Kind::PictureBox;
    using Element::Element;
    // Where children of the box go: its inner area, inside the border.
    QWidget* client() const;
};

class Frame final : public Element {
public:
    static constexpr Kind designKind = Kind::Frame;
    using Element::Element;
    const QString& caption() const { return m_design.text; }
};

// An element that shows a caption: a label or a button. Whoever follows the elements hears of
// a new caption through the form's ElementObserver.
class CaptionedElement : public Element {
public:
    using Element::Element;
    const QString& caption() const { return m_design.text; }
    void setCaption(const QString& caption);
    bool replay(const QString& kind, const QVariant& value) override;

protected:
    virtual void showCaption(const QString& caption) = 0;
};

class Label final : public CaptionedElement {
public:
    static constexpr Kind designKind = Kind::Label;
    Label(Form& form, ElementDesign design, QWidget* widget);
    bool press() override;

protected:
    void showCaption(const QString& caption) override;
};

class CommandButton final : public CaptionedElement {
public:
    static constexpr Kind designKind = Kind::CommandButton;
    CommandButton(Form& form, ElementDesign design, QWidget* widget);
    bool press() override;

protected:
    void showCaption(const QString& caption) override;
};

class TextBox final : public Element {
public:
    static constexpr Kind designKind = Kind::TextBox;
    TextBox(Form& form, ElementDesign design, QWidget* widget);
    const QString& text() const { return m_design.text; }
    // Always raises Change, inside this call, also when the text does not change.
    void setText(const QString& text);
    // While `condition` holds, text a visitor types is traced as one star a character: for
    // the characters of an access code.
    void setMaskedWhile(std::function<bool()> condition) { m_masked = std::move(condition); }
    bool replay(const QString& kind, const QVariant& value) override;

private:
    void typed(const QString& text);
    std::function<bool()> m_masked;
};

class ScrollBar final : public Element {
public:
    static constexpr Kind designKind = Kind::VScrollBar;
    ScrollBar(Form& form, ElementDesign design, QWidget* widget);
    int value() const { return m_value; }
    int min() const { return m_design.scroll.min; }
    int max() const { return m_design.scroll.max; }
    // Raises Change, inside this call, only when the value changes.
    void setValue(int value);
    // A new Max, SmallChange and LargeChange, Min staying where it is (Max may lie below it). A
    // value outside the new range is brought within it without a Change: the caller, which
    // changed the range, shows what the value now means.
    void setRange(int max, int smallChange, int largeChange);
    void applyAll() override;
    bool replay(const QString& kind, const QVariant& value) override;

private:
    void takeUserValue(int position);
    int toPosition(int value) const;
    int fromPosition(int position) const;
    int m_value = 0;
};

class Timer final : public Element {
public:
    static constexpr Kind designKind = Kind::Timer;
    Timer(Form& form, ElementDesign design);
    int interval() const { return m_timer.interval(); }
    bool enabled() const { return m_timer.enabled(); }
    bool counting() const { return m_timer.counting(); }
    void setInterval(int ms);
    void setEnabled(bool enabled);
    void applyAll() override {}

private:
    IntervalTimer m_timer;
};

} // namespace vexa
