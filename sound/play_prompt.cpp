#include "sound/play_prompt.h"

#include "sound/prompt_player.h"
#include "trace/trace.h"

#include <QRegularExpression>

namespace vexa {

Prompts::Prompts(Trace& trace, PromptPlayer& player, QString programDir)
    : m_trace(trace), m_player(player), m_programDir(std::move(programDir)) {}

QString Prompts::pathFor(const QString& name) const {
    // The leading "\" separates the folder from the file. Anything that could reach outside
    // the folder is refused, although every name comes from the panel's own code.
    static const QRegularExpression plainName(QStringLiteral(R"(^\\[A-Za-z0-9_-]+\.wav$)"));
    if (!plainName.match(name).hasMatch())
        return {};
    return m_programDir + u'/' + name.mid(1);
}

void Prompts::PlayPrompt(const QString& name) {
    const QString path = pathFor(name);
    m_trace.prompt(name, path);
    if (!path.isEmpty())
        m_player.play(path);
}

} // namespace vexa
