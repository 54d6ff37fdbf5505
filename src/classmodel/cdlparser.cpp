/*
 * Turns CDL class text into TCacheClass objects, or adds members to a class the caller supplies.
 * Run walks the tokens once: keywords go onto FWords, opened blocks onto FBlocks and values into
 * FValue, and the end of a statement hands key, value and block to SetValue. SetValue writes to
 * the record last opened for that block, held in FRecords, so a member has to be named before its
 * statements. An attribute its record does not know gives a warning and is skipped, while broken
 * structure throws ETolvanUserError. EndPass then fills form streams from design methods.
 */
#include "classmodel/cdlparser.h"

#include "classmodel/cacheclass.h"
#include "classmodel/cdlwriter.h"
#include "classmodel/recordfields.h"
#include "classmodel/storeddesign.h"
#include "connection/classnames.h"
#include "connection/hexlines.h"
#include "connection/textfunctions.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"

#include <QBuffer>

#include <cmath>
#include <initializer_list>
#include <utility>

// The record last opened for each kind of block; statements inside the block are written to it.
// The pointers own nothing. Null means no such record is open, which Need turns into a syntax
// error. The order of the first seven fields matters: AddMember lists them by position when a new
// storage begins.
struct TCDLParser::TRecords
{
    TCacheProperty *Property = nullptr;
    TCacheMethod *Method = nullptr;
    TCacheParameter *Parameter = nullptr;
    TCacheQuery *Query = nullptr;
    TCacheIndex *Index = nullptr;
    TForeignKey *ForeignKey = nullptr;
    TCacheTrigger *Trigger = nullptr;
    TStorageDefinition *Storage = nullptr;
    TStorageDataDefinition *StorageData = nullptr;
    TStorageIndexDefinition *StorageIndex = nullptr;
    TStorageDataValueDefinition *StorageValue = nullptr;
    TSQLDefinition *SQL = nullptr;
    TSQLMapDefinition *Map = nullptr;
    TSQLMapDataDefinition *MapData = nullptr;
    TSQLMapRowIdSpecDefinition *RowIdSpec = nullptr;
    TSQLMapSubscriptDefinition *Subscript = nullptr;
    TSQLMapInvalidCondition *InvalidCondition = nullptr;
};

