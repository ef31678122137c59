/*
 * Turns the panel's requests and the agent's call events into compact JSON objects, one line each
 * ending in '\n', and turns such lines back. A line that is too long, is not a JSON object, or
 * lacks what its kind needs decodes to nothing. Both encode overloads build a QJsonObject and hand
 * it to line(), and both decoders go through object() first. Stage and end words come from
 * call_event's tables, so an unknown word makes the whole event line nothing.
 */
#include "call/call_channel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vexa::callChannel {
namespace {

QByteArray line(const QJsonObject& object) {
    // JSON escapes any newline inside a string, so the appended '\n' is the only one and marks the
    // line's end.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<QJsonObject> object(QByteArrayView line) {
    // Checked before parsing, so an oversized line costs no parse.
    if (line.size() > maxLine)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &error);
    // Valid JSON that is not an object, such as "[1]", is refused too.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

QByteArray encode(const Request& request) {
    if (const auto* call = std::get_if<Call>(&request))
        return line({{QStringLiteral("call"), QJsonArray::fromStringList(call->addresses)},
                     {QStringLiteral("number"), call->number}});
    return line({{QStringLiteral("hang-up"), true}});
}

QByteArray encode(const Told& told) {
    const CallEvent& event = told.event;
    QJsonObject o{{QStringLiteral("event"), stageName(event.stage)}, {QStringLiteral("number"), told.number}};
    if (event.stage == CallStage::Ringing)
        o.insert(QStringLiteral("early-media"), event.earlyMedia);
    if (event.stage == CallStage::Ended)
        o.insert(QStringLiteral("cause"), endName(event.end));
    if (!event.address.isEmpty())
        o.insert(QStringLiteral("address"), event.address);
    if (!event.detail.isEmpty())
        o.insert(QStringLiteral("detail"), event.detail);
    return line(o);
}

std::optional<Request> decodeRequest(QByteArrayView text) {
    const std::optional<QJsonObject> o = object(text);
    if (!o)
        return std::nullopt;
    // Checked first: a line with both "hang-up":true and "call" is a HangUp. A false or
    // non-boolean hang-up falls through to the call.
    if (o->value(QStringLiteral("hang-up")).toBool())
        return HangUp{};
    const QJsonValue list = o->value(QStringLiteral("call"));
    if (!list.isArray())
        return std::nullopt;
    Call call;
    call.number = o->value(QStringLiteral("number")).toInteger();
    for (const QJsonValue& address : list.toArray()) {
        // One bad entry refuses the whole request rather than dropping that address.
        if (!address.isString() || address.toString().isEmpty())
            return std::nullopt;
        call.addresses << address.toString();
    }
    if (call.addresses.isEmpty())
        return std::nullopt;
    return call;
}

std::optional<Told> decodeEvent(QByteArrayView text) {
    const std::optional<QJsonObject> o = object(text);
    if (!o)
        return std::nullopt;
    const std::optional<CallStage> stage = stageFromName(o->value(QStringLiteral("event")).toString());
    if (!stage)
        return std::nullopt;
    CallEvent event;
    event.stage = *stage;
    event.earlyMedia = o->value(QStringLiteral("early-media")).toBool();
    event.address = o->value(QStringLiteral("address")).toString();
    event.detail = o->value(QStringLiteral("detail")).toString();
    if (*stage == CallStage::Ended) {
        const std::optional<CallEnd> end = endFromName(o->value(QStringLiteral("cause")).toString());
        // An Ended line needs a known cause other than "none". A missing cause reads as an empty
        // word, which no table entry has, so the line is refused.
        if (!end || *end == CallEnd::None)
            return std::nullopt;
        event.end = *end;
    }
    return Told{o->value(QStringLiteral("number")).toInteger(), event};
}

} // namespace vexa::callChannel
