/*
 * Turns a class model into CDL text by appending lines to a list the caller owns. SaveToCDL writes
 * the class header and then passes each member to its own Write method, which opens a block,
 * writes its statements and closes it. Most statements come from field tables: WriteFields walks a
 * record's table by rank and lets the field's form pick the wording. Ranges of ranks leave gaps
 * where hand-written statements go in. Every helper appends to the same list, so the order of
 * calls is the order of the text. The server version of the class decides which class and method
 * keywords are written.
 */
#include "classmodel/cdlwriter.h"

#include "classmodel/cacheclass.h"
#include "classmodel/recordfields.h"
#include "connection/classnames.h"
#include "connection/objectscriptstring.h"
#include "platform/forms/binaryform.h"

namespace {

QByteArray Tabs(int count) { return QByteArray(qMax(count, 0), '\t'); }

// Keywords that only servers of version 4.2 and later know.
bool From42(const TServerVersion &version) { return version.AtLeast(4, 2); }

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// Characters that may begin or continue an identifier of the text.
bool IsIdentifierChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || QByteArray(".,$%^+-*\\_").contains(c);
}

QByteArray Quoted(const QByteArray &value) { return '"' + DoubleQuotes(value) + '"'; }

// The statements of one block, all at one indentation.
class TStatements
{
public:
    TStatements(TCDLLines &lines, int indent) : FLines(lines), FIndent(Tabs(indent)), FLevel(indent) {}

    void Line(const QByteArray &text) { FLines << FIndent + text; }
    // K = V; with V as a string when it would not read back bare.
    void Value(const QByteArray &key, const QByteArray &value)
    {
        // An empty value counts as bare, so it gives "key = ;". Callers that want no statement at
        // all for an empty value use ValueIf.
        Line(key + " = " + (TCDLWriter::IsBareValue(value) ? value : Quoted(value)) + ";");
    }
    void ValueIf(const QByteArray &key, const QByteArray &value)
    {
        if (!value.isEmpty())
            Value(key, value);
    }
    // K = V; read back verbatim up to the ";", so written as it is.
    void Raw(const QByteArray &key, const QByteArray &value) { Line(key + " = " + value + ";"); }
    void RawIf(const QByteArray &key, const QByteArray &value)
    {
        if (!value.isEmpty())
            Raw(key, value);
    }
    // Unlike FlagIf, this and Not write a statement in both states: a clear flag k becomes "k =
    // 0;" here and "not k;" there.
    void Zero(const QByteArray &key, bool flag) { Line(TCDLWriter::ZeroFlagText(key, flag) + ";"); }
    void Not(const QByteArray &key, bool flag) { Line(TCDLWriter::NotFlagText(key, flag) + ";"); }
    void FlagIf(const QByteArray &key, bool flag)
    {
        if (flag)
            Line(key + ";");
    }
    void TextIf(const QByteArray &key, const QByteArray &value)
    {
        // No ";" is added here because FormatCDLValue ends the statement itself: with ";" after a
        // quoted string, or with the closing brace of a block.
        if (!value.isEmpty())
            FLines << FIndent + key + " = " + TCDLWriter::FormatCDLValue(value, FLevel, false, false);
    }
    void Code(const QByteArray &key, const QByteArray &value)
    {
        // Forced into block form, so even a single line of code stands between braces, and empty
        // code gives an empty pair of braces.
        FLines << FIndent + key + " = " + TCDLWriter::FormatCDLValue(value, FLevel, true, true);
    }
    void CodeIf(const QByteArray &key, const QByteArray &value)
    {
        if (!value.isEmpty())
            Code(key, value);
    }
    // type = T(P); or type = T;
    void Type(const QByteArray &type, const QList<QByteArray> &parameters)
    {
        QList<QByteArray> pairs;
        for (const QByteArray &line : parameters) {
            // Only the first "=" separates name from value, so PATTERN=a=b becomes PATTERN="a=b".
            // A line without "=" is taken as a name and gets an empty string: MAXLEN becomes
            // MAXLEN="".
            const qsizetype eq = line.indexOf('=');
            const QByteArray name = eq < 0 ? line : line.left(eq);
            const QByteArray value = eq < 0 ? QByteArray() : line.mid(eq + 1);
            pairs << name + "=" + Quoted(value);
        }
        if (pairs.isEmpty())
            Line("type = " + type + ";");
        else
            Line("type = " + type + "(" + pairs.join(',') + ");");
    }

private:
    // Shared with the writers of nested blocks, which hold their own TStatements on the same list.
    // A nested block must be closed before the outer one writes again, or the statement lands
    // inside the nested block.
    TCDLLines &FLines;
    QByteArray FIndent;
    // The same depth as FIndent but as a number, since FormatCDLValue works out the tabs of the
    // braces and of the lines between them.
    int FLevel;
};

