// The form layer: Change raised inside the setting call, the scroll bar's range and events,
// families, and touches that land only on what is drawn on top.
#include "clock/clock.h"
#include "form/element.h"
#include "form/element_observer.h"
#include "form/family.h"
#include "form/form.h"
#include "pictures/picture_store.h"
#include "qt_printers.h"
#include "trace/trace.h"
#include "trace_lines.h"
#include "typing.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace vexa::testing {
namespace {

class FormTest : public ::testing::Test {
protected:
    // The form is built and shown, then events are processed so its widgets are placed, and the
    // lines are cleared so each test sees only its own trace.
    void SetUp() override {
        // The time is stripped so each line compares as fixed JSON text.
        trace.setSink([this](const QByteArray& line) { lines << withoutTime(line); });
        // VScroll1 runs from min 0 to max -2500, so its value goes down as the bar moves down.
        // picCover and cmdUnder share one rect, and picCover, listed first, is drawn on top.
        // cmdKey with index 0 is member zero of its family.
        const std::vector<ElementDesign> table{
            {.name = "txtBox", .kind = Kind::TextBox, .rect = {0, 0, 1500, 300}, .tabIndex = 1},
            {.name = "VScroll1",
             .kind = Kind::VScrollBar,
             .rect = {1500, 0, 255, 3000},
             .tabIndex = 2,
             .scroll = {.min = 0, .max = -2500, .smallChange = 50, .largeChange = 500}},
            {.name = "cmdKey",
             .index = 0,
             .kind = Kind::CommandButton,
             .rect = {0, 600, 900, 600},
             .text = "0",
             .tabIndex = 3},
            // Drawn over the key: the table lists elements front to back.
            {.name = "picCover", .kind = Kind::PictureBox, .rect = {0, 1500, 900, 900}, .tabIndex = 4},
            {.name = "cmdUnder",
             .kind = Kind::CommandButton,
             .rect = {0, 1500, 900, 900},
             .text = "Under",
             .tabIndex = 5},
        };
        form.build({.name = "frmTest", .caption = "Test", .width = 3000, .height = 3000}, table);
        form.show();
        QApplication::processEvents();
        lines.clear();
    }

    // The press goes to the window at the element's centre, so Qt's hit testing decides which
    // widget gets it: whatever is on top there, not necessarily the named element.
    void click(const QString& name) {
        QWidget* w = form.element(name).widget();
        QTest::mouseClick(form.window()->windowHandle(), Qt::LeftButton, {},
                          w->mapTo(form.window(), w->rect().center()));
    }

    // The declaration order matters: trace needs clock, and form needs clock, trace and pictures,
    // so those are made first.
    ManualClock clock;
    Trace trace{clock};
    PictureStore pictures{QString()};
    Form form{clock, trace, pictures};
    QStringList lines;
};

// Trace: setText logs the set and raises Change inside the call. The handler sees "12345", whose
// length 5 > 4 makes it set "". That nested set logs and runs its own Change to the end ("" then
// "end "), before the outer handler appends "end " with the now empty text.
TEST_F(FormTest, ChangeRunsInsideTheSettingCallAndNests) {
    auto& box = form.get<TextBox>("txtBox");
    QStringList seen;
    box.setHandler(Event::Change, [&] {
        seen << box.text();
        if (box.text().size() > 4)
            box.setText(QString()); // the nested Change runs before this one goes on
        seen << QStringLiteral("end ") + box.text();
    });
    box.setText("12345");
    EXPECT_EQ(seen, (QStringList{"12345", "", "end ", "end "}));
    EXPECT_EQ(lines, (QStringList{
                         R"({"set":"txtBox.Text","v":"12345"})",
                         R"({"el":"txtBox","ev":"Change"})",
                         R"({"set":"txtBox.Text","v":""})",
                         R"({"el":"txtBox","ev":"Change"})",
                     }));
}

// Text is not compared with the old one: each setText raises Change.
TEST_F(FormTest, SettingTheSameTextIsStillAChange) {
    auto& box = form.get<TextBox>("txtBox");
    int changes = 0;
    box.setHandler(Event::Change, [&] { ++changes; });
    box.setText("1000");
    box.setText("1000");
    EXPECT_EQ(changes, 2);
}

TEST_F(FormTest, TypedTextIsRecordedBeforeItsChange) {
    auto& box = form.get<TextBox>("txtBox");
    box.setHandler(Event::Change, [] {});
    testing::typeInto(box.widget(), "7é");
    EXPECT_EQ(box.text(), "7é");
    // Only the last two lines are checked: the whole typed text is recorded as input, then its
    // Change.
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{
                                               R"({"el":"txtBox","in":"Text","v":"7é"})",
                                               R"({"el":"txtBox","ev":"Change"})",
                                           }));
}

