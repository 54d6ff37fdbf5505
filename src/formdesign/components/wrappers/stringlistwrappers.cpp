/*
 * Runs list operations asked for by name: CallMethod finds the name in a table, the matching Call
 * method unpacks the arguments, works on the list through Live() and puts its answer into result
 * as text. Stream and blob transfers also need the connection, which Server() supplies. Both
 * helpers throw an EWrapperError instead of handing out a null object. TMStringList adds the
 * forwarding of the list's signals as events.
 */
#include "formdesign/components/wrappers/stringlistwrappers.h"

#include "connection/mconnect.h"
#include "formdesign/components/wrappers/serverstream.h"

#include <QBuffer>
#include <QFile>

TMStrings::TMStrings(QObject *owner) : TMComponent(owner) {}

// Only points at the foreign list, without AttachRule and without touching FAttached. The pointer
// is set first because HookEvents, virtual, may connect to it.
void TMStrings::AttachObject(TStringListObject *lines)
{
    FLines = lines;
    HookEvents();
}

// For the methods called by name, where a missing list is an error; the property accessors in the
// header give empty values instead. The list can be missing because none was attached or because
// its owner deleted it.
TStringListObject &TMStrings::Live() const
{
    if (!FLines)
        throw EWrapperError(QStringLiteral("EAccessViolation"), QStringLiteral("No list of lines"));
    return *FLines;
}

TMConnect &TMStrings::Server() const
{
    if (!Connection())
        throw EWrapperError(QStringLiteral("EMConnectError"), QStringLiteral("Not connected"));
    return *Connection();
}

// Accepts a wrapper or a bare list and copies texts together with object numbers. Any other
// source, or a wrapper without a list, leaves the lines as they are.
void TMStrings::Assign(QObject *source)
{
    if (!FLines || !source)
        return;
    if (auto *w = qobject_cast<TMStrings *>(source)) {
        if (w->Lines())
            FLines->Assign(*w->Lines());
    } else if (auto *l = qobject_cast<TStringListObject *>(source)) {
        FLines->Assign(*l);
    }
}

void TMStrings::CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result)
{
    // Cleared up front, so methods that set no answer return an empty one.
    result.clear();
    // A name the table does not know makes RunMethod answer false and goes on to TMComponent. A
    // new method needs an entry here and a member with the same two parameters.
    if (!RunMethod<TMStrings>(this,
                              {
                                  {"LoadFromStream", &TMStrings::CallLoadFromStream},
                                  {"SaveToStream", &TMStrings::CallSaveToStream},
                                  {"LoadFromBLOB", &TMStrings::CallLoadFromBlob},
                                  {"SaveToBLOB", &TMStrings::CallSaveToBlob},
                                  {"Add", &TMStrings::CallAdd},
                                  {"AddObject", &TMStrings::CallAddObject},
                                  {"Append", &TMStrings::CallAppend},
                                  {"AddStrings", &TMStrings::CallAddStrings},
                                  {"Assign", &TMStrings::CallAssign},
                                  {"BeginUpdate", &TMStrings::CallBeginUpdate},
                                  {"Clear", &TMStrings::CallClear},
                                  {"Delete", &TMStrings::CallDelete},
                                  {"EndUpdate", &TMStrings::CallEndUpdate},
                                  {"Equals", &TMStrings::CallEquals},
                                  {"Exchange", &TMStrings::CallExchange},
                                  {"GetNames", &TMStrings::CallGetNames},
                                  {"GetObjects", &TMStrings::CallGetObjects},
                                  {"GetStrings", &TMStrings::CallGetStrings},
                                  {"GetText", &TMStrings::CallGetText},
                                  {"GetValues", &TMStrings::CallGetValues},
                                  {"IndexOf", &TMStrings::CallIndexOf},
                                  {"IndexOfName", &TMStrings::CallIndexOfName},
                                  {"IndexOfObject", &TMStrings::CallIndexOfObject},
                                  {"Insert", &TMStrings::CallInsert},
                                  {"InsertObject", &TMStrings::CallInsertObject},
                                  {"LoadFromFile", &TMStrings::CallLoadFromFile},
                                  {"Move", &TMStrings::CallMove},
                                  {"SaveToFile", &TMStrings::CallSaveToFile},
                                  {"SetObjects", &TMStrings::CallSetObjects},
                                  {"SetStrings", &TMStrings::CallSetStrings},
                                  {"SetText", &TMStrings::CallSetText},
                                  {"SetValues", &TMStrings::CallSetValues},
                              },
                              methodName, args, result))
        TMComponent::CallMethod(methodName, args, result);
}

