#pragma once

#include <QString>

namespace vexa {

class PromptPlayer;
class Trace;

// Every prompt the panel plays. Most have an English and a French recording; the call's
// ringback and answers are the same in both languages. The digits' prompts are digitPrompt().
enum class PanelPrompt {
    Dial,
    Unlisted,
    Denied,
    Cleared,
    Granted,
    Greeting,
    Ringback,
    Answer,
    ConciergeAnswer,
    DoorNotOpened,
    // How a real call ended without the door.
    CallBusy,
    CallNoAnswer,
    CallRefused,
    CallFailed,
    CallHungUp,
    Count // not a prompt: how many there are
};

// "\en-dial.wav": the prompt's name in a language, a file in the program's own folder.
QString panelPrompt(PanelPrompt prompt, bool english);
// "\en-7.wav" / "\fr-7.wav"
QString digitPrompt(int digit, bool english);

// The one way the panel plays a sound: a prompt name names a file in the program's own folder.
// Starting it returns at once; what becomes of it is the player's.
class Prompts {
public:
    Prompts(Trace& trace, PromptPlayer& player, QString programDir);

    void PlayPrompt(const QString& name);
    // The file a prompt name stands for; empty for a name that is not a plain file name.
    QString pathFor(const QString& name) const;

private:
    Trace& m_trace;
    PromptPlayer& m_player;
    QString m_programDir;
};

} // namespace vexa