// The statements of a member record's table whose rank lies in [from, to), in the order of the text.
template <class R>
void WriteFields(TStatements &s, const R &record, int from = 1, int to = 1000)
{
    for (const TRecordField<R> *f : Ordered<R, &TRecordField<R>::CdlRank>()) {
        // The range is half open: from 1 to 2 writes rank 1 only, and a following call from 2 goes
        // on without a repeat. With the default bounds a field of rank 0 is never written.
        if (f->CdlRank < from || f->CdlRank >= to)
            continue;
        // Every form works on the field's text. For the flag forms "0" means clear and any other
        // text means set.
        const QByteArray value = FieldText(record, *f);
        switch (f->Cdl) {
        // Quotes even a value that could stand bare, where Tight and Value quote only when
        // IsBareValue says no.
        case TCdlForm::Quoted:
            if (!value.isEmpty())
                s.Line(f->Keyword + QByteArray(" = ") + Quoted(value) + ";");
            break;
        case TCdlForm::Tight:
            if (!value.isEmpty())
                s.Line(f->Keyword + QByteArray("= ") + (TCDLWriter::IsBareValue(value) ? value : Quoted(value)) + ";");
            break;
        case TCdlForm::Type:
            // The template is compiled for every record kind, and only some have Parameters. The
            // compile-time test drops this call for the others, which would not build with it.
            if constexpr (requires { record.Parameters; })
                s.Type(value, record.Parameters);
            break;
        // Both states are spelled out, so a public member gets "public;" and not silence.
        case TCdlForm::Visibility:
            s.Line(value != "0" ? "private;" : "public;");
            break;
        case TCdlForm::One:
            if (value != "0")
                s.Line(f->Keyword + QByteArray(" = 1;"));
            break;
        case TCdlForm::Value:
            s.ValueIf(f->Keyword, value);
            break;
        case TCdlForm::Raw:
            s.RawIf(f->Keyword, value);
            break;
        case TCdlForm::Text:
            s.TextIf(f->Keyword, value);
            break;
        case TCdlForm::Code:
            s.CodeIf(f->Keyword, value);
            break;
        case TCdlForm::Zero:
            s.Zero(f->Keyword, value != "0");
            break;
        case TCdlForm::Not:
            s.Not(f->Keyword, value != "0");
            break;
        case TCdlForm::Flag:
        case TCdlForm::LooseFlag:
        case TCdlForm::Present:
            s.FlagIf(f->Keyword, value != "0");
            break;
        case TCdlForm::None:
            break;
        }
    }
}

// Header line and "{"; nested and member blocks get an empty line before them.
void OpenBlock(TCDLLines &lines, int indent, const QByteArray &header)
{
    // These are three separate entries of the list, the first of them empty. The class header and
    // the include block are written by hand in SaveToCDL because they take no empty line.
    lines << QByteArray() << Tabs(indent) + header << Tabs(indent) + "{";
}

void CloseBlock(TCDLLines &lines, int indent) { lines << Tabs(indent) + "}"; }

QByteArray JoinCode(const QList<QByteArray> &code)
{
    // FormatCDLValue splits this text again, so a code entry that itself holds a line break comes
    // out as two lines, each with its own indentation and ":".
    QByteArray text;
    for (const QByteArray &line : code)
        text += line + "\r\n";
    return text;
}

