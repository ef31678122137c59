// What a screen reader is told of the panel, in process: the names it reads in either language
// and the tree it walks. What it hears needs a real accessibility bus: tests/app/screen_reader.
#include "panel_fixture.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QSet>
#include <QWidget>
#include <functional>

namespace vexa::testing {
namespace {

class AssistiveTechnology : public PanelTest {
protected:
    static QString nameOf(const Element& e) {
        return QAccessible::queryAccessibleInterface(e.widget())->text(QAccessible::Name);
    }
};

TEST_F(AssistiveTechnology, EveryNameFollowsTheLanguageOnTheScreen) {
    const struct {
        const char* element;
        const char* english;
        const char* french;
    } names[] = {
        {"cmdHotButton(0)", "Concierge", "Conciergerie"},
        {"txtSuiteCode", "Suite code", "Code de la suite"},
        {"VScroll1", "Directory", "Répertoire"},
        {"cmdCall(6)", "Call 1301 Folland, Vera", "Appelez 1301 Folland, Vera"},
        {"cmdCancel", "Cancel", "Annuler"},
        // Each instruction picture reads its own words, whichever language is on.
        {"picInstructionsDefault", "1. Find the code from the list. 2. Enter code using the keypad.",
         "1. Find the code from the list. 2. Enter code using the keypad."},
        {"picInstructionsDefaultFrench", "1. Trouvez le code sur la liste. 2. Entrez le code au clavier.",
         "1. Trouvez le code sur la liste. 2. Entrez le code au clavier."},
        {"picAlphaSearchInstructionsFrench",
         "Pour trouver une personne d’après son nom veuillez utilisez les touches ci-dessous pour taper la "
         "première lettre de leur nom de famille.",
         "Pour trouver une personne d’après son nom veuillez utilisez les touches ci-dessous pour taper la "
         "première lettre de leur nom de famille."},
    };
    const auto expect = [&](bool english) {
        for (const auto& n : names) {
            SCOPED_TRACE(n.element);
            EXPECT_EQ(nameOf(panel().form().element(QString::fromLatin1(n.element))),
                      QString::fromUtf8(english ? n.english : n.french));
        }
    };
    begin(false);
    expect(false);
    touch(f().cmdToggleLanguage);
    expect(true);
    touch(f().cmdToggleLanguage);
    expect(false);
}

// A screen reader meets every picture that reads words and none that reads nothing (the
// backdrop, the header band, the thin rule); the concierge button stands in the window where the
// header band was. Every element that is no picture is there, and the pictures passed over keep
// their focus and tab stop.
TEST_F(AssistiveTechnology, PicturesWithoutWordsArePassedOver) {
    QSet<const QWidget*> walked;
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface* child = node->child(i);
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(child->parent(), node);
            EXPECT_EQ(node->indexOfChild(child), i);
            walked.insert(static_cast<const QWidget*>(child->object()));
            walk(child);
        }
    };
    QAccessibleInterface* top = QAccessible::queryAccessibleInterface(window());
    walk(top);

    for (const auto& e : panel().form().elements()) {
        if (!e->widget())
            continue;
        SCOPED_TRACE(e->name().toStdString());
        const bool wordlessPicture = e->kind() == Kind::PictureBox && nameOf(*e).isEmpty();
        EXPECT_NE(walked.contains(e->widget()), wordlessPicture);
        if (wordlessPicture) {
            EXPECT_TRUE(e->widget()->focusPolicy() & Qt::TabFocus);
            EXPECT_FALSE(walked.contains(static_cast<PictureBox&>(*e).client()));
        }
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(f().cmdHotButton(0).widget())->parent(), top);
}

} // namespace
} // namespace vexa::testing
