#include "panel/language_texts.h"

#include <array>
#include <utility>

namespace vexa {

namespace {

struct Pair {
    const char* english;
    const char* french;
};

// Indexed by PanelText.
constexpr std::array<Pair, 17> texts{{
    {"Idle", "En Attente"},
    {"Dialing...", "Composition du numéro..."},
    {"Wrong Number", "Annulé"},
    {"Access Denied", "Accès refusé"},
    {"Ringing", "Sonne"},
    {"Connected", "Connecté"},
    {"Access Granted", "Accès accédé"},
    {"Français", "English"},
    {"Search by Name", "Recherche par nom de famille"},
    {"List All", "Affichez tout"},
    {"Cancel", "Annuler"},
    {"Concierge", "Conciergerie"},
    {"Suite code", "Code de la suite"},
    {"Directory", "Répertoire"},
    {"1. Find the code from the list. 2. Enter code using the keypad.",
     "1. Trouvez le code sur la liste. 2. Entrez le code au clavier."},
    {"To locate a person by name: Use the keys below to enter the first letter of the last name.",
     "Pour trouver une personne d’après son nom veuillez utilisez les touches ci-dessous pour taper la "
     "première lettre de leur nom de famille."},
    {"Welcome. Bienvenue! The Harbourview. To Begin: Touch. Pour débuter: Touchez. 1480 Harbour Street West.",
     "Welcome. Bienvenue! The Harbourview. To Begin: Touch. Pour débuter: Touchez. 1480 Harbour Street "
     "West."},
}};

// Indexed by PanelPrompt. A refused access code in French plays the French not-listed prompt.
constexpr std::array<Pair, 6> prompts{{
    {"\\en-dial.wav", "\\fr-dial.wav"},
    {"\\en-unlist.wav", "\\fr-unlist.wav"},
    {"\\en-deny.wav", "\\fr-unlist.wav"},
    {"\\en-clear.wav", "\\fr-clear.wav"},
    {"\\en-grant.wav", "\\fr-grant.wav"},
    {"\\en-stopSS.wav", "\\fr-stopSS.wav"},
}};

QString pick(const Pair& pair, bool english) {
    return QString::fromUtf8(english ? pair.english : pair.french);
}

} // namespace

QString panelText(PanelText text, bool english) {
    return pick(texts[static_cast<size_t>(text)], english);
}

QString panelPrompt(PanelPrompt prompt, bool english) {
    return pick(prompts[static_cast<size_t>(prompt)], english);
}

CallButtonLook callButtonLook(bool english) {
    return english ? CallButtonLook{QStringLiteral("Call"), 10.0f, true}
                   : CallButtonLook{QStringLiteral("Appelez"), 8.0f, false};
}

QString digitPrompt(int digit, bool english) {
    return (english ? QStringLiteral("\\en-") : QStringLiteral("\\fr-")) + QString::number(digit) +
           QStringLiteral(".wav");
}

} // namespace vexa