// The record whose table describes an item: a storage item's fields, or a member itself.
template <class Item>
const auto &RecordOf(const Item &item)
{
    // Chosen at compile time by whether the item has a Fields method, which lets WriteBlock serve
    // storage items and plain member records alike.
    if constexpr (requires { item.Fields(); })
        return item.Fields();
    else
        return item;
}

// A block of a name and the statements of its record's table.
template <class Item>
void WriteBlock(TCDLLines &lines, int indent, const char *kind, const Item &item)
{
    // The parentheses matter: kind is a plain character pointer, and kind + ' ' without them would
    // move the pointer by 32 instead of joining text.
    OpenBlock(lines, indent, kind + (' ' + item.Name));
    TStatements s(lines, indent + 1);
    WriteFields(s, RecordOf(item));
    CloseBlock(lines, indent);
}

void WriteSQLMap(const TSQLMapDefinition &map, int indent, TCDLLines &lines)
{
    OpenBlock(lines, indent, "map " + map.Name);
    TStatements s(lines, indent + 1);
    // The map's own statements come first, then its data, row id specs and subscripts, each kind
    // in the order of the model.
    WriteFields(s, map.Fields());
    for (const TSQLMapDataDefinition &data : map.Data)
        WriteBlock(lines, indent + 1, "data", data);
    for (const TSQLMapRowIdSpecDefinition &spec : map.RowIdSpecs)
        WriteBlock(lines, indent + 1, "rowidspec", spec);
    for (const TSQLMapSubscriptDefinition &sub : map.Subscripts) {
        OpenBlock(lines, indent + 1, "subscript " + sub.Name);
        TStatements u(lines, indent + 2);
        WriteFields(u, sub.Fields());
        // Block form, which every reader of the text takes; a one-line "= { ... }" form would
        // not give the condition its expression when read back.
        for (const TSQLMapInvalidCondition &condition : sub.InvalidConditions) {
            if (!condition.Expression.isEmpty())
                WriteBlock(lines, indent + 2, "invalidcondition", condition);
        }
        CloseBlock(lines, indent + 1);
    }
    CloseBlock(lines, indent);
}

} // namespace

