#pragma once

#include "building/building.h"
#include "io/result.h"

#include <QString>

namespace vexa::agent {

// How the agent's baresip is set up, beyond the building's [call] section.
struct BaresipOptions {
    QString folder;                                       // its config, private to the agent
    quint16 controlPort = 0;                              // ctrl_tcp, on 127.0.0.1
    QString audioSource = QStringLiteral("alsa,default"); // driver,device as baresip names them
    QString audioPlayer = QStringLiteral("alsa,default");
};

// Writes baresip's config, and an accounts file with no account, into options.folder for the
// building's call settings.
Result<Done> writeBaresipSetup(const CallSettings& call, const BaresipOptions& options);

// The panel's account as baresip's uanew command takes it: the address, how to register, and the
// password read from the password file, if one is named. Never to be logged.
Result<QString> accountLine(const CallSettings& call);

} // namespace vexa::agent
