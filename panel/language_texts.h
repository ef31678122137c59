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
    DoorNotOpened, // a good access code, but the door's output did not answer
    // How a real call ended without the door.
    CallBusy,
    CallNoAnswer,
    CallRefused,
    CallFailed,
    CallHungUp,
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
    Count          // not a text: how many there are
};

// How the Call buttons read in a language.
struct CallButtonLook {
    QString caption;
    float points;
    bool bold;
};

QString panelText(PanelText text, bool english);
CallButtonLook callButtonLook(bool english);

} // namespace vexa
