#pragma once

#include "connection/serverversion.h"

// Writes class models as CDL text: one "class" block per class with its keywords, members and
// storages, and after it the form resource comment of a designed form that has no design
// method. Lines go into a string list; an entry that holds a block value carries its own CR LF
// breaks. Indentation is one TAB per level.

#include <QByteArray>
#include <QList>

class TCacheClass;
struct TCacheProperty;
struct TCacheMethod;
struct TCacheParameter;
struct TCacheQuery;
struct TCacheIndex;
struct TForeignKey;
struct TCacheTrigger;
class TStorageDefinition;

using TCDLLines = QList<QByteArray>;

// The two server versions the writer needs. The server-backed implementation asks the class's
// connection once per class and caches the answer in the class; the writer itself never talks
// to a server.
class TCDLVersionSource
{
public:
    virtual ~TCDLVersionSource() = default;
    virtual TServerVersion GetVersion(TCacheClass &Class) = 0; // compared as (major, minor)
    virtual int GetCacheVersion(TCacheClass &Class) = 0; // integer major version
};

// Versions known beforehand, e.g. those of the server the main window is logged on to.
class TFixedCDLVersions : public TCDLVersionSource
{
public:
    TFixedCDLVersions(TServerVersion version, int majorVersion) : FVersion(version), FMajor(majorVersion) {}
    TServerVersion GetVersion(TCacheClass &) override { return FVersion; }
    int GetCacheVersion(TCacheClass &) override { return FMajor; }

private:
    TServerVersion FVersion;
    int FMajor;
};

class TCDLWriter
{
public:
    explicit TCDLWriter(TCDLVersionSource &versions) : FVersions(versions) {}

    // Appends the whole class to Lines (entries already there are kept).
    void SaveToCDL(TCacheClass &Class, TCDLLines &Lines);

    // One member block at level Indent (the class uses 1, the member clipboard 0).
    void WritePropertyCDL(const TCacheProperty &Property, int Indent, TCDLLines &Lines);
    void WriteMethodCDL(TCacheClass &Class, const TCacheMethod &Method, int Indent, TCDLLines &Lines);
    void WriteParameterCDL(const TCacheParameter &Parameter, int Indent, TCDLLines &Lines);
    void WriteQueryCDL(const TCacheQuery &Query, int Indent, TCDLLines &Lines);
    void WriteForeignKeyCDL(const TForeignKey &Key, int Indent, TCDLLines &Lines);
    void WriteIndexCDL(const TCacheIndex &Index, int Indent, TCDLLines &Lines);
    void WriteTriggerCDL(const TCacheTrigger &Trigger, int Indent, TCDLLines &Lines);
    void WriteStorageCDL(TCacheClass &Class, const TStorageDefinition &Storage, int Indent, TCDLLines &Lines);

    // The value part of a text statement: a one-line text as a quoted string and ";", anything
    // else (or with Force) as a block value starting with CR LF, its lines one level deeper than
    // Indent, each after ":" when Colon is set, ending with "}" and CR LF.
    static QByteArray FormatCDLValue(const QByteArray &Value, int Indent, bool Colon, bool Force);
    // "K" when Flag is set, else "not K" / "K = 0".
    static QByteArray NotFlagText(const QByteArray &Keyword, bool Flag);
    static QByteArray ZeroFlagText(const QByteArray &Keyword, bool Flag);
    // Whether a value written bare after "K = " reads back as exactly itself (one identifier or
    // number token); other values are written as strings.
    static bool IsBareValue(const QByteArray &Value);
    // The whole text of a line list: every entry followed by CR LF.
    static QByteArray LinesToText(const TCDLLines &Lines);

private:
    TCDLVersionSource &FVersions;
};

// Lines of a text: CR LF, CR and LF each end a line; a break at the very end starts no new line.
QList<QByteArray> SplitCDLLines(const QByteArray &Text);
