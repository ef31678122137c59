#include "call/call_event.h"
#include "panel/call_input.h"
#include "panel/frm_entravo.h"
#include "panel/language_texts.h"
#include "panel/prompts.h"
#include "panel/timings.h"

namespace vexa {

namespace {
const QString earlyMediaWord = QStringLiteral("early-media");
} // namespace

QString callInput(const CallEvent& event) {
    QString text = stageName(event.stage);
    if (event.stage == CallStage::Ringing && event.earlyMedia)
        text += u' ' + earlyMediaWord;
    if (event.stage == CallStage::Ended)
        text += u' ' + endName(event.end);
    return text;
}

std::optional<CallEvent> callEventFromInput(const QString& text) {
    const QStringList words = text.split(u' ');
    const std::optional<CallStage> stage = stageFromName(words.first());
    if (!stage)
        return std::nullopt;
    CallEvent event{.stage = *stage};
    if (*stage == CallStage::Ringing && words.size() == 2 && words[1] == earlyMediaWord)
        event.earlyMedia = true;
    else if (*stage == CallStage::Ended && words.size() == 2) {
        const std::optional<CallEnd> end = endFromName(words[1]);
        if (!end || *end == CallEnd::None)
            return std::nullopt;
        event.end = *end;
    } else if (words.size() != 1) {
        return std::nullopt;
    }
    return event;
}

void FrmEntravo::UseRealCalls(std::function<void(const QString&)> place, std::function<void()> hangUp) {
    m_placeCall = std::move(place);
    m_hangUp = std::move(hangUp);
}

// The stages of a real call as the acted call shows them: "Ringing" and the ringback (unless the
// far end sends its own), "Connected" and the answer; the door key is answered as an access code
// is (AccessCodeAnswered, from the panel, which knows the door). Its end says why, when it ended
// without the door, and the status line returns to idle a little later.
void FrmEntravo::CallProgress(const CallEvent& event) {
    if (!m_callUp)
        return; // a call the panel already hung up, or one of before
    switch (event.stage) {
    case CallStage::Dialing:
    case CallStage::DoorKey:
        return;
    case CallStage::Ringing:
        ShowStatus(PanelText::Ringing);
        if (!event.earlyMedia)
            PlayPrompt(PanelPrompt::Ringback);
        return;
    case CallStage::Answered:
        ShowStatus(PanelText::Connected);
        PlayPrompt(blnConciergeCall ? PanelPrompt::ConciergeAnswer : PanelPrompt::Answer);
        blnConciergeCall = false;
        return;
    case CallStage::Ended:
        break;
    }
    m_callUp = false;
    const struct {
        CallEnd end;
        PanelText text;
        PanelPrompt prompt;
    } said[] = {
        {CallEnd::HungUp, PanelText::CallHungUp, PanelPrompt::CallHungUp},
        {CallEnd::Busy, PanelText::CallBusy, PanelPrompt::CallBusy},
        {CallEnd::NoAnswer, PanelText::CallNoAnswer, PanelPrompt::CallNoAnswer},
        {CallEnd::Refused, PanelText::CallRefused, PanelPrompt::CallRefused},
        {CallEnd::Unreachable, PanelText::CallRefused, PanelPrompt::CallRefused},
        {CallEnd::NotRegistered, PanelText::CallFailed, PanelPrompt::CallFailed},
        {CallEnd::AgentGone, PanelText::CallFailed, PanelPrompt::CallFailed},
    };
    for (const auto& s : said)
        if (s.end == event.end) {
            ShowStatus(s.text);
            PlayPrompt(s.prompt);
        }
    // Hung up here: by Cancel, which showed its own text, or after the door key, whose text stays.
    StartCodeClear(timing::callEndedToIdle);
}

} // namespace vexa
