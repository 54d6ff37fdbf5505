#pragma once

#include <QByteArray>
#include <QSerialPort>
#include <QStringList>

// The serial port component of designed forms on QSerialPort: the stored settings of a port
// component (BaudRate br110 ... br115200, DataBits dbFive ... dbEight, StopBits, Parity.Bits,
// the flow control flags and Port) become the port's settings.
class TComPort
{
public:
    TComPort() = default;

    // Takes one stored setting by its property path and stored text (an enumeration identifier,
    // "True"/"False" or the port name); false for a property or value the port does not know,
    // which then changes nothing.
    bool SetStored(const QByteArray &path, const QByteArray &value);
    QSerialPort &Port() { return FPort; }
    const QSerialPort &Port() const { return FPort; }

    // The names of the serial ports of the machine, in the serial port layer's order.
    static QStringList AvailablePortNames();

private:
    QSerialPort FPort;
    bool FFlow[3] = {false, false, false}; // CTS out, Xon/Xoff in, Xon/Xoff out
};
