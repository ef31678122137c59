#pragma once

#include <QString>

namespace vexa {

class PromptPlayer;
class Trace;

// The one way the panel plays a sound: a prompt name such as "\en-grant.wav" names a file in
// the program's own folder. Starting it returns at once; what becomes of it is the player's.
class Prompts {
public:
    Prompts(Trace& trace, PromptPlayer& player, QString programDir);

    void PlayPrompt(const QString& name);
    // The file a prompt name stands for; empty for a name that is not a plain file name.
    QString pathFor(const QString& name) const;
    const QString& programDir() const { return m_programDir; }

private:
    Trace& m_trace;
    PromptPlayer& m_player;
    QString m_programDir;
};

} // namespace vexa
