#include "devserver/library/formdesignerconverter.h"

#include "devserver/lang/interpreter.h"
#include "devserver/library/library.h"
#include "devserver/objects/object.h"

#include "classmodel/cacheclass.h"
#include "connection/mconnect.h"
#include "formdesign/generator/dfmanalyzer.h"
#include "listcodec/tolvanerror.h"

#include <QRegularExpression>

namespace devserver::library {

QList<QByteArray> convertFormDesign(const QByteArray &className, int version, const QList<QByteArray> &lines)
{
    TCacheClass cls;
    cls.SetName(className);
    cls.CacheVersion = version;
    cls.Loaded = true;
    cls.MethodLoader = nullptr;
    TDFMAnalyzer(lines.join("\r\n") + "\r\n", true, false).Generate(cls);
    const TCacheMethod *init = cls.GetMethod("Initialization");
    QList<QByteArray> body = init ? QList<QByteArray>(init->Code.begin(), init->Code.end()) : QList<QByteArray>();
    // A long body was split over Initialization1, 2, ...: each part ends by calling the next.
    for (int part = 1;; ++part) {
        const QByteArray next = "Initialization" + QByteArray::number(part);
        const TCacheMethod *more = cls.GetMethod(next);
        if (!more || body.size() < 2 || body.last() != " q" || body[body.size() - 2] != " d .." + next + "(initvalue)")
            break;
        body.resize(body.size() - 2);
        body.append(QList<QByteArray>(more->Code.begin(), more->Code.end()));
    }
    if (!body.isEmpty() && body.last() == " q")
        body.removeLast();
    return body;
}

namespace {

QByteArray designLiteral(const QByteArray &text)
{
    QByteArray out = "\"";
    for (char c : text) {
        if (c == '"')
            out += "\"\"";
        else if (uchar(c) < 32)
            out += "\"_$c(" + QByteArray::number(uchar(c)) + ")_\"";
        else
            out += c;
    }
    return out + '"';
}

// The global reference the caller names, checked: a global name and number or string
// subscripts, nothing a server would run as code.
bool isScratchReference(const QByteArray &ref)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\^[A-Za-z%][A-Za-z0-9.]*(\\((-?[0-9]+|\"[^\"]*\")(,(-?[0-9]+|\"[^\"]*\"))*\\))?$"));
    return pattern.match(QString::fromLatin1(ref)).hasMatch();
}

QByteArray scratchNode(const QByteArray &ref, const QByteArray &subscripts)
{
    return ref.endsWith(')') ? ref.chopped(1) + ',' + subscripts + ')' : ref + '(' + subscripts + ')';
}

} // namespace

Value getWebFormDesignerFromDFM(CallContext &ctx, MethodArgs &a)
{
    Interpreter &in = ctx.interpreter;
    const QByteArray ref = a.text(0);
    if (!isScratchReference(ref))
        in.raise("<ILLEGAL VALUE>", ref);
    // The lines are read node by node from the reference parsed once: thousands of lines must not
    // each be parsed as code twice.
    const Ref base = in.parseReference(ref);
    QList<QByteArray> lines;
    for (int i = 0;; ++i) {
        Ref src = base;
        src.subs << "src" << QByteArray::number(i);
        if (in.data(src) == 0)
            break;
        const std::optional<Value> line = in.get(src);
        if (!line)
            in.raise("<UNDEFINED>", src.text());
        lines << line->text;
    }
    const QByteArray classNode = scratchNode(ref, "\"class\"");
    const QByteArray className = in.evaluate("$g(" + classNode + ")").text;
    const int version = TMConnect::VersionFromText(in.evaluate("$$GetVersion^%apiOBJ()").text);
    in.execute("k " + scratchNode(ref, "\"dst\""));
    QList<QByteArray> body;
    try {
        body = convertFormDesign(className, version, lines);
    } catch (const ETolvanUserError &e) {
        in.raise("<ILLEGAL VALUE>", e.message().toUtf8());
    }
    // The lines go out packed, many to a node, so that the studio reads a large form in a few
    // requests.
    QList<QByteArray> packed;
    for (const QByteArray &line : body) {
        if (!packed.isEmpty() && packed.last().size() + 2 + line.size() <= DstNodeBytes)
            packed.last() += "\r\n" + line;
        else
            packed << line;
    }
    for (qsizetype i = 0; i < packed.size(); ++i)
        in.execute("s " + scratchNode(ref, "\"dst\"," + QByteArray::number(i + 1)) + "=" + designLiteral(packed[i]));
    return Value();
}

} // namespace devserver::library