void TMStrings::CallLoadFromStream(QByteArray &args, QByteArray &)
{
    // Fails early when there is no list, before the server is asked for anything.
    Live();
    // The whole text is fetched before the list changes, so a failed transfer keeps the old lines.
    // Live() is then called again, which checks the pointer anew after the server's work.
    const QByteArray text = ReadServerStream(Server(), TCallArgs(args).Text(1));
    Live().SetText(text);
}

void TMStrings::CallSaveToStream(QByteArray &args, QByteArray &)
{
    WriteServerStream(Server(), TCallArgs(args).Text(1), Live().Text());
}

void TMStrings::CallLoadFromBlob(QByteArray &args, QByteArray &)
{
    Live();
    QBuffer stream;
    // Lines are replaced only for a return above 0; otherwise the list stays as it was instead of
    // being emptied.
    if (Server().ReadBlob(TCallArgs(args).Int(1), stream) > 0)
        Live().SetText(stream.data());
}

void TMStrings::CallSaveToBlob(QByteArray &args, QByteArray &)
{
    // QBuffer works on this array without copying it, so it needs a name and has to outlive the
    // stream.
    QByteArray text = Live().Text();
    QBuffer stream(&text);
    Server().WriteBlob(TCallArgs(args).Int(1), stream);
}

// Answers the index of the new line, counted from 0: the first line added to an empty list gives
// 0.
void TMStrings::CallAdd(QByteArray &args, QByteArray &result)
{
    result = QByteArray::number(Live().AddObject(TCallArgs(args).Text(1)));
}

void TMStrings::CallAddObject(QByteArray &args, QByteArray &result)
{
    const TCallArgs a(args);
    // Object numbers pass through DecimalOrZero into the line's qint64, not through Int as indexes
    // do.
    result = QByteArray::number(Live().AddObject(a.Text(1), DecimalOrZero(a.Text(2))));
}

// Same as Add, but with no index in the answer.
void TMStrings::CallAppend(QByteArray &args, QByteArray &)
{
    Live().AddObject(TCallArgs(args).Text(1));
}

void TMStrings::CallAddStrings(QByteArray &args, QByteArray &)
{
    auto *other = TCallArgs(args).WrapperOf<TMStrings>(1);
    // An argument that is no such wrapper, or one without a list, adds nothing. The wrapper itself
    // is allowed and doubles its lines, since AddStrings works from a copy.
    if (other && other->Lines())
        Live().AddStrings(*other->Lines());
}

void TMStrings::CallAssign(QByteArray &args, QByteArray &)
{
    // Goes through Assign and not Live(), so a missing list here means that nothing happens rather
    // than an error.
    if (auto *other = TCallArgs(args).WrapperOf<TMStrings>(1))
        Assign(other);
}

// Needs a matching EndUpdate; until then the list holds back its signals, and with them the
// forwarded events.
void TMStrings::CallBeginUpdate(QByteArray &, QByteArray &)
{
    Live().BeginUpdate();
}

void TMStrings::CallClear(QByteArray &, QByteArray &)
{
    Live().Clear();
}

void TMStrings::CallDelete(QByteArray &args, QByteArray &)
{
    Live().Delete(TCallArgs(args).Int(1));
}

void TMStrings::CallEndUpdate(QByteArray &, QByteArray &)
{
    Live().EndUpdate();
}

void TMStrings::CallEquals(QByteArray &args, QByteArray &result)
{
    auto *other = TCallArgs(args).WrapperOf<TMStrings>(1);
    // Without a list to compare with, the answer stays empty, which is distinct from a false.
    if (other && other->Lines())
        result = BoolToText(Live().Equals(*other->Lines()));
}

void TMStrings::CallExchange(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    Live().Exchange(a.Int(1), a.Int(2));
}

// Takes an index, while GetValues takes a name: with the line a=1 at index 0, GetNames of 0
// answers a and GetValues of a answers 1.
void TMStrings::CallGetNames(QByteArray &args, QByteArray &result)
{
    result = Live().Name(TCallArgs(args).Int(1));
}

void TMStrings::CallGetObjects(QByteArray &args, QByteArray &result)
{
    result = QByteArray::number(Live().Object(TCallArgs(args).Int(1)));
}

void TMStrings::CallGetStrings(QByteArray &args, QByteArray &result)
{
    result = Live().Get(TCallArgs(args).Int(1));
}

