#include "panel/replay.h"

#include "panel/panel.h"

#include <memory>

namespace vexa {

bool replayFast(Panel& panel, ManualClock& clock, const Recording& recording, QString& error) {
    for (const RecordedInput& input : recording.inputs) {
        clock.advance(std::max<Millis>(0, input.t - clock.now()));
        if (!replayInput(panel.form(), input, error))
            return false;
    }
    clock.advance(std::max<Millis>(0, recording.end - clock.now()));
    return true;
}

void replayLive(Panel& panel, const Recording& recording, std::function<void(const QString& error)> done) {
    Clock& clock = panel.form().clock();
    auto finish = std::make_shared<std::function<void(const QString&)>>(std::move(done));
    auto failed = std::make_shared<bool>(false);
    for (const RecordedInput& input : recording.inputs) {
        clock.schedule(input.t, [&panel, input, finish, failed] {
            QString error;
            if (*failed || replayInput(panel.form(), input, error))
                return;
            *failed = true;
            (*finish)(error);
        });
    }
    clock.schedule(recording.end, [finish, failed] {
        if (!*failed)
            (*finish)(QString());
    });
}

} // namespace vexa
