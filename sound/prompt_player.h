#pragma once

#include <QString>

namespace vexa {

// Whatever makes the panel's prompts audible. play() starts the file at `path`, stopping
// whatever is playing; it returns at once and never reports failure to the caller.
class PromptPlayer {
public:
    virtual ~PromptPlayer() = default;
    virtual void play(const QString& path) = 0;
};

// For runs that must stay quiet (benchmarks, replays).
class SilentPlayer final : public PromptPlayer {
public:
    void play(const QString&) override {}
};

} // namespace vexa
