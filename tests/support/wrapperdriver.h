#pragma once

// Drives wrappers of designed forms as the form player does: sets their Oref, connection and
// project, records every event the wrappers send (handle, event name, decoded Args), may answer
// an event by rewriting its Args, and calls operations by name with lists built by TCacheList.
// Header only: suites that include it link the wrapper layer (and the connection for devserver
// work).

#include "listcodec/cachelist.h"
#include "connection/mconnect.h"
#include "support/wireclient.h"
#include "formdesign/components/wrappers/mcomponent.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace testsupport {

struct TRecordedEvent
{
    int Sender = 0;
    QString Name;
    QList<QByteArray> Args; // the decoded elements, 1-based as sent (element 0 is element 1)
};

class TWrapperDriver
{
public:
    // Rewrites an event's Args before the wrapper reads them back; the decoded elements are given.
    using TAnswer = std::function<void(const TRecordedEvent &event, QByteArray &args)>;

    TWrapperDriver()
    {
        TMComponent::SetMessageBox([this](const QString &text) { Messages << text; });
    }
    ~TWrapperDriver()
    {
        TMComponent::SetMessageBox({});
        TMComponent::SetFindComponentEvent({});
    }
    TWrapperDriver(const TWrapperDriver &) = delete;
    TWrapperDriver &operator=(const TWrapperDriver &) = delete;

    // Logs Connection on to a development server; false when the logon failed.
    bool LogOn(quint16 port)
    {
        PointAt(Connection, port);
        Connection.Authorization() = {true, "dev", "pw", "Developer"};
        Connection.SetActive(true);
        return Connection.Active();
    }

    // Gives the wrapper its server reference, connection (Connection when logged on) and project,
    // and this driver as sink.
    void Drive(TMComponent *wrapper, const QByteArray &oref, const QString &project = {})
    {
        wrapper->SetOref(oref);
        wrapper->SetConnection(Connection.Active() ? &Connection : nullptr);
        wrapper->SetProjectName(project);
        wrapper->OnEvent = [this](int sender, const QString &name, QByteArray &args) {
            TRecordedEvent e{sender, name, Decode(args)};
            Events << e;
            if (Answer)
                Answer(e, args);
        };
    }

    // Calls an operation by name with the given arguments; Args after the call in *argsOut.
    QByteArray Call(TMComponent *wrapper, const QByteArray &method, const QList<TListValue> &args = {},
                    QList<QByteArray> *argsOut = nullptr)
    {
        QByteArray list = TCacheList::Build(args);
        QByteArray result = "unset";
        wrapper->CallMethod(method, list, result);
        if (argsOut)
            *argsOut = Decode(list);
        return result;
    }

    static QList<QByteArray> Decode(const QByteArray &list)
    {
        const TCacheList l(list);
        QList<QByteArray> out;
        for (int i = 1; i <= l.Count(); ++i)
            out << l.Item(i);
        return out;
    }
    static QByteArray Handle(const TMComponent *wrapper) { return QByteArray::number(wrapper->HandleOf()); }

    // The events named so, in order.
    QList<TRecordedEvent> Named(const QString &name) const
    {
        QList<TRecordedEvent> out;
        for (const auto &e : Events)
            if (e.Name == name)
                out << e;
        return out;
    }

    TMConnect Connection;
    QList<TRecordedEvent> Events;
    QStringList Messages;
    TAnswer Answer;
};

} // namespace testsupport
