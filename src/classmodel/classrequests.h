#pragma once

// The requests that loading, saving, compiling and deleting a class send, built from command
// formats, and a dry run of them.
//
// Commands are written as format strings in which "%%" is a '%', and every "%s" or "%d" takes the
// next argument: a QByteArray or const char * as it is (variable names, checked names), an integer
// in decimal, or Lit(text) for the text of an ObjectScript string literal, whose quotes are
// doubled and whose CR and LF leave the literal as "_$c(13,10)_".
//
// A dry run sends nothing: it builds every request as the connection would, so that a request that
// cannot be sent (too long for one list) raises before anything on the server has changed, and it
// answers every question with "1".

#include "connection/serverversion.h"
#include "listcodec/cachelist.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class TCacheClass;
class TMConnect;

// Text for a string literal (see above).
struct TLiteral
{
    QByteArray Text;
};
inline TLiteral Lit(const QByteArray &text) { return TLiteral{text}; }

// What goes between the quotes of a literal holding text.
QByteArray LiteralText(const QByteArray &text);

namespace classrequests_detail {
inline QByteArray ArgText(const QByteArray &a) { return a; }
inline QByteArray ArgText(const char *a) { return QByteArray(a); }
inline QByteArray ArgText(int a) { return QByteArray::number(a); }
inline QByteArray ArgText(qint64 a) { return QByteArray::number(a); }
inline QByteArray ArgText(bool a) { return a ? "1" : "0"; }
inline QByteArray ArgText(const TLiteral &a) { return LiteralText(a.Text); }
} // namespace classrequests_detail

// Fills the format's "%s" and "%d" places with the arguments in order; raises std::logic_error
// when their number does not match (a programming error).
QByteArray FormatCommand(const char *format, const QList<QByteArray> &args);

// The server local that holds the member object being loaded or saved.
inline const QByteArray MemberObjectVar = "MOREFTEMP";

template <class... A>
QByteArray Cmd(const char *format, const A &...args)
{
    return FormatCommand(format, {classrequests_detail::ArgText(args)...});
}

// The format with every place filled by var: the list commands name one object many times.
QByteArray CmdAll(const char *format, const QByteArray &var);
// The format with first in its first place and var in all the others.
QByteArray CmdInto(const char *format, const QByteArray &first, const QByteArray &var);

// A set command of several properties of one object, "s V.A=\"text\",V.B=1,V.C=\"1\"", built
// property by property.
class TSetCommand
{
public:
    explicit TSetCommand(const QByteArray &var) : FVar(var) {}
    TSetCommand &Text(const char *property, const QByteArray &value);
    TSetCommand &Number(const char *property, int value);
    TSetCommand &QuotedNumber(const char *property, int value);
    QByteArray Command() const { return "s " + FText; }

private:
    TSetCommand &Add(const char *property, const QByteArray &value);
    QByteArray FVar;
    QByteArray FText;
};

// Round(done / total x 100) with halves going to the even neighbour; 0 for total <= 0.
int ProgressPercent(int done, int total);

// Lines of a text cut at CR LF, CR or LF; a terminator at the very end adds no empty line.
QList<QByteArray> SplitServerLines(const QByteArray &text);
// Every line followed by CR LF.
QByteArray JoinServerLines(const QList<QByteArray> &lines);

// Cuts text into pieces whose encoded form (by encode) is at most maxBytes long; a piece holds at
// least one character, and a CR LF pair is never cut apart.
QList<QByteArray> CutForRequests(const QByteArray &text, qsizetype maxBytes, QByteArray (*encode)(const QByteArray &));

class TClassRequests
{
public:
    // Longest text placed into one literal: leaves room for the command around it inside one
    // request list.
    static constexpr int MaxLiteralBytes = 32000;
    // Characters asked for per read of a server stream: the answer fits one frame even when the
    // server sends two bytes per character.
    static constexpr int StreamChunk = 16000;

    explicit TClassRequests(TMConnect *connection) : FConnection(connection) {}

    TMConnect *Connection() const { return FConnection; }

    // The versions cls is read or written for: its own CacheVersion and ServerVersion when given
    // (a class made for a version without a server), else the connection's, asked once per logon.
    int MajorVersion(const TCacheClass &cls);
    TServerVersion Version(const TCacheClass &cls);

    void SetDryRun(bool on) { FDryRun = on; }
    bool DryRun() const { return FDryRun; }
    // What is being written, for the message of a request that is too long.
    // In a batch, a new subject is also marked on the server, so that a refused step is named.
    void SetSubject(const QString &subject);

    // Every request raises ECacheObjectError with the server's text when the server answers an
    // error (or nothing), so that no refused step passes silently.
    QByteArray Execute(const QByteArray &command);
    QByteArray GetValue(const QByteArray &expression);
    QByteArray SetVar(const QByteArray &name, const QByteArray &value);
    QByteArray KillVar(const QByteArray &name);
    QByteArray ExecuteTerminal(const QByteArray &command);

