#pragma once

// Reads CDL text into class models. The walk over the tokens keeps a stack of pending keywords, a
// stack of open blocks and the value read so far, and hands every complete statement to the
// setter of the block it stands in. Tokens are scanned as the walk reaches them and those of a
// finished class are dropped, so the tokens held stay those of one class whatever the text's
// size.

#include "classmodel/scanner.h"
#include "classmodel/scannerprogress.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class TCacheClass;
struct TCacheProperty;
struct TCacheMethod;
struct TCacheParameter;
struct TCacheQuery;
struct TCacheIndex;
struct TForeignKey;
struct TCacheTrigger;
class TStorageDefinition;
class TStorageDataDefinition;
class TStorageDataValueDefinition;
class TStorageIndexDefinition;
class TSQLDefinition;
class TSQLMapDefinition;
class TSQLMapDataDefinition;
class TSQLMapRowIdSpecDefinition;
class TSQLMapSubscriptDefinition;
class TSQLMapInvalidCondition;

class TCDLParser
{
public:
    // Takes a copy of the whole source (a device is read from its beginning). MajorVersion
    // qualifies the type names of properties and storages.
    TCDLParser(const QByteArray &Source, int MajorVersion);
    TCDLParser(QIODevice &Source, int MajorVersion);
    ~TCDLParser();
    TCDLParser(const TCDLParser &) = delete;
    TCDLParser &operator=(const TCDLParser &) = delete;

    int MajorVersion;
    QString FileName; // names the source in error messages
    QStringList *Messages = nullptr; // not owned; every warning is added when set
    // Warnings also go here; the studio shows them in an information box.
    std::function<void(const QString &Warning)> OnWarning;
    TScannerProgress OnProgress;

    // Builds the classes of the text. Raises ETolvanUserError on a syntax error; the classes
    // built until then stay in Classes.
    void Parse();
    // Parses member blocks (no class header) into Class; Classes stays empty.
    void ParseMembers(TCacheClass &Class);

    // The classes built by Parse, in text order. The parser owns them until they are taken.
    const std::vector<std::unique_ptr<TCacheClass>> &Classes() const { return FClasses; }
    std::vector<std::unique_ptr<TCacheClass>> TakeClasses();
    TCacheClass *FindClass(const QByteArray &Name) const;

    // The name=value lines of a type parameter list such as MAXLEN="50",TRUNCATE="1".
    static QList<QByteArray> ParseTypeParameters(const QByteArray &Text);
    // Lines trimmed at both ends; in code mode a leading ":" is dropped and other non-empty
    // lines get Prefix, outside code mode every line gets Prefix; each line ends with CR LF.
    static QByteArray NormalizeText(const QByteArray &Text, const QByteArray &Prefix, bool CodeMode);
    // The keyword vocabulary of the text, lower case.
    static QList<QByteArray> Keywords();

private:
    struct TRecords; // the current record of every kind

    void Run();
    int Special(int i);
    void EndStatement(int i);
    void Identifier(int i);
    void Unknown(int i);
    void Comment(const QByteArray &text);
    void EndPass();
    void StartClass(const QByteArray &Name);
    void AddMember(const QByteArray &Name, const QByteArray &Kind, const QByteArray &Modifier = {});
    void SetValue(const QByteArray &Key, const QByteArray &Value, const QByteArray &Block);
    void SetClassValue(const QByteArray &Key, const QByteArray &Value);
    void SetMethodValue(const QByteArray &Key, const QByteArray &Value);
    void SetPropertyValue(const QByteArray &Key, const QByteArray &Value);
    void SetStorageValue(const QByteArray &Key, const QByteArray &Value, const QByteArray &Block);
    // A statement of a member record kind with a field table; false for a key it does not know.
    template <class R>
    bool SetField(R &Record, const QByteArray &Key, const QByteArray &Value);
    bool SetPrivate(bool &Private, const QByteArray &Key, const QByteArray &Value);
    void Warn(const char *Format, const QByteArray &Key);
    int ToInteger(const QByteArray &Value);
    void ReportProgress(int i);

    // Token i of the text, which Have(i) has scanned and ForgetTokensBefore has not dropped.
    const TToken &Tok(int i) const { return FTokens[size_t(i - FFirstToken)]; }
    // Whether the text has a token i still held, scanning up to it.
    bool Have(int i) const;
    void ForgetTokensBefore(int i);
    bool IsSpecial(int i, char c) const;
    bool IsKeywordToken(int i) const;
    QByteArray TopWord() const;
    QByteArray TopBlock() const;
    QByteArray PopWord();
    bool BlocksHold(const QByteArray &Name) const;
    template <class T>
    T *Need(T *record);

    // Token positions of what belongs to one statement.
    int FindSpecial(int from, char c) const;
    qint64 RawValueEnd(qint64 from) const;
    int MatchingParenthesis(int open) const;
    int BlockClose(int open, char closer) const;
    QByteArray SourceBetween(qint64 from, qint64 to) const;
    QByteArray LinesBetween(int openRow, int closeRow) const;

    [[noreturn]] void SyntaxError(int tokenIndex) const;
    [[noreturn]] void SyntaxError() const;

    QByteArray FSource;
    std::vector<qint64> FLineStarts; // offset of every source line
    // The scan in progress and the tokens held, the first of them being token FFirstToken of the
    // text; the const lookups scan on.
    mutable TScanner FScanner;
    mutable std::deque<TToken> FTokens;
    int FFirstToken = 0;
    std::vector<std::unique_ptr<TCacheClass>> FClasses;
    QHash<QByteArray, TCacheClass *> FClassByName; // the first class of each name in FClasses

    TCacheClass *FClass = nullptr;
    QByteArray FLastClassName;
    std::unique_ptr<TRecords> FRecords;

    QList<QByteArray> FBlocks;
    QList<QByteArray> FWords;
    int FEquals = 0;
    QByteArray FValue;
    int FValueToken = -1; // the token that gave FValue, for error positions
    int FToken = 0; // the token being handled

    bool FFormCollecting = false;
    QByteArray FFormClass;
    QList<QByteArray> FFormLines;
    bool FReportCollecting = false;
    QByteArray FReportName;
    QList<QByteArray> FReportLines;
};