// Splits at CR LF, a lone CR or a lone LF. A break at the very end opens no further line, while
// empty lines in between are kept: "a\r\n\r\nb\r\n" gives "a", "" and "b", and empty text gives no
// lines at all.
QList<QByteArray> SplitCDLLines(const QByteArray &Text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = Text.at(i);
        if (c != '\r' && c != '\n')
            continue;
        lines << Text.mid(start, i - start);
        // Skips the LF of a CR LF pair, which would otherwise count as a second break and add an
        // empty line.
        if (c == '\r' && i + 1 < n && Text.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << Text.mid(start);
    return lines;
}

// Gives the part of a statement after "key = ". One line becomes a quoted string unless Force is
// set; anything else becomes a block in braces. The block form holds its own line breaks, so one
// entry of the caller's list may cover many lines of text, and since it also ends with a break,
// LinesToText leaves an empty line after it.
QByteArray TCDLWriter::FormatCDLValue(const QByteArray &Value, int Indent, bool Colon, bool Force)
{
    const QList<QByteArray> lines = SplitCDLLines(Value);
    // Tests the number of lines, not of breaks: "a\r\n" is one line and is written as "a", without
    // its final break. Empty text has no lines and falls through to an empty block.
    if (lines.size() == 1 && !Force)
        return Quoted(lines.first()) + ";";
    QByteArray result = "\r\n" + Tabs(Indent) + "{\r\n";
    // The ":" marks a line of code. TCDLParser::NormalizeText drops it in code mode, whereas a
    // non-empty line without it would get the prefix there.
    const QByteArray inner = Tabs(Indent + 1) + (Colon ? ":" : "");
    for (const QByteArray &line : lines)
        result += inner + line + "\r\n";
    result += Tabs(Indent) + "}\r\n";
    return result;
}

QByteArray TCDLWriter::NotFlagText(const QByteArray &Keyword, bool Flag) { return Flag ? Keyword : "not " + Keyword; }

QByteArray TCDLWriter::ZeroFlagText(const QByteArray &Keyword, bool Flag) { return Flag ? Keyword : Keyword + " = 0"; }

bool TCDLWriter::IsBareValue(const QByteArray &Value)
{
    if (Value.isEmpty())
        return true;
    // The first character settles which rule applies. "%String" and "-5" start with identifier
    // characters and may go on with digits too; "5a" starts with a digit, must be a number, and so
    // gets quoted.
    if (IsIdentifierChar(Value.at(0))) {
        for (char c : Value) {
            if (!IsIdentifierChar(c) && !IsDecimalDigit(c))
                return false;
        }
        return true;
    }
    // Digits, optionally a "." or "," and more digits.
    qsizetype i = 0;
    while (i < Value.size() && IsDecimalDigit(Value.at(i)))
        ++i;
    if (i == 0)
        return false;
    if (i == Value.size())
        return true;
    if (Value.at(i) != '.' && Value.at(i) != ',')
        return false;
    // Remembers where the digits after the separator start, so the last test can demand at least
    // one: "1.5" is bare, "1." and "1.5.2" are not.
    const qsizetype fraction = ++i;
    while (i < Value.size() && IsDecimalDigit(Value.at(i)))
        ++i;
    return i > fraction && i == Value.size();
}

QByteArray TCDLWriter::LinesToText(const TCDLLines &Lines)
{
    QByteArray text;
    for (const QByteArray &line : Lines)
        text += line + "\r\n";
    return text;
}

void TCDLWriter::WriteForeignKeyCDL(const TForeignKey &Key, int Indent, TCDLLines &Lines)
{
    OpenBlock(Lines, Indent, "foreign key " + Key.Name);
    TStatements s(Lines, Indent + 1);
    WriteFields(s, Key, 1, 2);
    // One filled part is enough. The other is then written as nothing between or before the
    // brackets, as in "key = My.Order[];".
    if (!Key.ReferencedClass.isEmpty() || !Key.ReferencedKey.isEmpty()) {
        auto part = [](const QByteArray &v) { return IsBareValue(v) ? v : Quoted(v); };
        s.Line("key = " + part(Key.ReferencedClass) + "[" + part(Key.ReferencedKey) + "];");
    }
    // A description of white space only is left out, but one with text is written untrimmed.
    if (!Key.Description.trimmed().isEmpty())
        s.TextIf("description", Key.Description);
    WriteFields(s, Key, 2);
    CloseBlock(Lines, Indent);
}

void TCDLWriter::WriteIndexCDL(const TCacheIndex &Index, int Indent, TCDLLines &Lines)
{
    WriteBlock(Lines, Indent, "index", Index);
}

void TCDLWriter::WriteTriggerCDL(const TCacheTrigger &Trigger, int Indent, TCDLLines &Lines)
{
    WriteBlock(Lines, Indent, "sqltrigger", Trigger);
}

void TCDLWriter::WriteParameterCDL(const TCacheParameter &Parameter, int Indent, TCDLLines &Lines)
{
    WriteBlock(Lines, Indent, "parameter", Parameter);
}

void TCDLWriter::WritePropertyCDL(const TCacheProperty &Property, int Indent, TCDLLines &Lines)
{
    QByteArray header;
    // Being a relationship wins over a collection kind, so a property with both gets the plain
    // relationship header.
    if (Property.Relationship)
        header = "relationship " + Property.Name;
    else if (Property.Collection == pcNone || CollectionName(Property.Collection).isEmpty())
        header = "attribute " + Property.Name;
    else
        header = CollectionName(Property.Collection) + " attribute " + Property.Name;
    OpenBlock(Lines, Indent, header);
    TStatements s(Lines, Indent + 1);
    s.Type(Property.Type, Property.Parameters);
    if (Property.Relationship) {
        // Both statements are written even when their value is empty, unlike most others of a
        // property.
        s.Value("cardinality", Property.Cardinality);
        s.Value("inverse", Property.Inverse);
    }
    // The list delimiter only goes with a delimited list.
    WriteFields(s, Property, 1, 12);
    // Rank 12 stands alone between the two other ranges so that it can be left out without
    // disturbing the order. The comparison is exact, including case.
    if (Property.SqlListType == "delimited")
        WriteFields(s, Property, 12, 13);
    WriteFields(s, Property, 13);
    CloseBlock(Lines, Indent);
}

void TCDLWriter::WriteMethodCDL(TCacheClass &Class, const TCacheMethod &Method, int Indent, TCDLLines &Lines)
{
    const bool v42 = From42(FVersions.GetVersion(Class));
    OpenBlock(Lines, Indent, "method " + Method.Name + "(" + Method.FormalSpec + ")");
    TStatements s(Lines, Indent + 1);
    // Ranks 1 to 6 go to every server; those from 7 on are held back from servers before 4.2.
    WriteFields(s, Method, 1, 7);
    if (v42) {
        WriteFields(s, Method, 7);
        if (Method.ProcedureBlock == "ProcedureBlock")
            s.Line("procedureblock = 1;");
    }
    // Without a code mode the statement would have no key to read back by.
    s.Code(Method.CodeMode.isEmpty() ? QByteArray("code") : Method.CodeMode, JoinCode(Method.Code));
    CloseBlock(Lines, Indent);
}

void TCDLWriter::WriteQueryCDL(const TCacheQuery &Query, int Indent, TCDLLines &Lines)
{
    OpenBlock(Lines, Indent, "query " + Query.Name + "(" + Query.FormalSpec + ")");
    TStatements s(Lines, Indent + 1);
    WriteFields(s, Query);
    CloseBlock(Lines, Indent);
}

void TCDLWriter::WriteStorageCDL(TCacheClass &Class, const TStorageDefinition &Storage, int Indent, TCDLLines &Lines)
{
    const int major = FVersions.GetCacheVersion(Class);
    const QByteArray type = FullClassName(Storage.Type, major);
    const bool sqlType = type == FullClassName("%CacheSQLStorage", major);
    const bool plainType =
        type == FullClassName("%CacheStorage", major) || type == FullClassName("%CacheSerialState", major);
    // A storage of any other type leaves no trace in the text, not even an empty block. Type names
    // are compared in the full form for the server's major version.
    if (!sqlType && !plainType)
        return;
    const TSQLDefinition *sql = Storage.SQLMaps.IsEmpty() ? nullptr : Storage.SQLMaps.GetItem(0);
    // Only the first SQL definition is used, and only if it has maps. An SQL storage without maps
    // takes the other branch and is written with its data and indices, like a plain one.
    const bool sqlForm = sqlType && sql && !sql->Maps.IsEmpty();

    OpenBlock(Lines, Indent, "storage " + Storage.Name);
    TStatements s(Lines, Indent + 1);
    WriteFields(s, Storage.Fields());
    if (sqlForm) {
        OpenBlock(Lines, Indent + 1, "sql");
        TStatements q(Lines, Indent + 2);
        WriteFields(q, sql->Fields());
        for (const TSQLMapDefinition &map : sql->Maps)
            WriteSQLMap(map, Indent + 2, Lines);
        CloseBlock(Lines, Indent + 1);
    } else {
        for (const TStorageDataDefinition &data : Storage.Data) {
            OpenBlock(Lines, Indent + 1, "data " + data.Name);
            TStatements d(Lines, Indent + 2);
            // An empty structure is written as "listnode", so the statement is there for every
            // data block.
            d.Raw("structure", data.Structure.isEmpty() ? QByteArray("listnode") : data.Structure);
            // The attribute takes precedence, and the value is used only when there is none. The
            // statement is written even if both are empty.
            d.Raw("value", data.Attribute.isEmpty() ? data.Value : data.Attribute);
            WriteFields(d, data.Fields());
            for (const TStorageDataValueDefinition &value : data.Values) {
                // A value without content is skipped, so its name does not reach the text either.
                if (!value.Value.isEmpty())
                    d.Line("value (" + value.Name + ") = " + value.Value + ";");
            }
            CloseBlock(Lines, Indent + 1);
        }
        for (const TStorageIndexDefinition &index : Storage.Indices)
            WriteBlock(Lines, Indent + 1, "index", index);
    }
    CloseBlock(Lines, Indent);
}

void TCDLWriter::SaveToCDL(TCacheClass &Class, TCDLLines &Lines)
{
    const bool v42 = From42(FVersions.GetVersion(Class));
    Lines << "class " + Class.Name << "{";
    // WriteFields picks its table by the static type of the record, so the class is passed as its
    // header part.
    const TCacheClassHeader &h = Class;
    TStatements s(Lines, 1);
    WriteFields(s, h, 1, 2);
    // The include block appears only if one of its two fields, ranks 2 and 3, has something to
    // write.
    if (!Class.IncludeCode.isEmpty() || !Class.IncludeGenerator.isEmpty()) {
        s.Line("include");
        s.Line("{");
        TStatements i(Lines, 2);
        WriteFields(i, h, 2, 4);
        s.Line("}");
    }
    WriteFields(s, h, 4, 13);
    if (v42) {
        // The four tests are independent: a class with several of these flags gets one classtype
        // line for each, in this order.
        if (Class.DataType)
            s.Line("classtype = datatype;");
        if (Class.View)
            s.Line("classtype = view;");
        if (Class.Serial)
            s.Line("classtype = serial;");
        if (Class.Persistent)
            s.Line("classtype = persistent;");
    }
    // Written for every server version, so a persistent class on 4.2 or later has both this
    // statement and the classtype line. The serial case below works the same way.
    if (Class.Persistent) {
        if (Class.StorageStrategy.isEmpty())
            s.Line("persistent;");
        else
            s.Value("persistent", Class.StorageStrategy);
    }
    if (Class.Serial) {
        if (Class.StorageStrategy.isEmpty())
            s.Line("serial;");
        else
            s.Value("serial", Class.StorageStrategy);
    }
    WriteFields(s, h, 13, 14);
    // Keywords of servers of 4.2 and later.
    if (v42) {
        // Ranks 14 to 17 come before the view query and those from 18 on after it, which keeps the
        // query at its place in the text.
        WriteFields(s, h, 14, 18);
        if (!Class.ViewQuery.trimmed().isEmpty())
            s.Code("viewquery", Class.ViewQuery);
        WriteFields(s, h, 18);
    }

    for (const TForeignKey &key : Class.ForeignKeys)
        WriteForeignKeyCDL(key, 1, Lines);
    for (const TCacheIndex &index : Class.Indices)
        WriteIndexCDL(index, 1, Lines);
    for (const TCacheTrigger &trigger : Class.Triggers)
        WriteTriggerCDL(trigger, 1, Lines);
    for (const TCacheParameter &parameter : Class.Parameters)
        WriteParameterCDL(parameter, 1, Lines);
    for (const TCacheProperty &property : Class.Properties)
        WritePropertyCDL(property, 1, Lines);
    for (const TCacheMethod &method : Class.Methods)
        WriteMethodCDL(Class, method, 1, Lines);
    for (const TCacheQuery &query : Class.Queries)
        WriteQueryCDL(query, 1, Lines);
    for (const TStorageDefinition &storage : Class.Storages)
        WriteStorageCDL(Class, storage, 1, Lines);
    Lines << "}";

    // A designed form whose design is not already carried by a design method travels as a
    // comment block after the class.
    if (Class.IsForm() && !Class.GetMethod("DesignDefinition") && !Class.DesignStream.isEmpty()) {
        Lines << "/******** Kestrin Form Resource Begin: {" + Class.Name + "} **********\\";
        // The design text is split so that each of its lines becomes an entry of the list and gets
        // the same CR LF ending as the rest.
        Lines << SplitCDLLines(TBinaryForm::DesignToText(Class.DesignStream));
        Lines << "/******** Kestrin Form Resource End: {" + Class.Name + "} **********/";
    }
}
