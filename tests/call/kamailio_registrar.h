/*
 * Writes a Kamailio configuration into the test's folder, filled in with a free UDP port and the
 * panel's password, and runs Kamailio on it as a child process for as long as a KamailioRegistrar
 * lives; destroying the object stops that process.
 */
#pragma once

// The building's SIP server for the tests: Debian's Kamailio on 127.0.0.1, as a registrar and
// proxy with no database. It asks the panel (user "panel") for its password, registers the
// residents' phones without one, and routes a call to a registered phone.

#include "baresip_peer.h"

#include <QStandardPaths>

namespace vexa::testing {

// Searches only /usr/sbin and /usr/bin, not PATH; empty when neither holds it.
inline QString kamailioProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("kamailio"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
}

class KamailioRegistrar {
public:
    KamailioRegistrar(const QString& folder, const QString& panelPassword) : m_port(freePort()) {
        // Kamailio's runtime folder, passed to it below with -Y.
        QDir().mkpath(folder + QStringLiteral("/run"));
        QFile config(folder + QStringLiteral("/kamailio.cfg"));
        config.open(QIODevice::WriteOnly);
        // QString::arg fills every %1, so the listen and alias lines both get the port; %2 is the
        // panel's password, checked only for REGISTERs from user "panel".
        config.write(QStringLiteral(R"(#!KAMAILIO
debug=2
log_stderror=yes
fork=no
auto_aliases=no
listen=udp:127.0.0.1:%1
alias="127.0.0.1:%1"
mpath="/usr/lib/x86_64-linux-gnu/kamailio/modules/"
loadmodule "tm.so"
loadmodule "sl.so"
loadmodule "rr.so"
loadmodule "pv.so"
loadmodule "maxfwd.so"
loadmodule "usrloc.so"
loadmodule "registrar.so"
loadmodule "auth.so"
loadmodule "textops.so"
loadmodule "siputils.so"
loadmodule "kex.so"
loadmodule "corex.so"
modparam("usrloc", "db_mode", 0)

request_route {
    if (!mf_process_maxfwd_header("10")) { sl_send_reply("483", "Too Many Hops"); exit; }
    if (is_method("REGISTER")) {
        if ($fU == "panel" && !pv_www_authenticate("$td", "%2", "0")) {
            www_challenge("$td", "0");
            exit;
        }
        save("location");
        exit;
    }
    if (has_totag()) {
        if (loose_route()) { t_relay(); exit; }
        if (is_method("ACK")) { if (t_check_trans()) { t_relay(); } exit; }
        sl_send_reply("404", "Not here");
        exit;
    }
    if (is_method("CANCEL")) { if (t_check_trans()) { t_relay(); } exit; }
    if (is_method("INVITE")) { record_route(); }
    if (!lookup("location")) { sl_send_reply("404", "Not Found"); exit; }
    t_relay();
}
)")
                         .arg(m_port)
                         .arg(panelPassword)
                         .toUtf8());
        config.close();
        // -DD and -E keep Kamailio in the foreground logging to stderr, so startOwned can own and
        // stop it; -m and -M size its shared and private memory in megabytes.
        startOwned(m_process, kamailioProgram(),
                   {QStringLiteral("-f"), config.fileName(), QStringLiteral("-DD"), QStringLiteral("-E"),
                    QStringLiteral("-Y"), folder + QStringLiteral("/run"), QStringLiteral("-m"),
                    QStringLiteral("32"), QStringLiteral("-M"), QStringLiteral("4")});
        // This only confirms the process launched, not that Kamailio is already listening on the
        // port.
        m_process.waitForStarted();
    }
    ~KamailioRegistrar() { stopOwned(m_process); }

    quint16 port() const { return m_port; }
    // A process still starting counts as not running.
    bool running() const { return m_process.state() == QProcess::Running; }

private:
    // Declared before m_process, so the port is picked before the constructor body writes it into
    // the configuration.
    quint16 m_port;
    QProcess m_process;
};

} // namespace vexa::testing