    template <class... A>
    void Exec(const char *format, const A &...args)
    {
        Execute(Cmd(format, args...));
    }
    template <class... A>
    QByteArray Value(const char *format, const A &...args)
    {
        return GetValue(Cmd(format, args...));
    }
    // A list built on the server: Execute of the format with "MITEMINFO" as its first argument,
    // then GetValue of MITEMINFO.
    template <class... A>
    TCacheList BuildList(const char *format, const A &...args)
    {
        Execute(Cmd(format, QByteArray("MITEMINFO"), args...));
        return TCacheList(GetValue("MITEMINFO"));
    }
    // BuildList of a format whose places after the first all name the object var.
    TCacheList BuildListOf(const char *format, const QByteArray &var);
    // A list the server answers directly.
    template <class... A>
    TCacheList ValueList(const char *format, const A &...args)
    {
        return TCacheList(Value(format, args...));
    }

    TCacheList ValueListOf(const char *format, const QByteArray &var)
    {
        return TCacheList(GetValue(CmdAll(format, var)));
    }

    // The whole text of a character stream (expression like "MOREFTEMP.Implementation"), read from
    // its start in chunks that each fit a frame.
    QByteArray ReadStream(const QByteArray &stream);

    // %Close and %Save of the object held in varName with a status check; a failed status raises
    // ETolvanUserError with the server's error text. After a good close on a server of major
    // version 5 or later the variable is emptied, releasing the object.
    void CloseObject(const QByteArray &varName, int cacheVersion, QByteArray &reply);
    void SaveObject(const QByteArray &varName, QByteArray &reply);

    // Requests sent so far (a dry run sends none).
    qint64 RequestCount() const { return FCount; }

    // Batching. While a batch is open, the requests whose answers are not needed (Execute,
    // KillVar, and the status checks of CloseObject and SaveObject) are queued and go many to one
    // execute request, in their order, up to MaxBatchBytes; a request that needs an answer sends
    // the queue first. A step the server refuses stops its batch there, and the error names the
    // subject that was being written when it failed (SetSubject marks each subject in the batch)
    // and carries the server's text, or the text of a failed %Save or %Close status.
    // Commands queued here must not govern the rest of their line (IF, ELSE, FOR).
    static constexpr int MaxBatchBytes = 32000;
    void BeginBatch();
    // Sends what is queued and closes the batch.
    void EndBatch();
    // Drops what is queued (after a failure) and closes the batch.
    void DiscardBatch();
    bool Batching() const { return FBatching; }

    // Runs program on the server, which appends records to the server array MLOAD through
    // "x MAPP" (the record in MLX), and answers the records, kept there in chunks of at most
    // RecordChunk characters each. The program may also use "x MLSTRM" (the stream in MLS, read
    // as TRecords::Stream reads it), "x MLTEXT" (the text in MLT, in pieces read the same way)
    // and "x MLPARM" (the Parameters array of MLO, read as TRecords::ParameterLines reads it).
    // However many chunks there are, they come in at most three requests: the program, the
    // first chunk, and the rest streamed as rows of one function call (StreamedRest). A listener
    // that refuses that call gets the rest one chunk a request.
    static constexpr int RecordChunk = 30000;
    class TRecords FetchRecords(const QByteArray &program);
    // FetchRecords with two additions. When guard names a server local, the program runs only when
    // that local is not empty (an object was opened into it), and nothing is answered otherwise.
    // The expressions in along are evaluated with the first chunk, in the same request, and
    // replaced by their values.
    std::optional<class TRecords> FetchRecords(const QByteArray &guard, const QByteArray &program,
                                               QList<QByteArray> &along);
    // The function that streams the chunks after the first, as the listener's $$CallFunc runs it.
    static constexpr const char *StreamedRest = "MLREST";
    // Server locals FetchRecords leaves behind, for the caller to kill with the rest.
    static QList<QByteArray> RecordLocals();

private:
    TMConnect &Connected();
    // The chunks of records after the first, of chunks in all.
    QByteArray ReadRestOfRecords(qint64 chunks);
    void Queue(const QByteArray &command);
    void Flush();
    // The error of a refused batch, with the step and status the server recorded.
    [[noreturn]] void RaiseBatchError(const class ECacheObjectError &error);
    // Builds the request list as the connection will; raises a message naming the subject when
    // it is too long.
    void Check(const QList<QByteArray> &args);

    TMConnect *FConnection;
    bool FDryRun = false;
    QString FSubject;
    qint64 FCount = 0;
    bool FBatching = false;
    QByteArray FBatch;
    // Subjects marked in the batches so far; the server's MSTEP is an index into them.
    QList<QString> FSubjects;
};

// Records answered by FetchRecords, taken in order.
class TRecords
{
public:
    explicit TRecords(QByteArray data = {}) : FData(std::move(data)) {}
    bool AtEnd() const { return FPos >= FData.size(); }
    // The next record as text, or as a list; raises ECacheObjectError when the records have run
    // out or are cut short (the server's answer does not match what is read).
    QByteArray Text();
    TCacheList List() { return TCacheList(Text()); }
    // A stream as "x MLSTRM" (or a text as "x MLTEXT") writes it: chunks until an empty one or
    // the end flag.
    QByteArray Stream();
    // name=value lines of a Parameters array as "x MLPARM" writes them.
    QList<QByteArray> ParameterLines();

private:
    QByteArray FData;
    qsizetype FPos = 0;
};

// List elements as the loader reads them: text (empty when absent), number (decimal integer, 0
// when empty or not a number) and flag (1 for a non-zero integer).
QByteArray ListText(const TCacheList &list, int i);
int ListNumber(const TCacheList &list, int i);
bool ListFlag(const TCacheList &list, int i);