void TMStrings::CallGetText(QByteArray &, QByteArray &result)
{
    result = Live().Text();
}

// A missing name and a name with nothing after the equals sign both answer empty; IndexOfName
// tells them apart.
void TMStrings::CallGetValues(QByteArray &args, QByteArray &result)
{
    result = Live().Value(TCallArgs(args).Text(1));
}

void TMStrings::CallIndexOf(QByteArray &args, QByteArray &result)
{
    result = QByteArray::number(Live().IndexOf(TCallArgs(args).Text(1)));
}

void TMStrings::CallIndexOfName(QByteArray &args, QByteArray &result)
{
    result = QByteArray::number(Live().IndexOfName(TCallArgs(args).Text(1)));
}

// Lines added without a number hold 0, so looking for 0 finds the first of those.
void TMStrings::CallIndexOfObject(QByteArray &args, QByteArray &result)
{
    result = QByteArray::number(Live().IndexOfObject(DecimalOrZero(TCallArgs(args).Text(1))));
}

void TMStrings::CallInsert(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    // An index equal to the number of lines appends; anything beyond it throws.
    Live().InsertObject(a.Int(1), a.Text(2));
}

void TMStrings::CallInsertObject(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    Live().InsertObject(a.Int(1), a.Text(2), DecimalOrZero(a.Text(3)));
}

void TMStrings::CallLoadFromFile(QByteArray &args, QByteArray &)
{
    Live();
    // The name from the call must pass through ConfinedFileName before a file is opened, since the
    // caller chooses it.
    QFile file(ConfinedFileName(TCallArgs(args).Text(1)));
    if (!file.open(QIODevice::ReadOnly))
        throw EWrapperError(QStringLiteral("EFOpenError"), QStringLiteral("Cannot open file \"%1\". %2").arg(file.fileName(), file.errorString()));
    // Reached only with an open file, so a name that cannot be opened leaves the lines alone.
    Live().SetText(file.readAll());
}

void TMStrings::CallMove(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    Live().Move(a.Int(1), a.Int(2));
}

void TMStrings::CallSaveToFile(QByteArray &args, QByteArray &)
{
    // Taken before the file is opened: opening truncates it, and a missing list should throw while
    // the old content is still there.
    const QByteArray text = Live().Text();
    QFile file(ConfinedFileName(TCallArgs(args).Text(1)));
    // Writing is tried only after a successful open, and a short write counts as a failure as
    // well.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        throw EWrapperError(QStringLiteral("EFCreateError"), QStringLiteral("Cannot create file \"%1\". %2").arg(file.fileName(), file.errorString()));
}

void TMStrings::CallSetObjects(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    Live().PutObject(a.Int(1), DecimalOrZero(a.Text(2)));
}

void TMStrings::CallSetStrings(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    // The line must exist already, as the number of lines is not a valid index here, unlike for
    // Insert.
    Live().Put(a.Int(1), a.Text(2));
}

void TMStrings::CallSetText(QByteArray &args, QByteArray &)
{
    Live().SetText(TCallArgs(args).Text(1));
}

void TMStrings::CallSetValues(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    // An empty value deletes the line of that name, and an unknown name with a value is appended
    // as name=value.
    Live().SetValue(a.Text(1), a.Text(2));
}

TMStringList::TMStringList(QObject *owner) : TMStrings(owner)
{
    // The wrapper is the list's QObject parent and deletes it. No signals are connected yet; that
    // takes a HookEvents call.
    FLines = new TStringListObject(this);
}

void TMStringList::AttachObject(TStringListObject *lines)
{
    // Must come before HookEvents, which connects to whatever list FLines holds by then.
    AttachRule(FLines, FAttached, lines);
    HookEvents();
}

void TMStringList::HookEvents()
{
    // Old connections go first. Without this a second call on the same list would forward each
    // change twice, and a list given up earlier would still raise events here.
    for (const auto &c : std::as_const(FHooks))
        disconnect(c);
    FHooks.clear();
    if (FLines) {
        // Passing this as context ends the connection with the wrapper, so the lambda cannot run
        // on a deleted one.
        FHooks << connect(FLines.data(), &TStringListObject::Changing, this,
                          [this] { ForwardWithOref(QStringLiteral("OnChanging")); });
        FHooks << connect(FLines.data(), &TStringListObject::Changed, this,
                          [this] { ForwardWithOref(QStringLiteral("OnChange")); });
    }
    TMStrings::HookEvents();
}
