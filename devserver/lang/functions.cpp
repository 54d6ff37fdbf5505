// The intrinsic functions ($PIECE, $ORDER, $LISTBUILD ...).

#include "devserver/library/fileroot.h"
#include "devserver/lang/datetime.h"
#include "devserver/lang/interpreter.h"
#include "devserver/lang/intrinsics.h"
#include "devserver/lang/serverlist.h"
#include "devserver/objects/object.h"
#include "devserver/store/collation.h"
#include "devserver/store/store.h"
#include "platform/codepage.h"

#include <QRandomGenerator>
#include <QSet>
#include <QStringDecoder>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <cmath>
#include <stdexcept>

namespace devserver {

QByteArray serverCodePage() { return CodePageName(); }

// The cast keeps bytes above 127 from arriving as negative numbers where char is signed.
bool isCodePageLetter(char c) { return IsCodePageLetter(uchar(c)); }

namespace {

// Returns pieces from..to, counted from 1, with the delimiters between them kept. For "a^b^c" and
// pieces 2 to 3 the scan marks offset 2 as the start, finds no delimiter after "c" and returns
// "b^c".
QByteArray pieceOf(const QByteArray &s, const QByteArray &delim, qint64 from, qint64 to)
{
    // An empty delimiter has to be refused here: it would match at each position without moving
    // start forward.
    if (delim.isEmpty() || to < from || to < 1)
        return {};
    if (from < 1)
        from = 1;
    qint64 index = 1;
    qsizetype start = 0;
    qsizetype resultStart = -1;
    for (;;) {
        if (index == from)
            resultStart = start;
        const qsizetype p = s.indexOf(delim, start);
        // The text ran out. If from was never reached the answer is empty; if only to lies beyond
        // the last piece, the rest of the string is the answer.
        if (p < 0)
            return resultStart < 0 ? QByteArray() : s.mid(resultStart);
        if (index == to)
            return s.mid(resultStart, p - resultStart);
        start = p + delim.size();
        ++index;
    }
}

// A number rounded to `places` decimals (halves away from zero), written with exactly that
// many and a leading zero before the point: $JUSTIFY(x,w,p) and $FNUMBER(x,f,p).
QByteArray fixedPlaces(const Number &num, int places)
{
    // Rounding is done on an integer: the number is scaled up, moved half a unit away from zero
    // and cut. 2.345 with 2 places becomes 234.5, then 235, and is written as 2.35.
    const Number scale = Number::fromInt(10).power(Number::fromInt(places));
    Number scaled = num * scale;
    const Number half = Number::parse(QByteArray(".5"));
    scaled = (scaled.isNegative() ? scaled - half : scaled + half).truncated();
    const bool negative = scaled.isNegative();
    QByteArray digits = (negative ? -scaled : scaled).toText();
    if (places > 0) {
        // At least one digit must remain before the point: .05 with 2 places has the digits "5",
        // which are padded to "005" and written as 0.05. The sign was taken off first so that the
        // zeros go in front of digits only.
        while (digits.size() <= places)
            digits.prepend('0');
        digits.insert(digits.size() - places, '.');
    }
    return negative ? '-' + digits : digits;
}

qint64 pieceCount(const QByteArray &s, const QByteArray &delim)
{
    if (delim.isEmpty())
        return 0;
    // One more than the delimiters, so an empty string counts as one piece.
    return s.count(delim) + 1;
}

// "I"/"O" with the UTF8 table convert between the server's code page and UTF-8.
QByteArray convertTable(const QByteArray &s, bool input, const QByteArray &table)
{
    const QByteArray t = table.toUpper();
    if (t == "UTF8") {
        // Input takes UTF-8 into the code page and output goes the other way. When Qt has no
        // converter for the code page name, both directions fall back to Latin-1.
        if (input) {
            QStringEncoder encoder(serverCodePage().constData());
            const QString text = QString::fromUtf8(s);
            return encoder.isValid() ? QByteArray(encoder.encode(text)) : text.toLatin1();
        }
        QStringDecoder decoder(serverCodePage().constData());
        return (decoder.isValid() ? QString(decoder.decode(s)) : QString::fromLatin1(s)).toUtf8();
    }
    if (t == "HTML" || t == "XML") {
        // The ampersand must stay the first entry. Escaping runs forwards, so the ampersands that
        // the later entities bring in are not escaped again.
        static const std::pair<const char *, const char *> entities[] = {
            {"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\"", "&quot;"}, {"'", "&apos;"}};
        QByteArray out = s;
        if (input) {
            // Unescaping runs backwards to handle the ampersand last: "&amp;lt;" becomes "&lt;"
            // and is not decoded a second time into "<".
            for (int i = int(std::size(entities)) - 1; i >= 0; --i)
                out.replace(entities[i].second, entities[i].first);
        } else {
            for (const auto &[plain, entity] : entities)
                out.replace(plain, entity);
        }
        return out;
    }
    // An unknown table name leaves the string as it is.
    return s;
}

QByteArray convert(const QByteArray &s, const QByteArray &mode, const QByteArray &table)
{
    const QByteArray m = mode.toUpper();
    if (m == "I" || m == "O")
        return convertTable(s, m == "I", table);
    if (m == "U")
        return s.toUpper();
    if (m == "L")
        return s.toLower();
    if (m == "W" || m == "S" || m == "T") {
        QByteArray out = s.toLower();
        bool start = true;
        // The text is already in lower case, so only the letters that begin a word need raising,
        // and 32 is the distance between the ASCII cases. Bytes outside a to z are left alone.
        // With W, "two wORDS" becomes "Two Words".
        for (char &c : out) {
            if (start && c >= 'a' && c <= 'z')
                c = char(c - 32);
            start = (c == ' ' || c == '\t' || (m == "S" && (c == '.' || c == '!' || c == '?')));
            if (m == "S" && !(c == ' ' || c == '.' || c == '!' || c == '?'))
                start = false;
        }
        return out;
    }
    return s;
}

// Maps each byte through its first position in from. A byte found at a position that to does not
// reach is dropped: "a-b" with from "-b" and to "+" gives "a+".
QByteArray translate(const QByteArray &s, const QByteArray &from, const QByteArray &to)
{
    QByteArray out;
    out.reserve(s.size());
    for (char c : s) {
        const qsizetype i = from.indexOf(c);
        if (i < 0)
            out += c;
        else if (i < to.size())
            out += to[i];
    }
    return out;
}

// $ZSTRIP(string, action, remove, keep): action "*" everywhere, "<" leading, ">" trailing,
// "=" collapse runs to one; masks of code letters as in pattern matching.
bool inMask(uchar c, const QByteArray &mask, const QByteArray &extra, const QByteArray &keep)
{
    // The order of the tests is the precedence: keep overrides extra, and extra overrides the mask
    // letters.
    if (keep.contains(char(c)))
        return false;
    if (extra.contains(char(c)))
        return true;
    for (char m : mask) {
        switch (m) {
        case 'W':
        case 'w':
            if (c == ' ' || c == '\t')
                return true;
            break;
        case 'A':
        case 'a':
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
                return true;
            break;
        case 'N':
        case 'n':
            if (c >= '0' && c <= '9')
                return true;
            break;
        case 'P':
        case 'p':
            // Printable ASCII that is neither letter nor digit. The range starts at 32, so a space
            // counts as punctuation here as well as under W.
            if (c >= 32 && c < 127 && !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
                return true;
            break;
        case 'C':
        case 'c':
            if (c < 32 || c == 127)
                return true;
            break;
        case 'E':
        case 'e':
            return true;
        case 'L':
        case 'l':
            if (c >= 'a' && c <= 'z')
                return true;
            break;
        case 'U':
        case 'u':
            if (c >= 'A' && c <= 'Z')
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

QByteArray zstrip(const QByteArray &s, const QByteArray &action, const QByteArray &extra, const QByteArray &keep)
{
    QByteArray mask;
    QByteArray where;
    // The action mixes operators and mask letters in one string and they may come in any order:
    // "<>W" splits into where "<>" and mask "W".
    for (char c : action) {
        if (c == '*' || c == '<' || c == '>' || c == '=')
            where += c;
        else
            mask += c;
    }
    auto strip = [&](uchar c) { return inMask(c, mask, extra, keep); };
    QByteArray out = s;
    // Removing everywhere leaves nothing for the other operators to do, so it returns at once. The
    // others can be combined and are applied in the order leading, trailing, runs.
    if (where.contains('*')) {
        QByteArray r;
        for (char c : out)
            if (!strip(uchar(c)))
                r += c;
        return r;
    }
    if (where.contains('<')) {
        qsizetype i = 0;
        while (i < out.size() && strip(uchar(out[i])))
            ++i;
        out = out.mid(i);
    }
    if (where.contains('>')) {
        qsizetype i = out.size();
        while (i > 0 && strip(uchar(out[i - 1])))
            --i;
        out = out.left(i);
    }
    if (where.contains('=')) {
        QByteArray r;
        for (qsizetype i = 0; i < out.size(); ++i) {
            // Only a byte equal to the one right before it is dropped, so two spaces become one
            // while a space followed by a tab keeps both.
            if (strip(uchar(out[i])) && i > 0 && out[i - 1] == out[i])
                continue;
            r += out[i];
        }
        out = r;
    }
    return out;
}

} // namespace

// One call of an intrinsic function: its arguments, evaluated when a function asks for them,
// the interpreter services the functions use, and the functions themselves.
class FunctionCall
{
public:
    // Holds references to the interpreter and to the node's argument list, so it must not outlive
    // either. evalFunction makes one on the stack for each call.
    FunctionCall(Interpreter &i, const Expr &call) : in(i), args(call.args), n(call.args.size()) {}

    Value ascii();
    Value character();
    Value caseOf();
    Value className();
    Value classMethod();
    Value data();
    Value extract();
    Value find();
    Value fnumber();
    Value getOr();
    Value increment();
    Value isObject();
    Value isValidNum();
    Value justify();
    Value length();
    Value listBuild();
    Value list();
    Value listGet();
    Value listLength();
    Value listData();
    Value listFind();
    Value listSame();
    Value listValid();
    Value listToString();
    Value listFromString();
    Value method();
    Value name();
    Value number();
    Value orderOf();
    Value piece();
    Value propertyOf();
    Value queryOf();
    Value qlength();
    Value qsubscript();
    Value random();
    Value reverse();
    Value select();
    Value translateOf();
    Value textOf();
    Value zabs();
    Value zsqr();
    Value zconvert();
    Value zhex();
    Value zutil();
    Value zstripOf();
    Value zobjref();
    Value zdate();
    Value zdatetime();
    Value zdateh();
    Value zdatetimeh();
    Value ztime();
    Value ztimeh();

private:
    // Shared by zdate and zdatetime; parseDate below is shared the same way by zdateh and
    // zdatetimeh.
    Value formatDate(bool withTime);
    // What a date or time function answers for input it cannot read: its argument for that
    // case when given, else <ILLEGAL VALUE>.
    Value valueForIllegal(size_t i)
    {
        // The replacement argument is evaluated only here, after the input has failed.
        if (!has(i))
            raise("<ILLEGAL VALUE>");
        return arg(i);
    }
    Value parseDate(bool withTime);

    // An omitted optional argument reads as the empty string.
    bool has(size_t i) const { return i < n && args[i]->kind != ExprKind::Omitted; }
    // Evaluates the expression anew at each call, so asking twice for one argument would repeat
    // its side effects. Functions that need a value again keep it in a local.
    Value arg(size_t i) { return has(i) ? in.eval(*args[i]) : Value(); }
    QByteArray text(size_t i) { return arg(i).text; }
    qint64 integer(size_t i) { return arg(i).toInt(); }
    std::vector<serverlist::Item> listItems(const QByteArray &list)
    {
        // Text that is not a well-formed list raises <LIST>, so the list functions that come
        // through here can use the items without further checks.
        auto items = serverlist::items(list);
        if (!items)
            raise("<LIST>");
        return *items;
    }

    [[noreturn]] void raise(const QByteArray &code, const QByteArray &detail = {}) const { in.raise(code, detail); }
    Ref resolve(const Expr &e, bool allowEmptyLast = false) { return in.resolve(e, allowEmptyLast); }
    bool isReference(const Expr &e) const { return in.isReference(e); }
    std::optional<Value> get(const Ref &r) { return in.get(r); }
    void set(const Ref &r, const Value &v) { in.set(r, v); }
    int data(const Ref &r) { return in.data(r); }
    std::optional<QByteArray> order(const Ref &r, int direction) { return in.order(r, direction); }
    std::optional<Ref> query(const Ref &r, int direction) { return in.query(r, direction); }
    void buildArgs(const std::vector<ExprP> &a, MethodArgs &out) { in.buildArgs(a, out); }
    std::shared_ptr<Object> objectOf(const Value &v) const { return in.objectOf(v); }
    Value callClassMethod(const QByteArray &c, const QByteArray &m, MethodArgs &a)
    {
        return in.callClassMethod(c, m, a);
    }
    Value callMethod(const std::shared_ptr<Object> &o, const QByteArray &m, MethodArgs &a)
    {
        return in.callMethod(o, m, a);
    }
    Value property(const std::shared_ptr<Object> &o, const QByteArray &name) { return in.property(o, name); }
    void setNameSpace(const QByteArray &ns) { in.setNameSpace(ns); }
    std::shared_ptr<Object> objectByOref(int oref) const { return in.objectByOref(oref); }
    std::shared_ptr<Routine> loadRoutine(const QByteArray &name) { return in.loadRoutine(name); }
    int findLine(const Routine &r, const QByteArray &label, qint64 offset, qint64 *number) const
    {
        return in.findLine(r, label, offset, number);
    }
    // Takes the last frame, so there must be at least one; the routine in it may be null, which
    // textOf tests for.
    std::shared_ptr<Routine> currentRoutine() const { return in.FFrames.back().routine; }

    Interpreter &in;
    const std::vector<ExprP> &args;
    const size_t n;
};

Value FunctionCall::ascii()
{
    const QByteArray s = text(0);
    const qint64 p = n > 1 ? integer(1) : 1;
    // Positions count from 1. An empty string has no valid position and so gives -1, which no byte
    // can give because the byte is read as unsigned.
    if (p < 1 || p > s.size())
        return Value("-1");
    return Value::integer(uchar(s[p - 1]));
}

Value FunctionCall::character()
{
    QByteArray out;
    for (size_t i = 0; i < n; ++i) {
        const qint64 c = integer(i);
        // Codes outside 0 to 255 add nothing to the result and raise no error.
        if (c >= 0 && c <= 255)
            out += char(c);
    }
    return Value(out);
}

// The arguments are a subject, then key and value pairs, then perhaps a default. Keys are compared
// as text and evaluated one by one until one matches; of the values only the chosen one is
// evaluated.
Value FunctionCall::caseOf()
{
    if (n < 2)
        raise("<SYNTAX>");
    const QByteArray v = text(0);
    size_t i = 1;
    for (; i + 1 < n; i += 2) {
        // An omitted key marks the default, so keys behind it are not tried.
        if (args[i]->kind == ExprKind::Omitted)
            break;
        if (text(i) == v)
            return arg(i + 1);
    }
    // The default comes in two shapes: an omitted key with its value, on which the loop stopped,
    // or a single argument left over after the last pair. With neither of them, no match is an
    // error.
    if (i < n && args[i]->kind == ExprKind::Omitted && i + 1 < n)
        return arg(i + 1);
    if (i < n && i + 1 == n)
        return arg(i);
    raise("<ILLEGAL VALUE>");
}

Value FunctionCall::className()
{
    const Value v = arg(0);
    return Value(v.object ? v.object->className() : QByteArray());
}

Value FunctionCall::classMethod()
{
    if (n < 2)
        raise("<SYNTAX>");
    const QByteArray cls = text(0), method = text(1);
    MethodArgs ma;
    buildArgs(args, ma);
    // The first two entries are the class and method names, which the called method must not see
    // among its arguments. The count test at the top makes sure that they exist.
    ma.args.erase(ma.args.begin(), ma.args.begin() + 2);
    return callClassMethod(cls, method, ma);
}

Value FunctionCall::data()
{
    const Ref r = resolve(*args[0]);
    const int d = data(r);
    // Both 1 and 11 mean that the node itself has a value, which is why the result of get can be
    // used without a test. For other results the target variable is left untouched.
    if (n > 1 && (d == 1 || d == 11)) {
        if (!isReference(*args[1]))
            raise("<SYNTAX>");
        set(resolve(*args[1]), *get(r));
    }
    return Value::integer(d);
}

Value FunctionCall::extract()
{
    const QByteArray s = text(0);
    if (n == 1)
        return Value(s.left(1));
    qint64 from = integer(1);
    const qint64 to = n > 2 ? integer(2) : from;
    // Tested before from is raised to 1, so a range that ends before the string begins is empty.
    // The range -1 to 2 passes and gives the first two characters.
    if (to < from || to < 1)
        return Value("");
    if (from < 1)
        from = 1;
    return Value(s.mid(from - 1, to - from + 1));
}

Value FunctionCall::find()
{
    const QByteArray s = text(0), sub = text(1);
    qint64 start = n > 2 ? integer(2) : 1;
    if (start < 1)
        start = 1;
    // An empty substring is found right at the start position, as long as that is no further than
    // one past the end.
    if (sub.isEmpty())
        return Value::integer(start > s.size() + 1 ? 0 : start);
    const qsizetype p = s.indexOf(sub, start - 1);
    // The answer is the position after the match, counted from 1: "B" in "ABCB" is at offset 1 and
    // gives 3. Because of this 0 is free to mean not found.
    return Value::integer(p < 0 ? 0 : p + sub.size() + 1);
}

Value FunctionCall::fnumber()
{
    Number num = arg(0).toNumber();
    const QByteArray fmt = text(1).toUpper();
    QByteArray out;
    if (n > 2) {
        out = fixedPlaces(num, int(std::clamp<qint64>(integer(2), 0, 100)));
        const bool negative = out.startsWith('-');
        if (negative)
            out.remove(0, 1);
        // From here on only the sign of num is used, and it has to be that of the rounded text, so
        // num is replaced by -1 or 1. The minus was taken off so that grouping sees digits only.
        num = negative ? Number::fromInt(-1) : Number::fromInt(1);
    } else {
        // The sign is left out and added at the end in the form that the format asks for.
        out = (num.isNegative() ? -num : num).toText();
        if (out.startsWith('.'))
            out.prepend('0');
    }
    if (fmt.contains(',')) {
        const qsizetype dot = out.indexOf('.');
        qsizetype intEnd = dot < 0 ? out.size() : dot;
        // Commas go in from the right, so the positions still to come do not shift: 1234567
        // becomes 1234,567 and then 1,234,567. The condition i > 0 prevents a comma before the
        // first digit.
        for (qsizetype i = intEnd - 3; i > 0; i -= 3)
            out.insert(i, ',');
    }
    // For negative numbers P (parentheses) wins over T (trailing minus), and a leading minus is
    // used without either. The plus sign of the format applies to zero as well as to positive
    // numbers.
    if (num.isNegative())
        out = (fmt.contains('P') ? "(" + out + ")" : (fmt.contains('T') ? out + '-' : '-' + out));
    else if (fmt.contains('+'))
        out = '+' + out;
    return Value(out);
}

Value FunctionCall::getOr()
{
    if (!isReference(*args[0])) {
        if (args[0]->kind == ExprKind::Member) {
            return arg(0);
        }
        raise("<SYNTAX>");
    }
    const Ref r = resolve(*args[0]);
    auto v = get(r);
    if (v)
        return *v;
    // The default is evaluated only when the variable has no value.
    return n > 1 ? arg(1) : Value("");
}

Value FunctionCall::increment()
{
    const Ref r = resolve(*args[0]);
    // Computed before the count below, so that the callback has only the addition left to do and
    // runs no program code. A variable without a value is counted up from an empty Value.
    const Number inc = n > 1 ? arg(1).toNumber() : Number::fromInt(1);
    if (r.global) {
        // Drawn from the database, not from the request's held writes: no two jobs get one number.
        return Value(in.count(r, [&](const std::optional<Value> &v) { return Value::number(v.value_or(Value()).toNumber() + inc); }));
    }
    // A local variable belongs to this interpreter, so a plain read, add and write is enough.
    const Number v = get(r).value_or(Value()).toNumber() + inc;
    const Value out = Value::number(v);
    set(r, out);
    return out;
}

Value FunctionCall::isObject()
{
    const Value v = arg(0);
    return Value::boolean(bool(v.object));
}

Value FunctionCall::isValidNum()
{
    const QByteArray s = text(0);
    int consumed = 0;
    Number::parse(s.constData(), int(s.size()), &consumed);
    // The parser stops at the first character that it cannot use, so the string is a number only
    // if all of it was consumed. The empty string is ruled out separately, since there 0 consumed
    // would equal its size.
    return Value::boolean(!s.isEmpty() && consumed == s.size());
}

Value FunctionCall::justify()
{
    QByteArray s;
    // The third argument makes this a number with fixed decimals; otherwise the text is taken as
    // it is.
    if (n == 3) {
        s = fixedPlaces(arg(0).toNumber(), int(std::clamp<qint64>(integer(2), 0, 100)));
    } else {
        s = text(0);
    }
    const qint64 width = integer(1);
    // The limit is tested before the padding is allocated. A width smaller than the text does not
    // cut it.
    if (width > 3641144)
        raise("<MAXSTRING>");
    if (width > s.size())
        s = QByteArray(width - s.size(), ' ') + s;
    return Value(s);
}

Value FunctionCall::length()
{
    const QByteArray s = text(0);
    if (n == 1)
        return Value::integer(s.size());
    return Value::integer(pieceCount(s, text(1)));
}

Value FunctionCall::listBuild()
{
    QByteArray out;
    for (size_t i = 0; i < n; ++i) {
        // An omitted argument becomes an element without a value, which is not the same as an
        // empty string: listData and listSame tell the two apart.
        if (args[i]->kind == ExprKind::Omitted)
            out += serverlist::undefinedElement();
        else
            out += serverlist::element(text(i));
        // Tested after each element, so an oversized list stops early and the remaining arguments
        // are not evaluated.
        if (out.size() > 3641144)
            raise("<MAXSTRING>");
    }
    return Value(out);
}

// With up to two arguments it returns the value of one element; with three it returns a list made
// of the elements in the range. In both forms -1 stands for the last element.
Value FunctionCall::list()
{
    const QByteArray list = text(0);
    const auto items = listItems(list);
    const qint64 count = qint64(items.size());
    qint64 from = n > 1 ? integer(1) : 1;
    if (from == -1)
        from = count;
    if (n < 3) {
        // For an empty list -1 has become 0 and ends here too, as <NULL VALUE>. Only positions
        // below -1 give <RANGE>.
        if (from < 1 || from > count) {
            if (from < -1)
                raise("<RANGE>");
            raise("<NULL VALUE>");
        }
        const auto &it = items[size_t(from - 1)];
        if (!it.defined)
            raise("<NULL VALUE>");
        return Value(it.value);
    }
    qint64 to = integer(2);
    if (to == -1)
        to = count;
    // After the two clamps and the test for an empty range, both positions are sure to lie inside
    // items: for a list of 3, the range 5 to 9 becomes 5 to 3 and returns empty.
    if (from < 1)
        from = 1;
    if (to > count)
        to = count;
    if (to < from)
        return Value("");
    const auto &a = items[size_t(from - 1)];
    const auto &b = items[size_t(to - 1)];
    // The encoded bytes are copied straight out of the source list, from the start of the first
    // element to the end of the last, so elements without a value survive as they are.
    return Value(list.mid(a.offset, b.offset + b.size - a.offset));
}

Value FunctionCall::listGet()
{
    const auto items = listItems(text(0));
    qint64 pos = n > 1 ? integer(1) : 1;
    if (pos == -1)
        pos = qint64(items.size());
    // A position outside the list and an element without a value are treated alike: both give the
    // default and neither raises an error. The default is evaluated only in that case.
    if (pos >= 1 && pos <= qint64(items.size()) && items[size_t(pos - 1)].defined)
        return Value(items[size_t(pos - 1)].value);
    return n > 2 ? arg(2) : Value("");
}

Value FunctionCall::listLength() { return Value::integer(qint64(listItems(text(0)).size())); }

Value FunctionCall::listData()
{
    const auto items = listItems(text(0));
    qint64 pos = n > 1 ? integer(1) : 1;
    if (pos == -1)
        pos = qint64(items.size());
    // False for an element without a value as well as for a position outside the list.
    return Value::boolean(pos >= 1 && pos <= qint64(items.size()) && items[size_t(pos - 1)].defined);
}

Value FunctionCall::listFind()
{
    const auto items = listItems(text(0));
    const QByteArray v = text(1);
    const qint64 after = n > 2 ? integer(2) : 0;
    // The third argument is the position after which to look. Counted from 1, it is also the
    // zero-based index of the next element: 2 starts at the third one. Elements without a value
    // match nothing, not even an empty string.
    for (qint64 i = std::max<qint64>(after, 0); i < qint64(items.size()); ++i)
        if (items[size_t(i)].defined && items[size_t(i)].value == v)
            return Value::integer(i + 1);
    return Value("0");
}

// Compares the decoded elements and not the bytes of the lists. An element without a value equals
// only another such element.
Value FunctionCall::listSame()
{
    const auto a = listItems(text(0)), b = listItems(text(1));
    if (a.size() != b.size())
        return Value("0");
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].defined != b[i].defined)
            return Value("0");
        if (a[i].value != b[i].value)
            return Value("0");
    }
    return Value("1");
}

// Calls serverlist::items directly, because listItems would raise <LIST> where this function has
// to answer 0.
Value FunctionCall::listValid() { return Value::boolean(serverlist::items(text(0)).has_value()); }

Value FunctionCall::listToString()
{
    const auto items = listItems(text(0));
    const QByteArray delim = n > 1 ? text(1) : QByteArray(",");
    QByteArray out;
    for (size_t i = 0; i < items.size(); ++i) {
        // Delimiters go between elements only, so a list of one element has none.
        if (i)
            out += delim;
        out += items[i].value;
    }
    return Value(out);
}

Value FunctionCall::listFromString()
{
    const QByteArray s = text(0);
    const QByteArray delim = n > 1 ? text(1) : QByteArray(",");
    // Splitting an empty string would give one empty part and so a list of one element; the result
    // here is an empty list.
    if (s.isEmpty())
        return Value("");
    QByteArray out;
    for (const QByteArray &p : s.split(delim.isEmpty() ? ',' : delim[0]))
        out += serverlist::element(p);
    return Value(out);
}

Value FunctionCall::method()
{
    if (n < 2)
        raise("<SYNTAX>");
    const std::shared_ptr<Object> obj = objectOf(arg(0));
    const QByteArray method = text(1);
    MethodArgs ma;
    buildArgs(args, ma);
    // As in classMethod, the first two entries address the call and are not passed on.
    ma.args.erase(ma.args.begin(), ma.args.begin() + 2);
    return callMethod(obj, method, ma);
}

Value FunctionCall::name()
{
    // The flag lets the last subscript be empty, which resolve would otherwise be asked to treat
    // as not allowed.
    Ref r = resolve(*args[0], true);
    if (n > 1) {
        const qint64 depth = integer(1);
        // Depth 0 leaves the bare name. A depth that is negative or not below the number of
        // subscripts changes nothing.
        if (depth >= 0 && depth < r.subs.size())
            r.subs = r.subs.mid(0, depth);
    }
    return Value(r.text());
}

// Returns the number in its normal form, or an empty string when the text is no number, lies
// outside the limits or is not whole although the format has I. No error is raised for these.
Value FunctionCall::number()
{
    QByteArray s = text(0);
    const QByteArray fmt = text(1).toUpper();
    // Grouping commas are removed before parsing, where they would end the number early.
    if (fmt.contains(','))
        s.replace(",", "");
    int consumed = 0;
    const Number num = Number::parse(s.constData(), int(s.size()), &consumed);
    if (s.isEmpty() || consumed != s.size())
        return Value("");
    // The minimum can be skipped by leaving its argument out, even when a maximum follows.
    if (n > 2 && args[2]->kind != ExprKind::Omitted && num < arg(2).toNumber())
        return Value("");
    if (n > 3 && num > arg(3).toNumber())
        return Value("");
    if (fmt.contains('I') && !num.isInteger())
        return Value("");
    return Value::number(num);
}

Value FunctionCall::orderOf()
{
    // The last subscript is the place to search from, and it may be empty to begin at the end that
    // the direction starts from.
    const Ref r = resolve(*args[0], true);
    const int dir = n > 1 ? int(integer(1)) : 1;
    if (dir != 1 && dir != -1)
        raise("<FUNCTION>");
    auto next = order(r, dir);
    if (!next)
        return Value("");
    if (n > 2) {
        Ref child = r;
        // order returns only a subscript, so the found node is the same reference with its last
        // subscript replaced.
        child.subs.last() = *next;
        // A node that has only descendants holds no value; then the target variable keeps what it
        // had.
        if (auto v = get(child))
            set(resolve(*args[2]), *v);
    }
    return Value(*next);
}

Value FunctionCall::piece()
{
    const QByteArray s = text(0), d = text(1);
    const qint64 from = n > 2 ? integer(2) : 1;
    // Without an end the range is a single piece, and without a start it is the first one.
    const qint64 to = n > 3 ? integer(3) : from;
    return Value(pieceOf(s, d, from, to));
}

Value FunctionCall::propertyOf() { return property(objectOf(arg(0)), text(1)); }

Value FunctionCall::queryOf()
{
    Ref r = resolve(*args[0], true);
    // Empty subscripts at the end are cut off, so the search starts from the node above them.
    while (!r.subs.isEmpty() && r.subs.last().isEmpty())
        r.subs.removeLast();
    const int dir = n > 1 ? int(integer(1)) : 1;
    auto next = query(r, dir);
    if (!next)
        return Value("");
    // The value is read without a test: query is relied on to return nodes that hold data.
    if (n > 2)
        set(resolve(*args[2]), *get(*next));
    // Unlike orderOf, the answer is the complete reference as text, ready to be used through
    // indirection.
    return Value(next->text());
}

Value FunctionCall::random()
{
    const qint64 max = integer(0);
    if (max < 1)
        raise("<FUNCTION>");
    // bounded excludes its limit, so the result runs from 0 to max - 1 and a limit of 1 gives 0.
    return Value::integer(qint64(QRandomGenerator::global()->bounded(quint64(max))));
}

Value FunctionCall::reverse()
{
    QByteArray s = text(0);
    std::reverse(s.begin(), s.end());
    return Value(s);
}

// Stops at the first true condition; later conditions and the values of the other pairs are not
// evaluated.
Value FunctionCall::select()
{
    // The parser gives "condition:value" pairs as alternating arguments.
    for (size_t i = 0; i + 1 < n; i += 2)
        if (arg(i).isTrue())
            return arg(i + 1);
    raise("<SELECT>");
}

// Without a third argument nothing has a replacement, so the listed characters are deleted.
Value FunctionCall::translateOf() { return Value(translate(text(0), text(1), n > 2 ? text(2) : QByteArray())); }

Value FunctionCall::textOf()
{
    // label+offset^routine as a string
    QByteArray ref = text(0);
    // Without a caret the routine being executed is meant.
    QByteArray routine = currentRoutine() ? currentRoutine()->name : QByteArray();
    const qsizetype caret = ref.indexOf('^');
    if (caret >= 0) {
        routine = ref.mid(caret + 1);
        ref = ref.left(caret);
    }
    if (routine.isEmpty())
        return Value("");
    qint64 offset = 0;
    const qsizetype plus = ref.indexOf('+');
    if (plus >= 0) {
        offset = ref.mid(plus + 1).toLongLong();
        ref = ref.left(plus);
    }
    std::shared_ptr<Routine> r;
    try {
        r = loadRoutine(routine);
    } catch (const ObjectScriptError &) {
        // A routine that cannot be loaded has no text, so the language error is turned into an
        // empty answer.
        return Value("");
    }
    qint64 number = 0;
    // Without a label the offset counts lines from the top, with +1 as the first line, while
    // findLine counts from 0 there; hence the subtraction. With a label, offset 0 is the label's
    // own line.
    if (findLine(*r, ref, ref.isEmpty() ? offset - 1 : offset, &number) < 0)
        return Value("");
    // Routines whose names begin with a percent sign are read from %SYS whatever the current
    // namespace is.
    const QByteArray ns = routine.startsWith('%') ? QByteArray("%SYS") : in.nameSpace();
    // The source is stored one line to a node under ROUTINE, and number, filled in by findLine, is
    // the last subscript.
    return Value(in.environment()
                     .store->get(ns, "ROUTINE", collation::encode({routine, "0", QByteArray::number(number)}))
                     .value_or(QByteArray()));
}

Value FunctionCall::zabs()
{
    const Number v = arg(0).toNumber();
    return Value::number(v.isNegative() ? -v : v);
}

Value FunctionCall::zsqr()
{
    const Number v = arg(0).toNumber();
    // Tested first, since std::sqrt would return NaN for a negative number. The root is taken in
    // long double, which limits its precision.
    if (v.isNegative())
        raise("<ILLEGAL VALUE>");
    return Value::number(Number::fromLongDouble(std::sqrt(v.toLongDouble())));
}

Value FunctionCall::zconvert() { return Value(convert(text(0), text(1), args.size() > 2 ? text(2) : QByteArray())); }

Value FunctionCall::zhex()
{
    const Value v = arg(0);
    // A string argument is hex text even when its digits read as a number: a literal, a
    // concatenation or what a string function gives ($ZH($E(str,n,n+1)) of "10" is 16).
    static const QSet<QByteArray> stringFunctions = {"EXTRACT", "PIECE",    "TRANSLATE", "CHAR",
                                                     "REVERSE", "ZCONVERT", "ZSTRIP"};
    // The decision rests on the kind of expression and not only on its value. A variable holding
    // 10 is a number and gives "A", while the literal "10" is hex text and gives 16.
    const Expr &e = *args[0];
    const bool isString = e.kind == ExprKind::String || (e.kind == ExprKind::Binary && e.text == "_") ||
                          (e.kind == ExprKind::Function && stringFunctions.contains(e.text));
    bool isNum = Number::isCanonical(v.text) && v.text.size() && !isString;
    if (isNum) {
        const qint64 i = v.toInt();
        // Negative numbers are shown as 64-bit two's complement: -1 gives sixteen F digits.
        if (i < 0)
            return Value(QByteArray::number(quint64(i), 16).toUpper());
        return Value(QByteArray::number(i, 16).toUpper());
    }
    bool ok = false;
    // Text with a character that is no hex digit, and empty text, fail the conversion and raise
    // the error below.
    const qint64 i = v.text.toLongLong(&ok, 16);
    if (!ok)
        raise("<ILLEGAL VALUE>");
    return Value::integer(i);
}

Value FunctionCall::zutil()
{
    if (n < 1)
        raise("<SYNTAX>");
    const qint64 code = integer(0);
    if (code == 5) {
        if (n > 1) {
            // The switch comes first, so the name returned is that of the namespace now in effect.
            setNameSpace(text(1));
            return Value(in.nameSpace());
        }
        return Value(in.nameSpace());
    }
    // $ZU(140,5,file): deletes a file inside the file root; 0 when deleted, -2 otherwise.
    if (code == 140 && n > 2 && integer(1) == 5) {
        // The conditions are tested from left to right: an empty path is not dereferenced, and a
        // directory is left alone because it is not a file. A file that cannot be removed also
        // gives -2.
        const auto path = files::resolve(in.environment().fileRoot, text(2));
        return Value(path && QFileInfo(path->local).isFile() && QFile::remove(path->local) ? "0" : "-2");
    }
    raise("<FUNCTION>");
}

Value FunctionCall::zstripOf()
{
    return Value(zstrip(text(0), text(1), n > 2 ? text(2) : QByteArray(), n > 3 ? text(3) : QByteArray()));
}

Value FunctionCall::zobjref()
{
    auto o = objectByOref(int(integer(0)));
    if (!o)
        raise("<INVALID OREF>");
    return Value::fromObject(o);
}

// Formats "days,seconds". For "1,48600" with date format 3 and time format 1 the comma splits it
// into day 1 and 48600 seconds, and the result is "1841-01-01 13:30:00".
Value FunctionCall::formatDate(bool withTime)
{
    const QByteArray h = text(0);
    const qsizetype comma = h.indexOf(',');
    const Value days = Value(comma < 0 ? h : h.left(comma));
    const int dfmt = has(1) ? int(integer(1)) : 1;
    auto date = datetime::formatDate(days.toInt(), dfmt);
    // A zero-based index: the replacement for illegal input is the eleventh argument of $ZDATETIME
    // but the ninth of $ZDATE.
    const size_t errArg = withTime ? 10 : 8;
    if (!date)
        return valueForIllegal(errArg);
    if (!withTime)
        return Value(*date);
    const int tfmt = has(2) ? int(integer(2)) : 1;
    const int precision = has(3) ? int(integer(3)) : 0;
    // A value without a comma is a date alone and is shown at midnight.
    const double secs = comma < 0 ? 0 : double(Number::parse(h.mid(comma + 1)).toLongDouble());
    auto time = datetime::formatTime(secs, tfmt, precision);
    if (!time)
        return valueForIllegal(errArg);
    return Value(*date + ' ' + *time);
}

// The reverse of formatDate: "1841-01-01 1:30 PM" gives "1,48600" with the time and 1 without it.
Value FunctionCall::parseDate(bool withTime)
{
    const QByteArray s = text(0).trimmed();
    const int dfmt = has(1) ? int(integer(1)) : 1;
    QByteArray datePart = s, timePart;
    if (withTime) {
        // The first space ends the date. This works because the layouts that datetime::parseDate
        // reads contain no spaces, and it leaves the space before AM or PM in the time part.
        const qsizetype sp = s.indexOf(' ');
        if (sp >= 0) {
            datePart = s.left(sp);
            timePart = s.mid(sp + 1);
        }
    }
    auto days = datetime::parseDate(datePart, dfmt);
    // The default format also accepts year-month-day text; another format is taken at its word.
    if (!days && dfmt == 1)
        days = datetime::parseDate(datePart, 3);
    // Counted from zero again, but the tenth argument with a time, where formatDate uses the
    // eleventh.
    const size_t errArg = withTime ? 9 : 8;
    if (!days)
        return valueForIllegal(errArg);
    if (!withTime)
        return Value::integer(*days);
    double secs = 0;
    // A date without a time means midnight, so the result still has both parts and ends in ",0".
    if (!timePart.isEmpty()) {
        auto t = datetime::parseTime(timePart);
        if (!t)
            return valueForIllegal(errArg);
        secs = *t;
    }
    return Value(QByteArray::number(*days) + ',' + Number::fromLongDouble(secs).toText());
}

Value FunctionCall::ztime()
{
    auto t = datetime::formatTime(double(arg(0).toNumber().toLongDouble()), has(1) ? int(integer(1)) : 1,
                                  has(2) ? int(integer(2)) : 0);
    // The replacement for illegal input is the fourth argument here and the third in ztimeh.
    if (!t)
        return valueForIllegal(3);
    return Value(*t);
}

Value FunctionCall::ztimeh()
{
    auto t = datetime::parseTime(text(0));
    if (!t)
        return valueForIllegal(2);
    return Value::number(Number::fromLongDouble(*t));
}

// The argument is evaluated to text, and that text is then read as a reference: "a(1,2)" gives 2.
// The variable it names need not exist.
Value FunctionCall::qlength() { return Value::integer(in.parseReference(text(0)).subs.size()); }

Value FunctionCall::qsubscript()
{
    const Ref r = in.parseReference(text(0));
    const qint64 i = integer(1);
    // Position 0 is the name, with its caret for a global, and -1 is the namespace if the
    // reference states one. Subscripts count from 1, and other positions give an empty string.
    if (i == 0)
        return Value(r.global ? '^' + r.name : r.name);
    if (i == -1)
        return Value(r.extended ? r.ns : QByteArray());
    return Value(i >= 1 && i <= r.subs.size() ? r.subs[i - 1] : QByteArray());
}

Value FunctionCall::zdate() { return formatDate(false); }
Value FunctionCall::zdatetime() { return formatDate(true); }
Value FunctionCall::zdateh() { return parseDate(false); }
Value FunctionCall::zdatetimeh() { return parseDate(true); }

const std::vector<FunctionDef> &functionTable()
{
    // A row holds the name, the short form or nullptr, the least and greatest number of arguments
    // with -1 for no limit, how the arguments are to be parsed, and the method to run. Methods
    // such as data and getOr use args[0] without testing n, so they depend on the least number
    // given here. The table is built once and is constant, so pointers to its rows stay valid.
    static const std::vector<FunctionDef> table = {
        {"ASCII", "A", 1, 2, ArgumentForm::Plain, &FunctionCall::ascii},
        {"CHAR", "C", 0, -1, ArgumentForm::Plain, &FunctionCall::character},
        {"CASE", nullptr, 0, -1, ArgumentForm::SubjectAndPairs, &FunctionCall::caseOf},
        {"CLASSNAME", nullptr, 1, 1, ArgumentForm::Plain, &FunctionCall::className},
        {"CLASSMETHOD", nullptr, 2, -1, ArgumentForm::ByReference, &FunctionCall::classMethod},
        {"DATA", "D", 1, 2, ArgumentForm::Plain, &FunctionCall::data},
        {"EXTRACT", "E", 1, 3, ArgumentForm::Plain, &FunctionCall::extract},
        {"FIND", "F", 2, 3, ArgumentForm::Plain, &FunctionCall::find},
        {"FNUMBER", "FN", 2, 3, ArgumentForm::Plain, &FunctionCall::fnumber},
        {"GET", "G", 1, 2, ArgumentForm::Plain, &FunctionCall::getOr},
        {"INCREMENT", "I", 1, 2, ArgumentForm::Plain, &FunctionCall::increment},
        {"ISOBJECT", nullptr, 1, 1, ArgumentForm::Plain, &FunctionCall::isObject},
        {"ISVALIDNUM", nullptr, 1, 1, ArgumentForm::Plain, &FunctionCall::isValidNum},
        {"JUSTIFY", "J", 2, 3, ArgumentForm::Plain, &FunctionCall::justify},
        {"LENGTH", "L", 1, 2, ArgumentForm::Plain, &FunctionCall::length},
        {"LISTBUILD", "LB", 0, -1, ArgumentForm::Plain, &FunctionCall::listBuild},
        {"LIST", "LI", 1, 3, ArgumentForm::Plain, &FunctionCall::list},
        {"LISTGET", "LG", 1, 3, ArgumentForm::Plain, &FunctionCall::listGet},
        {"LISTLENGTH", "LL", 1, 1, ArgumentForm::Plain, &FunctionCall::listLength},
        {"LISTDATA", "LD", 1, 2, ArgumentForm::Plain, &FunctionCall::listData},
        {"LISTFIND", "LF", 2, 3, ArgumentForm::Plain, &FunctionCall::listFind},
        {"LISTSAME", "LS", 2, 2, ArgumentForm::Plain, &FunctionCall::listSame},
        {"LISTVALID", "LV", 1, 1, ArgumentForm::Plain, &FunctionCall::listValid},
        {"LISTTOSTRING", "LTS", 1, 2, ArgumentForm::Plain, &FunctionCall::listToString},
        {"LISTFROMSTRING", "LFS", 1, 2, ArgumentForm::Plain, &FunctionCall::listFromString},
        {"METHOD", nullptr, 2, -1, ArgumentForm::ByReference, &FunctionCall::method},
        {"NAME", "NA", 1, 2, ArgumentForm::Plain, &FunctionCall::name},
        {"NUMBER", "NUM", 1, 4, ArgumentForm::Plain, &FunctionCall::number},
        {"ORDER", "O", 1, 3, ArgumentForm::Plain, &FunctionCall::orderOf},
        {"PIECE", "P", 2, 4, ArgumentForm::Plain, &FunctionCall::piece},
        {"PROPERTY", nullptr, 2, 2, ArgumentForm::Plain, &FunctionCall::propertyOf},
        {"QUERY", "Q", 1, 3, ArgumentForm::Plain, &FunctionCall::queryOf},
        {"QLENGTH", "QL", 1, 1, ArgumentForm::Plain, &FunctionCall::qlength},
        {"QSUBSCRIPT", "QS", 2, 2, ArgumentForm::Plain, &FunctionCall::qsubscript},
        {"RANDOM", "R", 1, 1, ArgumentForm::Plain, &FunctionCall::random},
        {"REVERSE", "RE", 1, 1, ArgumentForm::Plain, &FunctionCall::reverse},
        {"SELECT", "S", 0, -1, ArgumentForm::Pairs, &FunctionCall::select},
        {"TRANSLATE", "TR", 2, 3, ArgumentForm::Plain, &FunctionCall::translateOf},
        {"TEXT", "T", 1, 1, ArgumentForm::EntryReference, &FunctionCall::textOf},
        {"ZABS", nullptr, 1, 1, ArgumentForm::Plain, &FunctionCall::zabs},
        {"ZSQR", nullptr, 1, 1, ArgumentForm::Plain, &FunctionCall::zsqr},
        {"ZCONVERT", "ZCVT", 2, 3, ArgumentForm::Plain, &FunctionCall::zconvert},
        {"ZHEX", "ZH", 1, 1, ArgumentForm::Plain, &FunctionCall::zhex},
        {"ZUTIL", "ZU", 1, -1, ArgumentForm::Plain, &FunctionCall::zutil},
        {"ZSTRIP", nullptr, 2, 4, ArgumentForm::Plain, &FunctionCall::zstripOf},
        {"ZOBJREF", nullptr, 1, 1, ArgumentForm::Plain, &FunctionCall::zobjref},
        {"ZDATE", "ZD", 1, 11, ArgumentForm::Plain, &FunctionCall::zdate},
        {"ZDATETIME", "ZDT", 1, 11, ArgumentForm::Plain, &FunctionCall::zdatetime},
        {"ZDATEH", "ZDH", 1, 10, ArgumentForm::Plain, &FunctionCall::zdateh},
        {"ZDATETIMEH", "ZDTH", 1, 10, ArgumentForm::Plain, &FunctionCall::zdatetimeh},
        {"ZTIME", "ZT", 1, 4, ArgumentForm::Plain, &FunctionCall::ztime},
        {"ZTIMEH", "ZTH", 1, 3, ArgumentForm::Plain, &FunctionCall::ztimeh},
    };
    return table;
}

Value Interpreter::evalFunction(const Expr &e)
{
    // A node without a table row names no known function, which becomes an error only when it is
    // evaluated.
    if (!e.function)
        raise("<FUNCTION>");
    FunctionCall call(*this, e);
    steps::step();
    try {
        // Runs the method named in the table row on this call's own object, so nested calls do not
        // share arguments.
        return (call.*(e.function->run))();
    } catch (const NumberError &ne) {
        // The functions let number errors pass, and they are turned into language errors here, in
        // one place for the whole table.
        raise(ne.kind == NumberError::Divide          ? "<DIVIDE>"
                  : ne.kind == NumberError::MaxNumber ? "<MAXNUMBER>"
                                                      : "<ILLEGAL VALUE>");
    } catch (const std::length_error &) {
        // Thrown by standard containers asked for more than they can hold; the program sees it as
        // a string that is too long.
        raise("<MAXSTRING>");
    }
}

} // namespace devserver