// With max below min, each step moves the value down. Trace: single step 0 → -50, page step →
// -550, single step up → -500. Ten page steps would go 5000 further but stop at -2500.
// setValue(300) is clamped to 0, and each step's Change reports the clamped value.
TEST_F(FormTest, ScrollBarRunsFromZeroDownToMinus2500) {
    auto& bar = form.get<ScrollBar>("VScroll1");
    auto* qbar = static_cast<QScrollBar*>(bar.widget());
    QList<int> changes;
    bar.setHandler(Event::Change, [&] { changes << bar.value(); });

    struct Step {
        const char* what;
        std::function<void()> act;
        int expected;
    };
    const std::vector<Step> steps{
        {"arrow down", [&] { qbar->triggerAction(QAbstractSlider::SliderSingleStepAdd); }, -50},
        {"track below the thumb", [&] { qbar->triggerAction(QAbstractSlider::SliderPageStepAdd); }, -550},
        {"arrow up", [&] { qbar->triggerAction(QAbstractSlider::SliderSingleStepSub); }, -500},
        {"to the bottom and past it",
         [&] {
             // After two page steps only 2000 remain, so the later steps in this loop stay at
             // -2500.
             for (int i = 0; i < 10; ++i)
                 qbar->triggerAction(QAbstractSlider::SliderPageStepAdd);
         },
         -2500},
        {"code sets a value", [&] { bar.setValue(-1000); }, -1000},
        {"code sets past the top", [&] { bar.setValue(300); }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(bar.value(), step.expected);
        EXPECT_EQ(changes.last(), step.expected);
    }
    const qsizetype before = changes.size();
    // Unlike the TextBox, the scroll bar raises Change only when the value actually moves.
    bar.setValue(0); // no change of value: no Change
    EXPECT_EQ(changes.size(), before);
}

// While the thumb is held, Qt's position moves but bar.value() stays 0 and no Change runs. On
// release the position 1200 becomes the value -1200, recorded as input.
TEST_F(FormTest, ScrollBarDraggedThumbRaisesChangeOnlyWhenLetGo) {
    auto& bar = form.get<ScrollBar>("VScroll1");
    auto* qbar = static_cast<QScrollBar*>(bar.widget());
    int changes = 0;
    bar.setHandler(Event::Change, [&] { ++changes; });
    qbar->setSliderDown(true);
    qbar->setSliderPosition(700);
    qbar->setSliderPosition(1200);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(bar.value(), 0);
    qbar->setSliderDown(false);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(bar.value(), -1200);
    EXPECT_TRUE(lines.contains(R"({"el":"VScroll1","in":"Value","v":-1200})"));
}

// cmdUnder's centre lies under picCover, so the first click reaches picCover: no Click runs and
// nothing is traced. Once the cover is hidden, the same click reaches cmdUnder.
TEST_F(FormTest, ACoveredElementCannotBeTouched) {
    int under = 0;
    form.element("cmdUnder").setHandler(Event::Click, [&] { ++under; });
    click("cmdUnder");
    EXPECT_EQ(under, 0);
    EXPECT_TRUE(lines.isEmpty());
    form.element("picCover").setVisible(false);
    click("cmdUnder");
    EXPECT_EQ(under, 1);
}

// The family handler takes the member's index. loadMember copies member zero's caption and top but
// starts hidden and is named with its index. Raising Click on member 4 and member 0 calls the one
// shared handler with 4, then 0.
TEST_F(FormTest, LoadedMemberCopiesMemberZeroHiddenAndSharesItsHandler) {
    QList<int> clicked;
    form.family("cmdKey").setHandler(Event::Click, [&](int index) { clicked << index; });
    Element& key = form.loadMember("cmdKey", 4);
    EXPECT_FALSE(key.visible());
    EXPECT_EQ(key.name(), "cmdKey(4)");
    EXPECT_EQ(static_cast<CommandButton&>(key).caption(), "0");
    EXPECT_EQ(key.top(), 600);
    key.setTop(1234.5f);
    EXPECT_FLOAT_EQ(key.top(), 1234.5f); // twips kept exactly as set
    key.setVisible(true);
    key.raise(Event::Click);
    form.element("cmdKey(0)").raise(Event::Click);
    EXPECT_EQ(clicked, (QList<int>{4, 0}));
}

// What follows the elements from above the form layer (the bridge to assistive technology, the
// panel's names) hears of each one with a place on the screen, also of those made before it
// attached, and of each that goes, also when it detaches first; a label's and a button's new
// caption alike, and only when it is new.
TEST_F(FormTest, AnObserverHearsOfEveryElementWheneverItAttaches) {
    // Each callback is recorded as its kind followed by the element's name, so the order of
    // notifications can be compared.
    struct Heard final : ElementObserver {
        QStringList told;
        void elementMade(Element& e) override { told << QStringLiteral("made ") + e.name(); }
        void elementGoes(const Element& e) override { told << QStringLiteral("goes ") + e.name(); }
        void placeOrVisibilitySet(const Element& e) override { told << QStringLiteral("place ") + e.name(); }
        void captionChanged(const Element& e) override { told << QStringLiteral("caption ") + e.name(); }
    } heard, alsoHeard;
    const std::vector<ElementDesign> table{
        {.name = "lblLine", .kind = Kind::Label, .rect = {0, 0, 1500, 300}, .text = "Idle"},
        {.name = "tmrTick", .kind = Kind::Timer},
        {.name = "cmdKey", .index = 0, .kind = Kind::CommandButton, .rect = {0, 600, 900, 600}, .text = "0"},
    };
    // The form is built before any observer attaches, so each observer hears made for the existing
    // elements when it attaches. tmrTick has no rect and is never named.
    auto other = std::make_unique<Form>(clock, trace, pictures);
    other->build({.name = "frmOther", .caption = "Other", .width = 3000, .height = 3000}, table);
    auto& line = other->get<Label>("lblLine");

    other->addElementObserver(heard);
    // Loading gives made cmdKey(1), and setVisible gives place cmdKey(1).
    other->loadMember("cmdKey", 1).setVisible(true);
    // "Idle" is the caption already set, so only "Ringing" is heard.
    line.setCaption("Idle");
    line.setCaption("Ringing");
    other->addElementObserver(alsoHeard); // a second observer hears from now on, beside the first
    other->get<CommandButton>("cmdKey(0)").setCaption("1");
    // The repeated "1" is not new, so it gives a single caption line.
    other->get<CommandButton>("cmdKey(0)").setCaption("1");
    other->element("cmdKey(0)").setLeft(15);
    other->element("cmdKey(0)").setTop(15);
    // Detaching gives heard goes for each element. After this, only alsoHeard hears place lblLine
    // from setVisible(false).
    other->removeElementObserver(heard);
    line.setVisible(false);
    EXPECT_EQ(heard.told,
              (QStringList{"made lblLine", "made cmdKey(0)", "made cmdKey(1)", "place cmdKey(1)",
                           "caption lblLine", "caption cmdKey(0)", "place cmdKey(0)", "place cmdKey(0)",
                           "goes lblLine", "goes cmdKey(0)", "goes cmdKey(1)"}));
    EXPECT_EQ(alsoHeard.told,
              (QStringList{"made lblLine", "made cmdKey(0)", "made cmdKey(1)", "caption cmdKey(0)",
                           "place cmdKey(0)", "place cmdKey(0)", "place lblLine"}));
    other->removeElementObserver(alsoHeard);

    heard.told.clear();
    // Reattaching replays made for all three elements. Destroying the form then says goes for each
    // one.
    other->addElementObserver(heard);
    other.reset();
    EXPECT_EQ(heard.told, (QStringList{"made lblLine", "made cmdKey(0)", "made cmdKey(1)", "goes lblLine",
                                       "goes cmdKey(0)", "goes cmdKey(1)"}));
}

// The window's members are bound by name from the table: a name bound as the wrong kind, or a
// name not in the table, stops the panel where it is made, naming the element.
TEST_F(FormTest, AnElementBoundAsAnotherKindIsRefusedByName) {
    // get and familyOf give the same objects as element(name); the family is called with an index.
    EXPECT_EQ(&form.get<TextBox>("txtBox"), &form.element("txtBox"));
    EXPECT_EQ(&form.familyOf<CommandButton>("cmdKey")(0), &form.element("cmdKey(0)"));
    // Runs the bind and returns the exception's text, or "accepted" if nothing was thrown.
    const auto refusal = [&](const std::function<void()>& bind) -> std::string {
        try {
            bind();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "accepted";
    };
    EXPECT_EQ(refusal([&] { form.get<CommandButton>("txtBox"); }),
              "element txtBox is a TextBox in the element table, not a CommandButton");
    EXPECT_EQ(refusal([&] { form.familyOf<Label>("cmdKey"); }),
              "element cmdKey(0) is a CommandButton in the element table, not a Label");
    EXPECT_EQ(refusal([&] { form.get<Label>("lblNowhere"); }), "no element named lblNowhere");

    // Each member is checked, not only the first.
    const std::vector<ElementDesign> mixedTable{
        {.name = "cmdMixed", .index = 0, .kind = Kind::CommandButton, .rect = {0, 0, 300, 300}},
        {.name = "cmdMixed", .index = 1, .kind = Kind::Label, .rect = {0, 300, 300, 300}},
    };
    // Member 1 is a Label, so familyOf refuses it by its indexed name even though member 0
    // matches.
    Form mixed{clock, trace, pictures};
    mixed.build({.name = "frmMixed", .caption = "Mixed", .width = 600, .height = 600}, mixedTable);
    EXPECT_EQ(refusal([&] { mixed.familyOf<CommandButton>("cmdMixed"); }),
              "element cmdMixed(1) is a Label in the element table, not a CommandButton");
}

} // namespace
} // namespace vexa::testing
