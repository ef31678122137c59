#pragma once

#include "building/building.h"
#include "io/result.h"

#include <QString>

namespace vexa::agent {

// How the agent's baresip is set up, beyond the building's [call] section.
struct BaresipOptions {
    QString folder;                                       // its config and accounts, private to the agent
    quint16 controlPort = 0;                              // ctrl_tcp, on 127.0.0.1
    QString audioSource = QStringLiteral("alsa,default"); // driver,device as baresip names them
    QString audioPlayer = QStringLiteral("alsa,default");
};

// Writes baresip's config and accounts files into options.folder for the building's call
// settings, reading the password file if one is named. The accounts file holds the password:
// it is written for the owner alone, and the agent removes it once baresip has read it.
Result<Done> writeBaresipSetup(const CallSettings& call, const BaresipOptions& options);

} // namespace vexa::agent
