/*
 * Translates the stored text settings of a serial port component into calls on a QSerialPort, and
 * lists the machine's port names. Settings arrive one at a time as a path and a value, and static
 * tables turn the identifiers into Qt's values. The flow flags are remembered between calls,
 * because Qt has a single flow mode that depends on all three.
 */
#include "formdesign/components/view/comport.h"

#include <QHash>
#include <QSerialPortInfo>

bool TComPort::SetStored(const QByteArray &path, const QByteArray &value)
{
    static const QHash<QByteArray, int> rates = {
        {"br110", 110},     {"br300", 300},     {"br600", 600},     {"br1200", 1200},   {"br2400", 2400},
        {"br4800", 4800},   {"br9600", 9600},   {"br14400", 14400}, {"br19200", 19200}, {"br38400", 38400},
        {"br56000", 56000}, {"br57600", 57600}, {"br115200", 115200}};
    static const QHash<QByteArray, QSerialPort::DataBits> dataBits = {
        {"dbFive", QSerialPort::Data5}, {"dbSix", QSerialPort::Data6}, {"dbSeven", QSerialPort::Data7},
        {"dbEight", QSerialPort::Data8}};
    static const QHash<QByteArray, QSerialPort::StopBits> stopBits = {{"sbOneStopBit", QSerialPort::OneStop},
                                                                      {"sbOne5StopBits", QSerialPort::OneAndHalfStop},
                                                                      {"sbTwoStopBits", QSerialPort::TwoStop}};
    static const QHash<QByteArray, QSerialPort::Parity> parities = {
        {"prNone", QSerialPort::NoParity},   {"prOdd", QSerialPort::OddParity},   {"prEven", QSerialPort::EvenParity},
        {"prMark", QSerialPort::MarkParity}, {"prSpace", QSerialPort::SpaceParity}};
    const bool on = value == "True";
    if (path == "Port") {
        FPort.setPortName(QString::fromLatin1(value));
        return true;
    }
    // The port's own answer is passed on, so a known rate can still give false. An unknown
    // identifier falls through to the True/False test below and is refused there.
    if (path == "BaudRate" && rates.contains(value))
        return FPort.setBaudRate(rates.value(value));
    if (path == "DataBits" && dataBits.contains(value))
        return FPort.setDataBits(dataBits.value(value));
    if (path == "StopBits" && stopBits.contains(value))
        return FPort.setStopBits(stopBits.value(value));
    if (path == "Parity.Bits" && parities.contains(value))
        return FPort.setParity(parities.value(value));
    // The numbers are indexes into FFlow and must match their use in the choice of mode.
    static const QHash<QByteArray, int> flows = {
        {"FlowControl.OutCTSFlow", 0}, {"FlowControl.XonXoffIn", 1}, {"FlowControl.XonXoffOut", 2}};
    if ((value != "True" && value != "False") || !flows.contains(path))
        return false;
    // The flag is kept before the mode is worked out from all three. With CTS and XonXoffIn both
    // on, hardware control wins; turning CTS off later gives software control.
    FFlow[flows.value(path)] = on;
    FPort.setFlowControl(FFlow[0]                ? QSerialPort::HardwareControl
                         : FFlow[1] || FFlow[2] ? QSerialPort::SoftwareControl
                                                : QSerialPort::NoFlowControl);
    return true;
}

QStringList TComPort::AvailablePortNames()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.portName();
    return names;
}
