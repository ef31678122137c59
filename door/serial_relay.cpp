#include "door/serial_relay.h"

#include "io/printable.h"

#include <QByteArray>

namespace vexa {

namespace {

// A USB serial port takes four bytes at once; longer is a port that is stuck.
constexpr int kWriteWaitMs = 500;

} // namespace

SerialRelay::SerialRelay(QString port) : m_portName(std::move(port)) {}

Failure SerialRelay::failed(const QString& doing) {
    const QString why = QStringLiteral("cannot %1 the relay at %2: %3")
                            .arg(doing, printable(m_portName), m_port.errorString());
    // The next order opens the port anew: a board plugged in again is found by the same name.
    m_port.close();
    return Failure{why};
}

Result<Done> SerialRelay::open() {
    m_port.setPortName(m_portName);
    if (!m_port.open(QIODevice::ReadWrite))
        return failed(QStringLiteral("open"));
    const bool set = m_port.setBaudRate(QSerialPort::Baud9600) && m_port.setDataBits(QSerialPort::Data8) &&
                     m_port.setParity(QSerialPort::NoParity) && m_port.setStopBits(QSerialPort::OneStop) &&
                     m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!set)
        return failed(QStringLiteral("set 9600 8N1 on"));
    return Done{};
}

Result<Done> SerialRelay::setPowered(bool powered) {
    if (!m_port.isOpen())
        if (Result<Done> opened = open(); !opened)
            return opened;
    const QByteArray order(powered ? drive : release, 4);
    if (m_port.write(order) != order.size())
        return failed(QStringLiteral("write to"));
    while (m_port.bytesToWrite() > 0)
        if (!m_port.waitForBytesWritten(kWriteWaitMs))
            return failed(QStringLiteral("write to"));
    // A write error found by the port's notifier rather than by write() itself.
    if (m_port.error() != QSerialPort::NoError)
        return failed(QStringLiteral("write to"));
    return Done{};
}

} // namespace vexa
