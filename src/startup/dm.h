#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class TConForm;
class TMConnect;
class TMListQuery;
class TMObjectHolder;
class TVRegistry;

// The data module: the one connection `CC` and the settings store `VR` that every part of the
// studio shares, for the life of the program. It connects when it is created, reconnects on
// request, turns the connection's terminal output and debug events into signals for the output
// window, reports class-model progress through the notifier and lists subclasses.
// It also owns the class information holder COH, which runs class queries into the shared list
// query CLQ (delimiter "~", fields F0 to F9 until a query sets its own).
class TDM : public QObject
{
    Q_OBJECT
public:
    // The subscription of this server job to the server's debug events, sent after every logon.
    static constexpr const char *SubscribeCommand = "d SubsMsgs^%ZKVLOS(\"DEBUGEVENT\",1,0,\"OnMsgCallBack^%ZKVLOS\")";
    static constexpr const char *ApplicationName = "Developer";

    // Makes CC with its own defaults (namespace %SYS, port 0, 100 minutes, no logon data) and
    // loads VR, which writes every missing setting with its default. Does not connect.
    explicit TDM(TConForm &conForm, QObject *parent = nullptr);
    ~TDM() override;

    TMConnect *CC;
    TMObjectHolder *COH;
    TMListQuery *CLQ;
    TVRegistry *VR;

    // Copies the connection dialog's result fields into CC, connects and logs on, and subscribes
    // to debug events when the connection stands. Exceptions pass to the caller; CC is then
    // inactive.
    void DataModule1Create();

    // Reconnects with the dialog's current fields. When that fails, or the connection ends
    // inactive, the failure is reported, the previous connection (its address, host, port,
    // namespace, time-out and logon) is opened again, and the result is false. An exception
    // while restoring goes to the caller, unless it repeats the failure just reported: then
    // the connection stays inactive and nothing more is shown.
    bool Reconnect();

    // CC's handlers, public so that they can be driven directly.
    void CCTerminalOutput(const QByteArray &value);
    void CCServerEvent(const QByteArray &eventName, const QByteArray &eventParams);

    // The progress handler given to the class model and the CDL parser: messageStr with the
    // class name in place of its "%s" goes to the status text, the percentage to the gauge.
    void ShowProgress(const void *sender, const QString &messageStr, int progress, const QByteArray &className);

    // Adds className and all its direct and indirect subclasses to list, in the order found;
    // the list is not cleared first. Names are compared after qualification for the server
    // version the caller works with. The rows of the class query "ClassInfo" come straight from
    // the support routine's query runner; raises what that request raises.
    void GetSubclasses(QStringList &list, const QByteArray &className, int serverMajorVersion);

    // One row of the class query "ClassInfo": the class name and its superclasses as listed
    // (comma-separated).
    struct TClassInfoRow
    {
        QByteArray Name;
        QByteArray Super;
    };
    // The subclass search over rows already read; GetSubclasses runs it on the server's rows.
    static void AddSubclasses(QStringList &list, const QList<TClassInfoRow> &rows, const QByteArray &className,
                              int serverMajorVersion);

    // The lines a terminal text adds to the messages list: none for a text of nothing but line
    // breaks; a leading CR LF dropped; then one line per line break (CR, LF or CR LF), a final
    // break adding no empty line.
    static QStringList TerminalLines(const QByteArray &value);

    // The handler the form components' runtime asks for; 0 for every component and event, so
    // the runtime always goes on to fire its event (-1 would mean "no handler").
    int FindComponentEvent(QObject *component, const QString &eventName) const;

signals:
    // Lines for the "Messages" list; the last one is to be selected. With continuesLast the
    // first line is the rest of the list's last line (a long line the server sent in two
    // pieces); it never continues the output of an earlier request.
    void MessagesAdded(const QStringList &lines, bool continuesLast);
    // A debug event for the "Event Log": the output window is to be shown on that page.
    void DebugEvent(const QString &time, const QString &application, const QString &message);

private:
    // The terminal output so far ended inside a line; cleared at each request's start.
    bool FTerminalLineOpen = false;
    // The dialog's fields into CC (inactive), then connect and subscribe.
    void ConnectWithDialogFields();
    void Subscribe();
    QList<TClassInfoRow> ClassInfoRows(int serverMajorVersion);

    TConForm &FConForm;
};