namespace {

// Keywords after which another keyword is a keyword again rather than a name.
bool IsModifierKeyword(const QByteArray &text)
{
    // With "foreign key K" the word "key" after "foreign" stays a keyword, and so does "final" in
    // "not final;". After a keyword not listed here, as in "parameter default", the second word is
    // taken as the member's name.
    const QByteArray lower = text.toLower();
    return lower == "foreign" || lower == "binarystream" || lower == "characterstream" || lower == "array"
        || lower == "list" || lower == "not";
}

// Key-to-field tables of the setters.
template <class R>
using TTextFields = std::initializer_list<std::pair<const char *, QByteArray R::*>>;

template <class R>
QByteArray R::*FindField(TTextFields<R> fields, const QByteArray &key)
{
    for (const auto &[name, field] : fields) {
        if (key == name)
            return field;
    }
    return nullptr;
}

template <class R>
bool SetText(R &record, TTextFields<R> fields, const QByteArray &key, const QByteArray &value)
{
    if (QByteArray R::*field = FindField(fields, key)) {
        record.*field = value;
        return true;
    }
    return false;
}

// A new item of a storage collection, named.
template <class Collection>
auto *Named(Collection &items, const QByteArray &name)
{
    auto *item = items.Add();
    item->Name = name;
    return item;
}

QByteArray Between(const QByteArray &text, char open, char close)
{
    // Both searches start at the beginning of the text, so a closer that stands before the first
    // opener gives an empty result. "[Main]" gives "Main".
    const qsizetype from = text.indexOf(open);
    const qsizetype to = text.indexOf(close);
    if (from < 0 || to < 0 || to <= from)
        return QByteArray();
    return text.mid(from + 1, to - from - 1);
}

QByteArray JoinLines(const QList<QByteArray> &lines)
{
    QByteArray text;
    // The last line gets its CR LF too, and an empty list gives an empty text.
    for (const QByteArray &line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace

QList<QByteArray> TCDLParser::Keywords()
{
    // Matching is case-sensitive, so only these lower-case spellings become keyword tokens. Block
    // and key names the parser makes up itself, such as "storageindex", "sqldata", "values" or
    // "propertyparameters", are left out because they must not be recognised in the text.
    return {"abstract",
            "accesstype",
            "array",
            "attribute",
            "attributes",
            "binarystream",
            "call",
            "calculated",
            "cardinality",
            "characterstream",
            "class",
            "classmethod",
            "classtype",
            "clientdatatype",
            "clientname",
            "code",
            "compileafter",
            "condition",
            "constraint",
            "data",
            "datatype",
            "datalocation",
            "ddlallowed",
            "default",
            "defaultdata",
            "delimiter",
            "description",
            "event",
            "expression",
            "extent",
            "field",
            "final",
            "flags",
            "foreign",
            "generateafter",
            "generator",
            "global",
            "hidden",
            "idexpression",
            "idkey",
            "idlocation",
            "include",
            "index",
            "indexlocation",
            "initialexpression",
            "invalidcondition",
            "inverse",
            "key",
            "language",
            "list",
            "location",
            "map",
            "method",
            "multidimensional",
            "nextcode",
            "node",
            "not",
            "notforproperty",
            "notinheritable",
            "objectgenerator",
            "odbctype",
            "order",
            "ondelete",
            "onupdate",
            "owner",
            "parameter",
            "persistent",
            "piece",
            "placeafter",
            "populationpct",
            "populationtype",
            "procedureblock",
            "primarykey",
            "private",
            "public",
            "publiclist",
            "readonly",
            "query",
            "relationship",
            "required",
            "retrievalcode",
            "returntype",
            "rowidname",
            "rowidspec",
            "serial",
            "serveronly",
            "soapbindingstyle",
            "soapbodyuse",
            "soapnamespace",
            "sql",
            "sqlcolumnnumber",
            "sqlcollation",
            "sqlcomputed",
            "sqlcomputecode",
            "sqlcomputeonchange",
            "sqlfieldname",
            "sqlname",
            "sqlproc",
            "sqlroutineprefix",
            "sqltablename",
            "sqltrigger",
            "sqlrowidprivate",
            "sqlrowidname",
            "sqlquery",
            "sqlview",
            "sqlviewname",
            "sqllisttype",
            "sqllistdelimiter",
            "state",
            "startvalue",
            "stopvalue",
            "stopexpression",
            "storage",
            "streamlocation",
            "structure",
            "subscript",
            "super",
            "system",
            "tablenumber",
            "time",
            "transient",
            "type",
            "unique",
            "value",
            "viewquery",
            "webmethod",
            "sqlcategory"};
}

TCDLParser::TCDLParser(const QByteArray &Source, int AMajorVersion)
    : MajorVersion(AMajorVersion), FSource(Source), FRecords(std::make_unique<TRecords>())
{
    // Offsets of the line starts, from which LinesBetween cuts source lines by row. CR LF, a lone
    // CR and a lone LF each count as one break: "a\r\nb" gives the starts 0 and 3.
    FLineStarts.push_back(0);
    for (qsizetype i = 0; i < FSource.size(); ++i) {
        const char c = FSource.at(i);
        // Steps over the LF of a pair. c still holds the CR, so the test below records one line
        // start, not two.
        if (c == '\r' && i + 1 < FSource.size() && FSource.at(i + 1) == '\n')
            ++i;
        if (c == '\r' || c == '\n')
            FLineStarts.push_back(i + 1);
    }
    FScanner.SetAdditionalChars(".,$%^+-*\\_");
    FScanner.SetAllowFigures(true);
    FScanner.SetAllowIdentifier(true);
    FScanner.SetCommentBegin("/*");
    FScanner.SetCommentLine("//");
    FScanner.SetCommentEnd("*/");
    FScanner.SetSpecialChars("\";={}()[]");
    FScanner.SetKeywordsCaseSensitive(true);
    // The scanner is only set up here; Run starts it on the text.
    FScanner.SetKeywords(Keywords());
}

static QByteArray ReadWhole(QIODevice &source)
{
    // The device is read from its start wherever its position stands. It has to be open for
    // reading.
    source.seek(0);
    return source.readAll();
}

TCDLParser::TCDLParser(QIODevice &Source, int AMajorVersion) : TCDLParser(ReadWhole(Source), AMajorVersion) {}

// Defined here and not in the class, since deleting FRecords needs the complete TRecords type.
TCDLParser::~TCDLParser() = default;

std::vector<std::unique_ptr<TCacheClass>> TCDLParser::TakeClasses()
{
    // Ownership passes to the caller, so the parser first drops its current class and the name
    // index, both of which hold plain pointers to these objects.
    FClass = nullptr;
    FClassByName.clear();
    return std::exchange(FClasses, {});
}

// By the index: every form and report resource of the text looks its class up, and a search of
// the list made a text of thousands of form classes cost the square of their number.
TCacheClass *TCDLParser::FindClass(const QByteArray &Name) const { return FClassByName.value(Name); }

void TCDLParser::Parse() { Run(); }

void TCDLParser::ParseMembers(TCacheClass &Class)
{
    // The text holds members without a class around them. With "class" already on FBlocks, a name
    // after a keyword is added to Class and does not start a new one. Run leaves FBlocks alone, so
    // the order here matters. Class stays the caller's: it enters neither FClasses nor the name
    // index, so EndPass and the resource comments do not reach it.
    FClass = &Class;
    FBlocks = {"class"};
    Run();
}

// ---- errors -----------------------------------------------------------------------------------

void TCDLParser::SyntaxError(int tokenIndex) const
{
    // Reads ahead to the token if it has not been scanned yet, so that its row and column can be
    // reported.
    Have(tokenIndex);
    if (FTokens.empty())
        SyntaxError();
    // Clamped to the tokens still held: with tokens 10 to 12 in the window, index 15 reports token
    // 12 and index 3 reports token 10.
    const TToken &t = Tok(qBound(FFirstToken, tokenIndex, FFirstToken + int(FTokens.size()) - 1));
    throw ETolvanUserError(QStringLiteral("Error while parsing \"%1\" file!\r\nToken: '%2' Row %3 Column %4")
                               .arg(FileName, ToUnicode(t.Text))
                               .arg(t.Row)
                               .arg(t.Column));
}

void TCDLParser::SyntaxError() const
{
    throw ETolvanUserError(QStringLiteral("Error while parsing \"%1\" file!").arg(FileName));
}

void TCDLParser::Warn(const char *Format, const QByteArray &Key)
{
    // Format carries a %1 for the key. Both receivers are optional, and parsing goes on after a
    // warning.
    const QString text = QString::fromLatin1(Format).arg(ToUnicode(Key));
    if (Messages)
        Messages->append(text);
    if (OnWarning)
        OnWarning(text);
}

int TCDLParser::ToInteger(const QByteArray &Value)
{
    bool ok = false;
    const int result = Value.trimmed().toInt(&ok);
    // Blanks around the number are accepted; an empty, non-numeric or overflowing value is an
    // error. It is reported at the token the value came from or, when the statement had none, at
    // the token being walked.
    if (!ok)
        SyntaxError(FValueToken >= 0 ? FValueToken : FToken);
    return result;
}

template <class T>
T *TCDLParser::Need(T *record)
{
    // Used wherever a statement needs a record or a parent opened earlier. Text that has the
    // statement without it ends in a syntax error at the current token instead of a null access.
    if (!record)
        SyntaxError(FToken);
    return record;
}

// ---- token helpers ----------------------------------------------------------------------------

bool TCDLParser::IsSpecial(int i, char c) const
{
    // Have is false for a negative, forgotten or past-the-end index, so callers may ask about i -
    // 1 or i + 1 without checking the range.
    if (!Have(i))
        return false;
    const TToken &t = Tok(i);
    return t.TokenType == TTokenType::ttSpecialChar && t.Text.size() == 1 && t.Text.at(0) == c;
}

bool TCDLParser::IsKeywordToken(int i) const { return Have(i) && Tok(i).TokenType == TTokenType::ttKeyword; }

QByteArray TCDLParser::TopWord() const { return FWords.isEmpty() ? QByteArray() : FWords.last(); }

QByteArray TCDLParser::TopBlock() const { return FBlocks.isEmpty() ? QByteArray() : FBlocks.last(); }

QByteArray TCDLParser::PopWord()
{
    // A statement end with no pending keyword is a syntax error, so callers need not test for an
    // empty stack.
    if (FWords.isEmpty())
        SyntaxError(FToken);
    return FWords.takeLast();
}

bool TCDLParser::BlocksHold(const QByteArray &Name) const { return FBlocks.contains(Name); }

int TCDLParser::FindSpecial(int from, char c) const
{
    // Scans ahead as far as it must, up to the end of the text when the character does not occur.
    // A character inside a string token is not found, since only special-character tokens count.
    for (int j = from; Have(j); ++j) {
        if (IsSpecial(j, c))
            return j;
    }
    return -1;
}

int TCDLParser::MatchingParenthesis(int open) const
{
    // open must be the index of a "(" itself. For "(a(b)c)" the depth runs 1, 2, 1, 0 and the last
    // ")" is returned; -1 means the text ended first.
    int depth = 0;
    for (int j = open; Have(j); ++j) {
        if (IsSpecial(j, '('))
            ++depth;
        else if (IsSpecial(j, ')') && --depth == 0)
            return j;
    }
    return -1;
}

// The closer of a block value: the first one in the opener's column, else the first one at all.
int TCDLParser::BlockClose(int open, char closer) const
{
    const int column = Tok(open).Column;
    int first = -1;
    for (int j = open + 1; Have(j); ++j) {
        if (!IsSpecial(j, closer))
            continue;
        // Code inside the value can hold closers of its own, so the first one found is only
        // remembered while the search goes on for one aligned with the opener. If none is aligned,
        // the search runs to the end of the text.
        if (Tok(j).Column == column)
            return j;
        if (first < 0)
            first = j;
    }
    return first;
}

QByteArray TCDLParser::SourceBetween(qint64 from, qint64 to) const
{
    // The range is half open: the byte at from is included, the byte at to is not.
    if (to <= from)
        return QByteArray();
    return FSource.mid(from, to - from);
}

// Source lines strictly between two 1-based rows, each followed by CR LF.
QByteArray TCDLParser::LinesBetween(int openRow, int closeRow) const
{
    QByteArray text;
    // Text on the opener's and closer's own rows is left out. Rows 4 and 7 give rows 5 and 6; a
    // block opened and closed on one row, or on neighbouring rows, gives an empty text.
    for (int row = openRow + 1; row < closeRow; ++row) {
        const size_t line = size_t(row - 1);
        if (line >= FLineStarts.size())
            break;
        // The line runs to the start of the next one, or to the end of the source for the last.
        // The loop below then strips its break of whatever kind, so that the result has CR LF
        // throughout.
        qint64 end = line + 1 < FLineStarts.size() ? FLineStarts[line + 1] : FSource.size();
        while (end > FLineStarts[line] && (FSource.at(end - 1) == '\n' || FSource.at(end - 1) == '\r'))
            --end;
        text += SourceBetween(FLineStarts[line], end) + "\r\n";
    }
    return text;
}

bool TCDLParser::Have(int i) const
{
    // A token already dropped from the window counts as absent; it cannot be scanned again.
    if (i < FFirstToken)
        return false;
    TToken token;
    // Tokens are scanned on demand, so a look-ahead costs only as much text as it needs. The call
    // is const for its callers, though it fills the token window.
    while (i - FFirstToken >= int(FTokens.size()) && FScanner.Next(token))
        FTokens.push_back(std::move(token));
    return i - FFirstToken < int(FTokens.size());
}

void TCDLParser::ForgetTokensBefore(int i)
{
    // FFirstToken rises with each token dropped, so indexes stay absolute: token 40 is still asked
    // for as 40 after the first 38 are gone.
    while (FFirstToken < i && !FTokens.empty()) {
        FTokens.pop_front();
        ++FFirstToken;
    }
}

void TCDLParser::ReportProgress(int i)
{
    // Nothing is reported before the first class has started, as the report names the class.
    if (!OnProgress || !FClass)
        return;
    // The share of the text before the token: the number of tokens is not known until the end.
    const double read = FSource.isEmpty() ? 1.0 : double(Tok(i).Position) / double(FSource.size());
    // At byte 512 of 2048 the share is 0.25 and the report says 25. The clamp keeps the figure
    // between 0 and 100.
    const int progress = int(std::nearbyint(qBound(0.0, read, 1.0) * 100.0));
    OnProgress(this, QStringLiteral("Importing CDL definition for '%s' class..."), progress, FClass->Name);
}

// ---- the walk ---------------------------------------------------------------------------------

void TCDLParser::Run()
{
    // Only the scanner and the token window are reset here. The block and keyword stacks are taken
    // as they stand, which ParseMembers relies on.
    FScanner.Start(FSource);
    FTokens.clear();
    FFirstToken = 0;

    for (int i = 0; Have(i); ++i) {
        // The token that errors without a better position are reported at.
        FToken = i;
        // Between classes no statement looks further back than two tokens.
        if (FBlocks.isEmpty())
            ForgetTokensBefore(i - 2);
        ReportProgress(i);
        // FTokens holds only the window, so the absolute index is shifted by FFirstToken.
        TToken &t = FTokens[size_t(i - FFirstToken)];
        // A number right after a keyword is a name (a subscript "1").
        if (t.TokenType == TTokenType::ttInteger && IsKeywordToken(i - 1))
            t.TokenType = TTokenType::ttIdentifier;
        switch (t.TokenType) {
        case TTokenType::ttComment:
            Comment(t.Text);
            break;
        case TTokenType::ttKeyword:
            // In "classtype = persistent;" the word "persistent" follows "=" and becomes the
            // value. Put onto FWords, it would be taken for the statement's key at the ";".
            if (IsSpecial(i - 1, '=') || (IsKeywordToken(i - 1) && !IsModifierKeyword(Tok(i - 1).Text)))
                Identifier(i); // a value, or a member named like a keyword
            else
                FWords.append(t.Text);
            break;
        case TTokenType::ttSpecialChar:
            // Special may consume a whole value or parameter list; it returns the last token it
            // used, and the loop continues after that.
            i = Special(i);
            break;
        case TTokenType::ttString:
            // Two adjacent strings "a" and "b" leave a"b in FValue. A string after any other token
            // replaces the value.
            if (i > 0 && Tok(i - 1).TokenType == TTokenType::ttString)
                FValue += '"' + t.Text; // two adjacent strings stand for one doubled quote
            else
                FValue = t.Text;
            // Remembered so that ToInteger can point at the value and not at the ";" behind it.
            FValueToken = i;
            break;
        case TTokenType::ttIdentifier:
            Identifier(i);
            break;
        case TTokenType::ttInteger:
        case TTokenType::ttFloat:
            FValue = t.Text;
            FValueToken = i;
            break;
        case TTokenType::ttUnknown:
            Unknown(i);
            break;
        case TTokenType::ttEnd:
            // Reached through the end token; the call after the loop serves a token stream that
            // stops without one.
            EndPass();
            return;
        case TTokenType::ttHexNumber:
            break;
        }
    }
    EndPass();
}

void TCDLParser::Identifier(int i)
{
    const TToken &t = Tok(i);
    if (IsKeywordToken(i - 1)) {
        const QByteArray &prev = Tok(i - 1).Text;
        // With no block open, a name after a keyword can only begin a class; this also makes it
        // the target of what follows.
        if (FBlocks.isEmpty()) {
            StartClass(t.Text);
        } else if (IsKeywordToken(i - 2)) {
            // The nearer keyword is the kind and the one before it the modifier: "list attribute
            // Tags" adds the attribute Tags with the modifier "list".
            AddMember(t.Text, prev, Tok(i - 2).Text);
        } else if (prev == "index" && TopBlock() == "storage") {
            // "index" means another record inside a storage than inside a class. Replacing the
            // word on the stack makes the following "{" open a block named "storageindex", so
            // SetValue sends its statements to the storage's record.
            PopWord();
            FWords.append("storageindex");
            AddMember(t.Text, "storageindex");
        } else if (prev == "data" && TopBlock() == "map") {
            PopWord();
            // The same exchange for "data" inside a map, which would otherwise be mistaken for a
            // data node of the storage.
            FWords.append("sqldata");
            AddMember(t.Text, "sqldata");
        } else {
            AddMember(t.Text, prev);
        }
        return;
    }
    // Joins the halves of a value that an unknown character splits. For "Name:SQLUPPER" FValue
    // grows from "Name" to "Name:" in Unknown and to the full text here.
    if (i >= 2 && Tok(i - 1).TokenType == TTokenType::ttUnknown && Tok(i - 2).TokenType == TTokenType::ttIdentifier)
        FValue += t.Text;
    else
        FValue = t.Text;
    FValueToken = i;
}

void TCDLParser::Unknown(int i)
{
    const TToken &t = Tok(i);
    // A list delimiter may be a character the scanner has no class for, so it is taken as the
    // value as it stands.
    if (TopWord() == "sqllistdelimiter") {
        FValue = t.Text;
        FValueToken = i;
    } else if (TopWord() == "attributes" && FWords.size() >= 2 && FWords.at(FWords.size() - 2) == "index") {
        // "Name:SQLUPPER": the colon is no token of the text.
        FValue += t.Text;
    } else {
        // Anywhere else a character the scanner cannot place is an error.
        SyntaxError(i);
    }
}

// The ";" that ends a statement: a value statement, "not K;" or a flag "K;".
void TCDLParser::EndStatement(int i)
{
    // Statements exist only inside a block; a ";" between classes is an error.
    if (FBlocks.isEmpty())
        SyntaxError(i);
    if (FEquals > 0) {
        // The value is set before the word is popped, because TopWord is the statement's key.
        SetValue(TopWord(), FValue, TopBlock());
        --FEquals;
        PopWord();
    } else if (IsKeywordToken(i - 2) && Tok(i - 2).Text == "not") {
        if (FWords.size() < 2)
            SyntaxError(i);
        // "not final;" sets "final" to "0" and takes two words off the stack, the keyword and the
        // "not" below it.
        SetValue(TopWord(), "0", TopBlock());
        PopWord();
        PopWord();
    } else {
        if (FWords.isEmpty())
            SyntaxError(i);
        // In a foreign key block the ";" after "key = C[R]" only ends the statement.
        if (TopBlock() != "key")
            SetValue(TopWord(), "1", TopBlock());
        // The plain flag "final;" arrives here with the value "1" and one word to remove.
        PopWord();
    }
}

// Offset of the first ";" outside double-quoted strings on the line that starts at from, or -1.
qint64 TCDLParser::RawValueEnd(qint64 from) const
{
    bool quoted = false;
    for (qint64 j = from; j < FSource.size(); ++j) {
        const char c = FSource.at(j);
        if (c == '\r' || c == '\n')
            break;
        // A doubled quote switches the state twice and so stays inside the string: in "a"";b"; the
        // first semicolon is passed over and the last one is found.
        if (c == '"')
            quoted = !quoted;
        else if (c == ';' && !quoted)
            return j;
    }
    // No end on this line, either because the value goes on below or because a string is still
    // open.
    return -1;
}

int TCDLParser::Special(int i)
{
    // Returns the index of the last token consumed, which is i itself when nothing beyond it was
    // used. The caller's loop moves on from there, so tokens inside a consumed value are never
    // walked as statements.
    const char c = Tok(i).Text.at(0);
    switch (c) {
    case ';':
        EndStatement(i);
        return i;
    case '=': {
        // Counts assignments still waiting for their end. While it is above zero, a "{" or "["
        // starts a value; at zero, a "{" opens a block.
        ++FEquals;
        // A statement without a value ("cardinality = ;") must not take the previous one's.
        FValue.clear();
        FValueToken = -1;
        const QByteArray word = TopWord();
        // The one-line form "invalidcondition N = { expression = E; }" opens a block.
        if (word == "invalidcondition" && IsSpecial(i + 1, '{')) {
            // Takes the assignment back, so that the "{" coming next sees a count of zero and
            // opens the block.
            --FEquals;
            return i;
        }
        // BlocksHold looks at every open level, so statements of a map or subscript inside a
        // storage are taken verbatim too. The three storage keywords left out go the ordinary way,
        // through string or block values.
        const bool raw =
            (BlocksHold("storage") && word != "retrievalcode" && word != "nextcode" && word != "description")
            || word == "initialexpression" || word == "default"
            || (BlocksHold("index") && (word == "type" || word == "sqlname"));
        if (!raw)
            return i;
        // Verbatim up to the statement's ";". ObjectScript values hold strings and the "'"
        // operator, so the ";" is looked for in the source line outside double-quoted strings;
        // a value that goes on past its line ends at the next ";" token.
        qint64 from = Tok(i).Position + 1;
        // Drops at most one blank after the "="; further ones belong to the value. In "default =
        // 5;" the "=" is at 8, the copy starts at 10, the ";" is at 11, and the value is "5".
        if (from < FSource.size() && (FSource.at(from) == ' ' || FSource.at(from) == '\t'))
            ++from;
        qint64 semicolon = RawValueEnd(Tok(i).Position + 1);
        int end = i;
        if (semicolon >= 0) {
            // Goes by position and not by looking for a ";" token, since the scanner may have made
            // the ";" part of another token. Every token that starts at or before the semicolon is
            // skipped.
            while (Have(end + 1) && Tok(end + 1).TokenType != TTokenType::ttEnd && Tok(end + 1).Position <= semicolon)
                ++end;
        } else {
            end = FindSpecial(i + 1, ';');
            if (end < 0)
                SyntaxError();
            semicolon = Tok(end).Position;
        }
        FValue = SourceBetween(from, semicolon);
        FValueToken = i;
        // The statement is finished here because its ";" lies among the skipped tokens and will
        // not be walked.
        EndStatement(end);
        return end;
    }
    case '(': {
        const QByteArray block = TopBlock();
        const QByteArray word = TopWord();
        int open = i;
        QByteArray key;
        // Parameters go to the open block, except for a formal list: in "method M(...)" the
        // method's own block is not open yet, so the target is named below.
        QByteArray target = block;
        if (block == "data") {
            key = "data";
        } else if (block == "attribute" || block == "relationship") {
            key = "propertyparameters";
        } else if (word == "method") {
            key = "methodparameters";
            target = "method";
        } else if (word == "query") {
            // A query's list may stand in doubled parentheses. Only the inner pair is cut out; the
            // outer ")" is walked later and has no effect.
            if (IsSpecial(i + 1, '('))
                open = i + 1;
            key = "queryparameters";
            target = "query";
        } else if (block == "query") {
            key = "querytypeparameters";
        } else {
            // In other places the parenthesis is part of the value being collected.
            FValue += '(';
            return i;
        }
        const int close = MatchingParenthesis(open);
        if (close < 0)
            SyntaxError();
        // Cut from the source and not rebuilt from tokens, so blanks, quotes and commas survive.
        // In "type = %String(MAXLEN=50);" the parameters are set now, while FValue keeps "%String"
        // for the ";".
        const QByteArray text = SourceBetween(Tok(open).Position + 1, Tok(close).Position);
        if (key == "data") {
            TStorageDataDefinition *data = Need(FRecords->StorageData);
            // In a data block the parenthesised text names a new value node, which becomes the
            // target of the statement that follows.
            FRecords->StorageValue = data->Values.Add();
            FRecords->StorageValue->Name = text;
            if (word == "value") {
                PopWord();
                // Exchanges the keyword so that the ";" sets "values", which SetStorageValue
                // writes to the node just added and not to the data definition.
                FWords.append("values");
            }
        } else {
            SetValue(key, text, target);
        }
        return close;
    }
    case '[': {
        if (FEquals == 0)
            return i;
        const int close = FindSpecial(i + 1, ']');
        if (close < 0)
            SyntaxError();
        if (TopWord() == "key") {
            // "key = C[R]" takes the class from the token before the bracket and the key from the
            // one after it. Either may be missing and is then empty, so "key = [R];" gives "[R]".
            const QByteArray referenced = IsSpecial(i - 1, '=') ? QByteArray() : Tok(i - 1).Text;
            const QByteArray key = close == i + 1 ? QByteArray() : Tok(i + 1).Text;
            SetValue("key", referenced + "[" + key + "]", TopBlock());
            // The word stays on the stack here; the ";" that follows removes it without setting a
            // value.
            --FEquals;
            return close;
        }
        const int end = BlockClose(i, ']');
        if (end < 0)
            SyntaxError();
        // A bracketed text is the run of source lines between the two brackets' rows. The
        // statement ends with the closer: its word is popped and the count lowered here, with no
        // ";" awaited.
        SetValue(TopWord(), LinesBetween(Tok(i).Row, Tok(end).Row), TopBlock());
        PopWord();
        --FEquals;
        return end;
    }
    case '{': {
        if (FEquals == 0) {
            if (FWords.isEmpty())
                SyntaxError(i);
            // The block is named after the latest keyword, so in "method M {" it is "method"; the
            // member's name was never put onto FWords.
            FBlocks.append(TopWord());
            return i;
        }
        const int end = BlockClose(i, '}');
        if (end < 0)
            SyntaxError();
        // After "=" the braces hold a value such as method code, taken as source lines because its
        // tokens are not CDL.
        SetValue(TopWord(), LinesBetween(Tok(i).Row, Tok(end).Row), TopBlock());
        PopWord();
        --FEquals;
        return end;
    }
    case '}':
        if (FBlocks.isEmpty())
            SyntaxError(i);
        // Only the block's name is removed. The keyword that opened it stays on FWords, beneath
        // the words of later statements.
        FBlocks.removeLast();
        return i;
    default:
        return i;
    }
}

// ---- building the model -----------------------------------------------------------------------

void TCDLParser::StartClass(const QByteArray &Name)
{
    auto cls = std::make_unique<TCacheClass>();
    cls->Loaded = true;
    cls->SetName(Name);
    // Taken before the object moves into FClasses; moving the owner does not change the object's
    // address.
    FClass = cls.get();
    // The first class of a name is the one found, as a search of the list in text order finds it.
    if (!FClassByName.contains(cls->Name))
        FClassByName.insert(cls->Name, cls.get());
    FClasses.push_back(std::move(cls));
    // A report resource comment names no class and is given to the class started last.
    FLastClassName = Name;
    // Records of the previous class must not receive this class's statements.
    *FRecords = TRecords();
}

void TCDLParser::AddMember(const QByteArray &Name, const QByteArray &Kind, const QByteArray &Modifier)
{
    // Each branch makes the new record the current one of its kind. Need on the parent rejects a
    // member whose parent is not open, such as a subscript without a map. A kind not listed adds
    // nothing.
    TRecords &r = *FRecords;
    if (Kind == "key") {
        r.ForeignKey = Need(FClass)->AddForeignKey(Name);
    } else if (Kind == "attribute") {
        r.Property = Need(FClass)->AddProperty(Name);
        const QByteArray modifier = Modifier.toLower();
        r.Property->Collection = modifier == "list" ? pcList
            : modifier == "array"                   ? pcArray
            : modifier == "binarystream"            ? pcBinaryStream
            : modifier == "characterstream"         ? pcCharacterStream
                                                    : pcNone;
    } else if (Kind == "relationship") {
        r.Property = Need(FClass)->AddProperty(Name);
        r.Property->Collection = pcNone;
        r.Property->Relationship = true;
    } else if (Kind == "method") {
        r.Method = Need(FClass)->AddMethod(Name);
        // A method read from text carries the keyword only if the text sets it, whatever AddMethod
        // may have filled in.
        r.Method->ProcedureBlock.clear();
    } else if (Kind == "parameter") {
        r.Parameter = Need(FClass)->AddParameter(Name);
    } else if (Kind == "index") {
        r.Index = Need(FClass)->AddIndex(Name);
    } else if (Kind == "query") {
        r.Query = Need(FClass)->AddQuery(Name);
    } else if (Kind == "sqltrigger") {
        r.Trigger = Need(FClass)->AddTrigger(Name);
    } else if (Kind == "storage") {
        TCacheClass *cls = Need(FClass);
        // Keeps the class-level records and sets every storage-level one to null, so that no
        // statement of this storage can reach a record of the previous one.
        r = TRecords{r.Property, r.Method, r.Parameter, r.Query, r.Index, r.ForeignKey, r.Trigger};
        r.Storage = cls->AddStorage(Name);
        r.Storage->ClassName = cls->Name;
        // The SQL definition belongs to the storage, so maps can be added as soon as the storage
        // is open.
        r.SQL = r.Storage->GetSQLDefinition();
    } else if (Kind == "data") {
        r.StorageData = Named(Need(r.Storage)->Data, Name);
        // Holds until a structure statement of the block replaces it.
        r.StorageData->Structure = "listnode";
        // A value statement must name its own node in this data block before it can be set.
        r.StorageValue = nullptr;
    } else if (Kind == "storageindex") {
        r.StorageIndex = Named(Need(r.Storage)->Indices, Name);
    } else if (Kind == "map") {
        r.Map = Named(Need(r.SQL)->Maps, Name);
    } else if (Kind == "sqldata") {
        r.MapData = Named(Need(r.Map)->Data, Name);
    } else if (Kind == "rowidspec") {
        r.RowIdSpec = Named(Need(r.Map)->RowIdSpecs, Name);
    } else if (Kind == "subscript") {
        r.Subscript = Named(Need(r.Map)->Subscripts, Name);
    } else if (Kind == "invalidcondition") {
        r.InvalidCondition = Named(Need(r.Subscript)->InvalidConditions, Name);
    }
}

void TCDLParser::SetValue(const QByteArray &Key, const QByteArray &Value, const QByteArray &Block)
{
    if (Key.isEmpty())
        SyntaxError(FToken); // a statement with no keyword pending
    TRecords &r = *FRecords;
    // The block name selects the record, and the key selects the field within it. Block names not
    // tested here go on to SetStorageValue.
    if (Block == "class" || Block == "include") {
        SetClassValue(Key, Value);
    } else if (Block == "key") {
        TForeignKey &k = *Need(r.ForeignKey);
        if (Key == "key") {
            // "Pkg.Order[Main]" splits into the class "Pkg.Order" and the key "Main". Without a
            // bracket the whole value is the class and the key is emptied.
            const qsizetype open = Value.indexOf('[');
            if (open >= 0) {
                k.ReferencedClass = Value.left(open);
                k.ReferencedKey = Between(Value.mid(open), '[', ']');
            } else {
                k.ReferencedClass = Value;
                k.ReferencedKey.clear();
            }
        } else if (!SetField(k, Key, Value)) {
            Warn("Unknown foreign key attribute %1, skipped.", Key);
        }
    } else if (Block == "index") {
        if (!SetField(*Need(r.Index), Key, Value))
            Warn("Unknown index attribute %1, skipped", Key);
    } else if (Block == "method") {
        SetMethodValue(Key, Value);
    } else if (Block == "parameter") {
        if (!SetField(*Need(r.Parameter), Key, Value))
            Warn("Unknown parameter attribute %1, skipped", Key);
    } else if (Block == "attribute" || Block == "relationship") {
        SetPropertyValue(Key, Value);
    } else if (Block == "query") {
        TCacheQuery &q = *Need(r.Query);
        if (Key == "querytypeparameters")
            q.Parameters = ParseTypeParameters(Value);
        else if (!SetField(q, Key, Value))
            Warn("Unknown query attribute %1, skipped", Key);
    } else if (Block == "sqltrigger") {
        if (!SetField(*Need(r.Trigger), Key, Value))
            Warn("Unknown trigger attribute %1, skipped", Key);
    } else {
        SetStorageValue(Key, Value, Block);
    }
}

void TCDLParser::SetClassValue(const QByteArray &Key, const QByteArray &Value)
{
    TCacheClass &c = *Need(FClass);
    if (Key == "classtype") {
        // The four kinds exclude each other, so all are cleared before one is set. "stream" is
        // accepted but has no flag; only ClassType records it.
        c.Persistent = c.Serial = c.DataType = c.View = false;
        if (Value == "serial")
            c.Serial = true;
        else if (Value == "persistent")
            c.Persistent = true;
        else if (Value == "datatype")
            c.DataType = true;
        else if (Value == "view")
            c.View = true;
        else if (Value != "stream") {
            Warn("Unknown class attribute %1, skipped", Key);
            return;
        }
        c.ClassType = Value; // the keyword the save writes
    } else if (Key == "persistent" || Key == "serial") {
        // The flag form "persistent;" arrives as "1" and means the strategy "Default"; "persistent
        // = S;" names the strategy S.
        c.StorageStrategy = Value == "1" ? QByteArray("Default") : Value;
        c.Persistent = Key == "persistent";
        c.Serial = Key == "serial";
        c.DataType = c.View = false;
        c.ClassType = Key;
    } else if (Key == "datatype") {
        c.DataType = ToInteger(Value) != 0;
        if (c.DataType)
            c.ClassType = "datatype";
        else if (c.ClassType == "datatype")
            c.ClassType.clear();
    } else if (!SetField<TCacheClassHeader>(c, Key, Value)) {
        Warn("Unknown class attribute %1, skipped", Key);
    }
}

// Every field the keyword names (a class's flag and its three-valued keyword share one).
template <class R>
bool TCDLParser::SetField(R &Record, const QByteArray &Key, const QByteArray &Value)
{
    bool found = false;
    // The loop does not stop at the first match, because one keyword may fill several fields.
    for (const TRecordField<R> &f : FieldsOf<R>()) {
        if (!f.Keyword || Key != f.Keyword)
            continue;
        found = true;
        // Hands the flag over both as text and as number, so the same call serves fields of either
        // sort.
        const auto setFlag = [&](int number) { SetFieldText(Record, f, number ? "1" : "0", number); };
        switch (f.Cdl) {
        case TCdlForm::Text:
            SetFieldText(Record, f, NormalizeText(Value, {}, false), 0);
            break;
        case TCdlForm::Code:
            SetFieldText(Record, f, NormalizeText(Value, " ", true), 0);
            break;
        case TCdlForm::Zero:
        case TCdlForm::Not:
        case TCdlForm::Flag:
            // Strict: a value that is no number ends the parse through ToInteger.
            setFlag(ToInteger(Value));
            break;
        case TCdlForm::One:
        case TCdlForm::LooseFlag:
            // Taken leniently: a value that is no number is 0.
            setFlag(Value.trimmed().toInt());
            break;
        case TCdlForm::Present:
            // Naming the keyword is enough; its value is not looked at.
            setFlag(1);
            break;
        default:
            SetFieldText(Record, f, Value, 0);
            break;
        }
    }
    // False means that no field has this keyword; the caller words the warning.
    return found;
}

bool TCDLParser::SetPrivate(bool &Private, const QByteArray &Key, const QByteArray &Value)
{
    if (Key != "private" && Key != "public")
        return false;
    // The two keywords are opposites on one flag: "private" with 1 and "public" with 0 give true,
    // "private" with 0 and "public" with 1 give false.
    Private = (ToInteger(Value) != 0) == (Key == "private");
    return true;
}

void TCDLParser::SetMethodValue(const QByteArray &Key, const QByteArray &Value)
{
    TCacheMethod &m = *Need(FRecords->Method);
    if (SetPrivate(m.Private, Key, Value))
        return;
    if (Key == "code" || Key == "generator" || Key == "call" || Key == "expression" || Key == "objectgenerator") {
        // The keyword that introduces the body is itself the code mode, so it is stored along with
        // the lines.
        m.CodeMode = Key;
        m.Code = SplitCDLLines(NormalizeText(Value, " ", true));
    } else if (Key == "procedureblock") {
        if (Value == "1")
            m.ProcedureBlock = "ProcedureBlock";
    } else if (!SetField(m, Key, Value)) {
        Warn("Unknown method attribute %1, skipped", Key);
    }
}

void TCDLParser::SetPropertyValue(const QByteArray &Key, const QByteArray &Value)
{
    TCacheProperty &p = *Need(FRecords->Property);
    // Tried first, since "private" and "public" share one field and need the reversal.
    if (SetPrivate(p.Private, Key, Value))
        return;
    if (Key == "type")
        // A type without a package is one of the class's own package, as the server reads it.
        p.Type = QualifyClassName(Value, MajorVersion, FClass ? NameWithoutExt(FClass->Name) : QByteArray());
    else if (Key == "propertyparameters")
        p.Parameters = ParseTypeParameters(Value);
    else if (!SetField(p, Key, Value))
        Warn("Unknown property attribute %1, skipped", Key);
}

void TCDLParser::SetStorageValue(const QByteArray &Key, const QByteArray &Value, const QByteArray &Block)
{
    TRecords &r = *FRecords;
    // The record of each block and the kind of record its warning names.
    const auto set = [&](auto *record, const char *kind) {
        using R = std::remove_cvref_t<decltype(record->Fields())>;
        // record may be null here: decltype above evaluates nothing, and Need raises the syntax
        // error before the record is used.
        if (!SetField<R>(*Need(record), Key, Value))
            Warn((QByteArray("Unknown ") + kind + " attribute %1, skipped").constData(), Key);
    };
    if (Block == "storage") {
        if (Key == "type")
            Need(r.Storage)->Type = FullClassName(Value, MajorVersion);
        else
            set(r.Storage, "storage");
    } else if (Block == "storageindex") {
        set(r.StorageIndex, "index");
    } else if (Block == "data") {
        // The key comes from the parenthesis step in Special, which has already opened the value
        // node.
        if (Key == "values")
            Need(r.StorageValue)->Value = Value;
        else
            set(r.StorageData, "storage data definition");
    } else if (Block == "sql") {
        set(r.SQL, "SqlBinding");
    } else if (Block == "map") {
        set(r.Map, "SqlMap");
    } else if (Block == "sqldata") {
        set(r.MapData, "SqlMapData");
    } else if (Block == "rowidspec") {
        set(r.RowIdSpec, "SqlMapRowId");
    } else if (Block == "subscript") {
        // Handled apart from the field table so that the code lines get no leading blank but still
        // follow the colon rule of NormalizeText.
        if (Key == "nextcode")
            Need(r.Subscript)->NextCode = NormalizeText(Value, {}, true);
        else
            set(r.Subscript, "SqlMapSubscript");
    } else if (Block == "invalidcondition") {
        set(r.InvalidCondition, "SqlMapInvalidCondition");
    }
    // Statements of any other block are not kept.
}

// ---- resource comments and the end of the text ------------------------------------------------

void TCDLParser::Comment(const QByteArray &text)
{
    // The end marker is tested before the collecting state; otherwise it would be stored as one
    // more line of the form. Between the markers, each comment adds its text as one line, even one
    // that looks like a report marker.
    if (text.contains("Kestrin Form Resource End:")) {
        // The form belongs to the class named in the begin marker's braces, which must already
        // have appeared in the text. If it is not found, the lines are dropped and collecting
        // still ends.
        if (TCacheClass *cls = FindClass(FFormClass)) {
            cls->HoldsForm = true;
            cls->DesignStream = JoinLines(FFormLines);
        }
        FFormCollecting = false;
    } else if (FFormCollecting) {
        FFormLines << text;
    } else if (text.contains("Kestrin Form Resource Begin:")) {
        FFormCollecting = true;
        FFormClass = Between(text, '{', '}');
        FFormLines.clear();
    } else if (text.contains("Kestrin Report Resource End")) {
        // Unlike a form, a report goes to the class started last, and the name in its braces
        // becomes part of the stream item's name.
        if (TCacheClass *cls = FindClass(FLastClassName)) {
            QByteArray bytes;
            // The buffer writes into bytes, which holds the decoded data once the hex lines have
            // been converted.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadWrite);
            HexLinesToStream(buffer, FReportLines);
            buffer.close();
            cls->AddStreamItem("TLVReport." + FReportName, bytes, 0, 0);
        }
        FReportCollecting = false;
    } else if (FReportCollecting) {
        FReportLines << text;
    } else if (text.contains("Kestrin Report Resource Begin:")) {
        FReportCollecting = true;
        FReportName = Between(text, '{', '}');
        FReportLines.clear();
    }
}

// A class with a design method carries its form in that method; one without keeps what a form
// resource block gave it. Nothing here needs a server.
void TCDLParser::EndPass()
{
    for (const auto &cls : FClasses) {
        // Done after the whole text because the design may be spread over several methods. It
        // replaces a stream that a form resource block set earlier.
        if (cls->Methods.FindName("DesignDefinition")) {
            cls->DesignStream = TStoredDesign::Extract(*cls);
            cls->HoldsForm = true;
        }
    }
}

// ---- static helpers ---------------------------------------------------------------------------

QByteArray TCDLParser::NormalizeText(const QByteArray &Text, const QByteArray &Prefix, bool CodeMode)
{
    QByteArray result;
    for (const QByteArray &raw : SplitCDLLines(Text)) {
        const QByteArray line = TrimBlanks(raw);
        // In code mode a leading colon marks a line that must start in the first column: with the
        // prefix " ", ":Loop" becomes "Loop" and "set x=1" becomes " set x=1". An empty line stays
        // empty and gets no prefix.
        if (CodeMode && (line.isEmpty() || line.startsWith(':')))
            result += line.mid(1);
        else
            result += Prefix + line;
        result += "\r\n";
    }
    return result;
}

QList<QByteArray> TCDLParser::ParseTypeParameters(const QByteArray &Text)
{
    // A separate scanner, because only the comma and the equals sign divide this text. No keywords
    // are set, so a parameter may bear the name of a CDL keyword.
    TScanner scanner;
    scanner.SetAdditionalChars("{}().$%^;_");
    scanner.SetAllowFigures(true);
    scanner.SetAllowIdentifier(true);
    scanner.SetCommentBegin("/*");
    scanner.SetCommentLine("//");
    scanner.SetCommentEnd("*/");
    scanner.SetSpecialChars(",=");
    scanner.SetKeywordsCaseSensitive(true);
    scanner.Scan(Text);

    QList<QByteArray> lines;
    QByteArray name;
    QByteArray value;
    for (int i = 0; i < scanner.TokenCount(); ++i) {
        const TToken &t = *scanner.Tokens(i);
        switch (t.TokenType) {
        case TTokenType::ttIdentifier:
            name = t.Text;
            break;
        case TTokenType::ttString:
            // Same rule as in Run: adjacent strings stand for one string with a doubled quote in
            // it.
            if (i > 0 && scanner.Tokens(i - 1)->TokenType == TTokenType::ttString)
                value += '"' + t.Text;
            else
                value = t.Text;
            break;
        case TTokenType::ttInteger:
        case TTokenType::ttFloat:
            value = t.Text;
            break;
        case TTokenType::ttSpecialChar:
            if (t.Text == ",") {
                // Each comma closes one pair. Clearing both parts keeps a parameter without a
                // value from taking over the previous one's: "A,B=1" gives "A=" and "B=1".
                lines << name + "=" + value;
                name.clear();
                value.clear();
            }
            break;
        case TTokenType::ttEnd:
            // The last pair has no comma after it and is added here. An empty text adds nothing.
            if (!name.isEmpty() || !value.isEmpty())
                lines << name + "=" + value;
            break;
        default:
            break;
        }
    }
    return lines;
}
