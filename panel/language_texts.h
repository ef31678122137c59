#pragma once

#include <QString>

namespace vexa {

// Every text the panel writes in the visitor's language.
enum class PanelText {
    Idle,
    Dialing,
    WrongNumber,
    AccessDenied,
    Ringing,
    Connected,
    AccessGranted,
    OtherLanguage, // the language button shows the language it switches to
    SearchByName,
    ListAll,
    Cancel,
    // What a screen reader calls the elements that show no caption of their own, and the words
    // painted into the pictures.
    Concierge,
    SuiteCode,
    Directory,
    CodeInstructions,
    LetterSearchInstructions,
    WelcomeScreen, // shows both languages side by side, and reads so in either
};

// How the Call buttons read in a language.
struct CallButtonLook {
    QString caption;
    float points;
    bool bold;
};

// Every prompt the panel plays in the visitor's language (digits are built by the caller).
enum class PanelPrompt { Dial, Unlisted, Denied, Cleared, Granted, Greeting };

QString panelText(PanelText text, bool english);
QString panelPrompt(PanelPrompt prompt, bool english);
CallButtonLook callButtonLook(bool english);
// "\en-7.wav" / "\fr-7.wav"
QString digitPrompt(int digit, bool english);

} // namespace vexa
