/*
 * Names each panel prompt's recording by language and plays prompts by name. panelPrompt and
 * digitPrompt build a file name that starts with a backslash. Prompts::pathFor turns that name
 * into a path in the program folder, and PlayPrompt traces the name and path before handing the
 * path to the player.
 */
#include "panel/prompts.h"

#include "panel/keyed_table.h"
#include "sound/prompt_player.h"
#include "trace/trace.h"

#include <QRegularExpression>

namespace vexa {

namespace {

struct PromptRow {
    PanelPrompt prompt;
    const char* english;
    const char* french;
};

// A refused access code in French plays the French not-listed prompt.
constexpr PromptRow promptTable[] = {
    {PanelPrompt::Dial, "\\en-dial.wav", "\\fr-dial.wav"},
    {PanelPrompt::Unlisted, "\\en-unlist.wav", "\\fr-unlist.wav"},
    {PanelPrompt::Denied, "\\en-deny.wav", "\\fr-unlist.wav"},
    {PanelPrompt::Cleared, "\\en-clear.wav", "\\fr-clear.wav"},
    {PanelPrompt::Granted, "\\en-grant.wav", "\\fr-grant.wav"},
    {PanelPrompt::Greeting, "\\en-stopSS.wav", "\\fr-stopSS.wav"},
    {PanelPrompt::Ringback, "\\ringtone.wav", "\\ringtone.wav"},
    {PanelPrompt::Answer, "\\answer.wav", "\\answer.wav"},
    {PanelPrompt::ConciergeAnswer, "\\concierge.wav", "\\concierge.wav"},
    {PanelPrompt::DoorNotOpened, "\\en-nodoor.wav", "\\fr-nodoor.wav"},
    {PanelPrompt::CallBusy, "\\en-busy.wav", "\\fr-busy.wav"},
    {PanelPrompt::CallNoAnswer, "\\en-noans.wav", "\\fr-noans.wav"},
    {PanelPrompt::CallRefused, "\\en-unreach.wav", "\\fr-unreach.wav"},
    {PanelPrompt::CallFailed, "\\en-callno.wav", "\\fr-callno.wav"},
    {PanelPrompt::CallHungUp, "\\en-hungup.wav", "\\fr-hungup.wav"},
};

// panelPrompt indexes promptTable by the enum's value, so a missing or reordered row would play
// another prompt's file. This check fails the build instead.
static_assert(oneRowEach(promptTable, &PromptRow::prompt, PanelPrompt::Count),
              "promptTable has one row for each PanelPrompt, in its order");

} // namespace

QString panelPrompt(PanelPrompt prompt, bool english) {
    const PromptRow& row = promptTable[static_cast<std::size_t>(prompt)];
    return QString::fromLatin1(english ? row.english : row.french);
}

// For example, digit 7 in French gives "\fr-7.wav", which pathFor accepts as a plain name.
QString digitPrompt(int digit, bool english) {
    return (english ? QStringLiteral("\\en-") : QStringLiteral("\\fr-")) + QString::number(digit) +
           QStringLiteral(".wav");
}

Prompts::Prompts(Trace& trace, PromptPlayer& player, QString programDir)
    : m_trace(trace), m_player(player), m_programDir(std::move(programDir)) {}

QString Prompts::pathFor(const QString& name) const {
    // The leading "\" separates the folder from the file. Anything that could reach outside
    // the folder is refused, although every name comes from the panel's own code.
    static const QRegularExpression plainName(QStringLiteral(R"(^\\[A-Za-z0-9_-]+\.wav$)"));
    if (!plainName.match(name).hasMatch())
        return {};
    // mid(1) drops the leading backslash: "\en-dial.wav" in the folder "/opt/p" gives
    // "/opt/p/en-dial.wav".
    return m_programDir + u'/' + name.mid(1);
}

void Prompts::PlayPrompt(const QString& name) {
    const QString path = pathFor(name);
    // A refused name is still traced, with an empty path, but nothing is played.
    m_trace.prompt(name, path);
    if (!path.isEmpty())
        m_player.play(path);
}

} // namespace vexa
