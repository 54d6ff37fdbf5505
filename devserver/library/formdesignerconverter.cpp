#include "devserver/library/formdesignerconverter.h"

#include "devserver/lang/interpreter.h"
#include "devserver/library/library.h"
#include "devserver/objects/object.h"

#include <QRegularExpression>

#include <algorithm>

namespace devserver::library {

namespace {

bool isDesignName(const QByteArray &s)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z][A-Za-z0-9]*$"));
    return name.match(QString::fromLatin1(s)).hasMatch();
}

bool isDesignIdentifier(const QByteArray &s)
{
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return ident.match(QString::fromLatin1(s)).hasMatch();
}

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

// A quoted form string ('It''s'#13#10'x'); false for anything else.
bool readDesignString(const QByteArray &text, QByteArray &out)
{
    qsizetype i = 0;
    bool any = false;
    while (i < text.size()) {
        if (text[i] == '\'') {
            ++i;
            for (;; ++i) {
                if (i >= text.size())
                    return false;
                if (text[i] == '\'') {
                    if (i + 1 < text.size() && text[i + 1] == '\'') {
                        out += '\'';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += text[i];
            }
        } else if (text[i] == '#') {
            qsizetype j = ++i;
            while (j < text.size() && std::isdigit(uchar(text[j])))
                ++j;
            bool ok = false;
            const int code = text.mid(i, j - i).toInt(&ok);
            if (!ok || code > 255)
                return false;
            out += char(code);
            i = j;
        } else {
            return false;
        }
        any = true;
    }
    return any;
}

// A value written as ObjectScript, or empty when the value is not one of the kinds converted.
QByteArray designValueCode(const QByteArray &raw)
{
    bool isInt = false;
    raw.toLongLong(&isInt);
    if (isInt && QByteArray::number(raw.toLongLong()) == raw)
        return raw;
    if (raw.startsWith('\'') || raw.startsWith('#')) {
        QByteArray text;
        return readDesignString(raw, text) ? designLiteral(text) : QByteArray();
    }
    if (raw.startsWith('[') && raw.endsWith(']')) {
        QList<QByteArray> members;
        for (const QByteArray &m : raw.mid(1, raw.size() - 2).split(',')) {
            const QByteArray member = m.trimmed();
            if (member.isEmpty())
                continue;
            if (!isDesignIdentifier(member))
                return {};
            members << '"' + member + '"';
        }
        return "$lb(" + members.join(',') + ')';
    }
    return isDesignIdentifier(raw) ? '"' + raw + '"' : QByteArray();
}

struct DesignBlock
{
    QByteArray creation;
    QByteArray target; // what SetMultiProperty is called on
    QList<QByteArray> names, values;
    QList<QByteArray> extra; // dotted properties, after the object's own
};

QByteArray multiProperty(const QByteArray &target, const QList<QByteArray> &names, const QList<QByteArray> &values)
{
    QList<QByteArray> kinds(names.size(), "0");
    return " d " + target + ".SetMultiProperty($lb(" + names.join(',') + "),$lb(" + values.join(',') + "),$lb(" +
           kinds.join(',') + "))";
}

// A property of the block: a dotted name ("Columns.Strings") is set on the object its path names.
void assignProperty(DesignBlock &b, const QByteArray &name, const QByteArray &code)
{
    const qsizetype dot = name.lastIndexOf('.');
    if (dot < 0) {
        b.names << '"' + name + '"';
        b.values << code;
        return;
    }
    b.extra << multiProperty(b.target + '.' + name.left(dot), {'"' + name.mid(dot + 1) + '"'}, {code});
}

bool isDesignPath(const QByteArray &name)
{
    const QList<QByteArray> parts = name.split('.');
    return std::all_of(parts.begin(), parts.end(), [](const QByteArray &p) { return isDesignName(p); });
}

} // namespace

QList<QByteArray> convertFormDesign(const QList<QByteArray> &rawLines)
{
    QList<QByteArray> lines;
    for (const QByteArray &l : rawLines)
        lines << l.trimmed();
    // Static controls: their blocks hold "Static = True".
    QList<QByteArray> statics;
    QByteArray last;
    for (const QByteArray &l : lines) {
        if (l.startsWith("object ") && l.contains(": "))
            last = l.mid(7, l.indexOf(": ") - 7);
        else if (l == "Static = True")
            statics << last;
    }
    const auto ref = [&statics](const QByteArray &name) {
        return statics.contains(name) ? "StaticControl(\"" + name + "\")" : name;
    };

    QList<DesignBlock> blocks;       // in text order
    QList<qsizetype> open;     // indices of the blocks not closed yet
    QList<QByteArray> openRef; // their references
    int pages = 0;
    QByteArray collection; // the collection whose items are being read
    qsizetype item = -1;   // the block of the item being read
    // A value written over several lines, "(" up to ")": its name, its items so far, and
    // whether all of them converted.
    QByteArray listName;
    QList<QByteArray> listItems;
    bool listGood = true;
    for (const QByteArray &l : lines) {
        if (!listName.isEmpty()) {
            const bool closing = l.endsWith(')');
            const QByteArray value = closing ? l.chopped(1).trimmed() : l;
            if (!value.isEmpty()) {
                const QByteArray code = designValueCode(value);
                listGood = listGood && !code.isEmpty();
                listItems << code;
            }
            if (closing) {
                if (listGood && !open.isEmpty())
                    assignProperty(blocks[open.last()], listName, "$lb(" + listItems.join(',') + ')');
                listName.clear();
            }
            continue;
        }
        if (l.startsWith("object ")) {
            const qsizetype colon = l.indexOf(": ");
            DesignBlock b;
            QByteArray name, className;
            if (open.isEmpty()) {
                name = "Form";
                b.creation = " s ..Form=##class(%Library.TMForm).%New(initvalue)";
                b.target = "..Form";
            } else {
                if (colon < 0) {
                    className = l.mid(7).trimmed();
                    name = "Notebook" + className.mid(1) + QByteArray::number(++pages);
                } else {
                    name = l.mid(7, colon - 7);
                    className = l.mid(colon + 2).trimmed();
                }
                if (!isDesignName(name) || !isDesignName(className))
                    return {};
                const bool menu = className == "TMenuItem" || className == "CMenuItem";
                const QByteArray parent = menu ? QByteArray("Form") : openRef.last();
                b.creation = " s .." + ref(name) + "=##class(%TM" + className.mid(1) + ").%New($lb(.." + parent +
                             ".Address,0))";
                b.target = ".." + ref(name);
            }
            open << blocks.size();
            openRef << (open.size() == 1 ? QByteArray("Form") : ref(name));
            blocks << b;
            continue;
        }
        if (open.isEmpty())
            continue;
        // A collection ("Columns = <", items "item" ... "end", the last "end>"): each item is added
        // to it and takes its own values.
        if (!collection.isEmpty()) {
            if (l == "item" || l.startsWith("item ")) {
                item = blocks.size();
                blocks << DesignBlock{" n item s item=" + collection + ".Add()", "item", {}, {}, {}};
            } else if (l == "end" || l == "end>" || l == "end >") {
                item = -1;
                if (l != "end")
                    collection.clear();
            } else if (const qsizetype eq = l.indexOf(" = "); item >= 0 && eq > 0 && isDesignName(l.left(eq))) {
                if (const QByteArray code = designValueCode(l.mid(eq + 3)); !code.isEmpty()) {
                    blocks[item].names << '"' + l.left(eq) + '"';
                    blocks[item].values << code;
                }
            }
            continue;
        }
        if (l == "end") {
            open.removeLast();
            openRef.removeLast();
            continue;
        }
        const qsizetype eq = l.indexOf(" = ");
        if (eq <= 0)
            continue;
        const QByteArray name = l.left(eq), raw = l.mid(eq + 3);
        if (!isDesignPath(name) || (name == "Static" && raw == "True"))
            continue;
        if (raw == "<" && isDesignName(name)) {
            collection = blocks[open.last()].target + '.' + name;
            continue;
        }
        if (raw == "(") {
            listName = name;
            listItems.clear();
            listGood = true;
            continue;
        }
        const QByteArray code = designValueCode(raw);
        if (code.isEmpty())
            continue;
        assignProperty(blocks[open.last()], name, code);
    }

    QList<QByteArray> nodes;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const DesignBlock &b = blocks[i];
        QByteArray node = b.creation;
        if (!b.names.isEmpty())
            node += "\r\n" + multiProperty(b.target, b.names, b.values);
        for (const QByteArray &line : b.extra)
            node += "\r\n" + line;
        nodes << node;
    }
    return nodes;
}

namespace {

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
    in.execute("k " + scratchNode(ref, "\"dst\""));
    // The objects' lines go out packed, many objects to a node, so that the studio reads a large
    // form in a few requests.
    QList<QByteArray> packed;
    for (const QByteArray &node : convertFormDesign(lines)) {
        if (!packed.isEmpty() && packed.last().size() + 2 + node.size() <= DstNodeBytes)
            packed.last() += "\r\n" + node;
        else
            packed << node;
    }
    for (qsizetype i = 0; i < packed.size(); ++i)
        in.execute("s " + scratchNode(ref, "\"dst\"," + QByteArray::number(i + 1)) + "=" + designLiteral(packed[i]));
    return Value();
}

} // namespace devserver::library
