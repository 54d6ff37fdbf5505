#include "startup/dm.h"

#include "connection/classnames.h"
#include "connection/connecterror.h"
#include "connection/mcachedataset.h"
#include "connection/mconnect.h"
#include "connection/mobjectholder.h"
#include "connection/notifier.h"
#include "connection/objectscriptstring.h"
#include "connection/vregistry.h"
#include "listcodec/cachelist.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/gui/busyindicator.h"
#include "platform/settingsfile.h"
#include "startup/connectiondialog.h"

#include <algorithm>
#include <exception>
#include <functional>

namespace {

// CC's defaults until the dialog's fields are copied in.
constexpr int kDefaultTimeOutMinutes = 100;

// Format(messageStr, [className]) for the one string argument a progress message carries:
// the first "%s" takes the name, "%%" stands for '%'.
QString FormatWithName(const QString &messageStr, const QString &name)
{
    QString out;
    bool used = false;
    for (qsizetype i = 0; i < messageStr.size(); ++i) {
        const QChar c = messageStr[i];
        if (c == u'%' && i + 1 < messageStr.size()) {
            const QChar next = messageStr[i + 1];
            if (next == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if (next == u's' && !used) {
                out += name;
                used = true;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QList<QByteArray> Superclasses(const QByteArray &superText)
{
    QList<QByteArray> supers;
    for (const QByteArray &s : superText.split(',')) {
        const QByteArray name = s.trimmed();
        if (!name.isEmpty())
            supers.append(name);
    }
    return supers;
}

} // namespace

TDM::TDM(TConForm &conForm, QObject *parent)
    : QObject(parent), CC(new TMConnect(this)), COH(new TMObjectHolder(this)), CLQ(new TMListQuery(this)),
      VR(new TVRegistry(this)), FConForm(conForm)
{
    setObjectName(QStringLiteral("DM"));
    CC->setObjectName(QStringLiteral("CC"));
    CC->SetNameSpace("%SYS");
    CC->SetServerPort(0);
    CC->SetTimeOut(kDefaultTimeOutMinutes);
    CC->Authorization().Active = false;
    CC->OnServerEvent = [this](const QByteArray &name, const QByteArray &params) { CCServerEvent(name, params); };
    CC->OnTerminalOutput = [this](const QByteArray &value) { CCTerminalOutput(value); };
    CC->OnRequestStarted = [this] { FTerminalLineOpen = false; };
    // While a request waits the window repaints, shows it is busy and offers Cancel.
    CC->SetWaitHook(new TGuiWaitHook(this));

    CLQ->setObjectName(QStringLiteral("CLQ"));
    CLQ->SetCacheConnect(CC);
    CLQ->SetDelimiter("~");
    for (int i = 0; i < 10; ++i) {
        TFieldDef def;
        def.Name = "F" + QByteArray::number(i);
        def.FieldNo = i + 1;
        def.Size = 40;
        CLQ->FieldDefs().append(def);
    }
    COH->setObjectName(QStringLiteral("COH"));
    COH->SetCacheConnect(CC);
    COH->SetCacheListQuery(CLQ);

    VR->setObjectName(QStringLiteral("VR"));
    VR->Load();
}

TDM::~TDM()
{
    // The connection may outlive our handlers by a moment while it is torn down.
    CC->OnServerEvent = nullptr;
    CC->OnTerminalOutput = nullptr;
    CC->OnRequestStarted = nullptr;
    // The list query and the holder use the connection while they close: they go first.
    delete COH;
    delete CLQ;
}

void TDM::DataModule1Create()
{
    VR->SetRootKey(QString::fromLatin1(KestrinRegistryRoot));
    ConnectWithDialogFields();
}

void TDM::ConnectWithDialogFields()
{
    CC->SetActive(false);
    CC->SetServerAddress(FConForm.Address());
    CC->SetHost(FConForm.Host());
    CC->SetServerPort(FConForm.PortNumber());
    CC->SetNameSpace(FromUnicode(FConForm.Namespace()));
    CC->SetTimeOut(FConForm.TimeOutMinutes());
    TMAuthorization &logon = CC->Authorization();
    logon.UserName = FromUnicode(FConForm.Login());
    logon.Password = FromUnicode(FConForm.Password());
    logon.Application = ApplicationName;
    logon.Active = true;
    try {
        CC->SetActive(true);
    } catch (const EMConnectError &e) {
        // The listener refuses a job in a namespace it does not have; say which one.
        if (e.ErrorCode() != TConnectError::ceNoJob)
            throw;
        throw ETolvanUserError(QStringLiteral("Can't create new job in namespace \"%1\". Check that the server "
                                              "has this namespace.")
                                   .arg(FConForm.Namespace()));
    }
    Subscribe();
}

void TDM::Subscribe()
{
    // A probe: a server without the event routine answers an error, and sends no events then.
    if (CC->Active())
        CC->ProbeExecute(SubscribeCommand);
}

bool TDM::Reconnect()
{
    const QString address = CC->ServerAddress();
    const QString host = CC->Host();
    const qint32 port = CC->ServerPort();
    const QByteArray nameSpace = CC->NameSpace();
    const qint32 timeOutMs = CC->TimeOut();
    const QByteArray userName = CC->Authorization().UserName;
    const QByteArray password = CC->Authorization().Password;

    QString failure;
    try {
        ConnectWithDialogFields();
        if (CC->Active())
            return true;
        // No exception, yet no connection (a reply the connection does not understand): that
        // is a failure too, not a success with nothing behind it.
        failure = QStringLiteral("The server did not accept the connection.");
    } catch (const ETolvanException &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    CC->Notify().message(failure);

    CC->SetActive(false);
    CC->SetServerAddress(address);
    CC->SetHost(host);
    CC->SetServerPort(port);
    CC->SetNameSpace(nameSpace);
    // Kept in milliseconds: going through minutes would round a sub-minute time-out away.
    CC->SetTimeOutMilliseconds(timeOutMs);
    TMAuthorization &logon = CC->Authorization();
    logon.UserName = userName;
    logon.Password = password;
    logon.Application = ApplicationName;
    logon.Active = true;
    try {
        CC->SetActive(true);
    } catch (const ETolvanException &e) {
        // The same server failing the same way again (the server is down): the user has just
        // been told, once is enough. The connection stays inactive.
        if (e.message() == failure)
            return false;
        throw;
    }
    Subscribe();
    return false;
}

QStringList TDM::TerminalLines(const QByteArray &value)
{
    // Only a text of nothing but line breaks adds no line; short output ("5") is output.
    if (std::all_of(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }))
        return {};
    const QString text = ToUnicode(value.startsWith("\r\n") ? value.mid(2) : value);
    QStringList lines;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype start = i;
        while (i < text.size() && text[i] != u'\r' && text[i] != u'\n')
            ++i;
        lines.append(text.mid(start, i - start));
        if (i < text.size() && text[i] == u'\r')
            ++i;
        if (i < text.size() && text[i] == u'\n')
            ++i;
    }
    return lines;
}

void TDM::CCTerminalOutput(const QByteArray &value)
{
    if (value.isEmpty())
        return;
    const auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
    // A piece that does not begin with a line break goes on with the line the last one left open.
    const bool continues = FTerminalLineOpen && !isBreak(value.front());
    FTerminalLineOpen = !isBreak(value.back());
    const QStringList lines = TerminalLines(value);
    if (!lines.isEmpty())
        emit MessagesAdded(lines, continues);
}

void TDM::CCServerEvent(const QByteArray &eventName, const QByteArray &eventParams)
{
    if (eventName != "DEBUGEVENT")
        return;
    // A malformed list reads as empty items.
    const TCacheList params(eventParams);
    emit DebugEvent(ToUnicode(params.Item(1)), ToUnicode(params.Item(2)), ToUnicode(params.Item(3)));
}

void TDM::ShowProgress(const void *, const QString &messageStr, int progress, const QByteArray &className)
{
    CC->Notify().status(FormatWithName(messageStr, ToUnicode(className)));
    CC->Notify().progressSet(progress);
}

void TDM::AddSubclasses(QStringList &list, const QList<TClassInfoRow> &rows, const QByteArray &className,
                        int serverMajorVersion)
{
    const auto qualified = [serverMajorVersion](const QByteArray &name) {
        return FullClassName(name, serverMajorVersion);
    };
    for (const TClassInfoRow &row : rows) {
        if (row.Name == className)
            list.append(ToUnicode(row.Name));
        for (const QByteArray &super : Superclasses(row.Super))
            if (qualified(super) == className)
                list.append(ToUnicode(qualified(row.Name)));
    }
    bool added = true;
    while (added) {
        added = false;
        for (const TClassInfoRow &row : rows) {
            const QString name = ToUnicode(qualified(row.Name));
            for (const QByteArray &super : Superclasses(row.Super)) {
                if (list.contains(ToUnicode(qualified(super)), Qt::CaseInsensitive)
                    && !list.contains(name, Qt::CaseInsensitive)) {
                    list.append(name);
                    added = true;
                }
            }
        }
    }
}

QList<TDM::TClassInfoRow> TDM::ClassInfoRows(int serverMajorVersion)
{
    QList<TClassInfoRow> rows;
    const QByteArray query = DoubleQuotes(FullClassName("%ClassDefinition", serverMajorVersion));
    // The query answers with nothing; an error answer ("<CLASS DOES NOT EXIST>...") is an error,
    // not an empty class list, and so are rows cut off.
    CC->CallFunction("$$RunQuery^%ZKVLOS(\"" + query + "\",\"ClassInfo\")", [&rows](const QByteArray &chunk, bool &) {
        const QList<QByteArray> columns = chunk.split('~');
        rows.append({columns.value(0), columns.value(1)});
    });
    return rows;
}

void TDM::GetSubclasses(QStringList &list, const QByteArray &className, int serverMajorVersion)
{
    AddSubclasses(list, ClassInfoRows(serverMajorVersion), className, serverMajorVersion);
}

int TDM::FindComponentEvent(QObject *, const QString &) const { return 0; }
