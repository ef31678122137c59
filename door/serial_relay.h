#pragma once

// A USB relay board on a serial port (the common CH340 boards): four-byte orders at 9600 8N1,
// A0 01 01 A2 to power relay 1 and A0 01 00 A1 to release it. The board answers nothing, so
// "answered" means the port took the bytes; a board unplugged or a port that is gone fails.

#include "door/door_output.h"

#include <QSerialPort>
#include <QString>

namespace vexa {

class SerialRelay final : public DoorOutput {
public:
    // `port` by its stable name (/dev/serial/by-id/usb-...), which stays the same whichever USB
    // socket the board is in. Opened at the first order, and again after a failure.
    explicit SerialRelay(QString port);

    Result<Done> setPowered(bool powered) override;

    static constexpr char drive[4] = {char(0xA0), 0x01, 0x01, char(0xA2)};
    static constexpr char release[4] = {char(0xA0), 0x01, 0x00, char(0xA1)};

private:
    Result<Done> open();
    Failure failed(const QString& doing);

    QString m_portName;
    QSerialPort m_port;
};

} // namespace vexa
