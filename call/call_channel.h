#pragma once

// The local channel between the panel and the call agent: one JSON object a line, each way.
//   panel -> agent   {"call":["sip:1901@pbx","sip:1901-mobile@pbx"],"number":7}   {"hang-up":true}
//   agent -> panel   {"number":7,"event":"ringing","early-media":false}   {"number":7,"event":"ended",…}
// A call's number, the panel's, goes with each of its events: the events of a call the panel has
// replaced by another are known for what they are.
// Both ends read and write it here, so that neither has a dialect of its own.

#include "call/call_event.h"

#include <QByteArray>
#include <QStringList>
#include <optional>
#include <variant>

namespace vexa::callChannel {

// A line is at most this long: a handful of addresses, or an event with the stack's reason.
inline constexpr qsizetype maxLine = 16 * 1024;

struct Call {
    QStringList addresses; // rung at once; the first to answer has the call
    qint64 number = 0;
};
struct HangUp {};
using Request = std::variant<Call, HangUp>;

QByteArray encode(const Request& request); // ends in '\n'
// An event of the call numbered `number`.
struct Told {
    qint64 number = 0;
    CallEvent event;
};

QByteArray encode(const Told& told); // ends in '\n'

// A line without its '\n'; nothing when it is not one the channel knows.
std::optional<Request> decodeRequest(QByteArrayView line);
std::optional<Told> decodeEvent(QByteArrayView line);

// Takes each whole line off the front of `buffer`, handing it to `line`; false when the
// buffer has grown past maxLine without a line's end, and the reader should give up on the peer.
template <typename Each> bool takeLines(QByteArray& buffer, Each&& line) {
    qsizetype end;
    while ((end = buffer.indexOf('\n')) >= 0) {
        const QByteArray one = buffer.left(end);
        buffer.remove(0, end + 1);
        line(one);
    }
    return buffer.size() <= maxLine;
}

} // namespace vexa::callChannel
