/*
 * Holds each panel text in English and French, and the look of the Call buttons in each language.
 * The table is indexed directly by the PanelText value, and the static_assert checks that this
 * holds: each row sits at its own enum value, and there are exactly Count rows.
 */
#include "panel/language_texts.h"

#include "panel/keyed_table.h"

namespace vexa {

namespace {

struct TextRow {
    PanelText text;
    // Strings are UTF-8 bytes, read back with fromUtf8, so accented letters come through.
    const char* english;
    const char* french;
};

// Both columns of the welcome row carry the same bilingual text, so the welcome reads alike in
// either language.
constexpr TextRow textTable[] = {
    {PanelText::Idle, "Idle", "En Attente"},
    {PanelText::Dialing, "Dialing...", "Composition du numéro..."},
    {PanelText::WrongNumber, "Wrong Number", "Annulé"},
    {PanelText::AccessDenied, "Access Denied", "Accès refusé"},
    {PanelText::Ringing, "Ringing", "Sonne"},
    {PanelText::Connected, "Connected", "Connecté"},
    {PanelText::AccessGranted, "Access Granted", "Accès accédé"},
    {PanelText::DoorNotOpened, "The door did not open. Please call the concierge.",
     "La porte ne s'est pas ouverte. Veuillez appeler la conciergerie."},
    {PanelText::CallBusy, "Busy", "Occupé"},
    {PanelText::CallNoAnswer, "No Answer", "Pas de réponse"},
    {PanelText::CallRefused, "The resident cannot be reached.", "Le résident ne peut être joint."},
    {PanelText::CallFailed, "The call could not be made. Please call the concierge.",
     "L'appel n'a pas pu être fait. Veuillez appeler la conciergerie."},
    {PanelText::CallHungUp, "The resident hung up.", "Le résident a raccroché."},
    {PanelText::OtherLanguage, "Français", "English"},
    {PanelText::SearchByName, "Search by Name", "Recherche par nom de famille"},
    {PanelText::ListAll, "List All", "Affichez tout"},
    {PanelText::Cancel, "Cancel", "Annuler"},
    {PanelText::Concierge, "Concierge", "Conciergerie"},
    {PanelText::SuiteCode, "Suite code", "Code de la suite"},
    {PanelText::Directory, "Directory", "Répertoire"},
    {PanelText::CodeInstructions, "1. Find the code from the list. 2. Enter code using the keypad.",
     "1. Trouvez le code sur la liste. 2. Entrez le code au clavier."},
    {PanelText::LetterSearchInstructions,
     "To locate a person by name: Use the keys below to enter the first letter of the last name.",
     "Pour trouver une personne d’après son nom veuillez utilisez les touches ci-dessous pour taper la "
     "première lettre de leur nom de famille."},
    {PanelText::WelcomeScreen,
     "Welcome. Bienvenue! The Harbourview. To Begin: Touch. Pour débuter: Touchez. 1480 Harbour Street West.",
     "Welcome. Bienvenue! The Harbourview. To Begin: Touch. Pour débuter: Touchez. 1480 Harbour Street "
     "West."},
};

// Adding a PanelText without its row, or out of order, stops the build rather than showing another
// text.
static_assert(oneRowEach(textTable, &TextRow::text, PanelText::Count),
              "textTable has one row for each PanelText, in its order");

} // namespace

QString panelText(PanelText text, bool english) {
    // The text must be a real one, below Count; its value is its row's index.
    const TextRow& row = textTable[static_cast<std::size_t>(text)];
    return QString::fromUtf8(english ? row.english : row.french);
}

// The French caption, longer, takes 8 points and no bold; the English one takes 10 points, bold.
CallButtonLook callButtonLook(bool english) {
    return english ? CallButtonLook{QStringLiteral("Call"), 10.0f, true}
                   : CallButtonLook{QStringLiteral("Appelez"), 8.0f, false};
}

} // namespace vexa
