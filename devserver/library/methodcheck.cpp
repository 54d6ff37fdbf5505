#include "devserver/library/methodcheck.h"

#include "devserver/lang/parser.h"
#include "devserver/lang/routinesource.h"

namespace devserver {

namespace {

constexpr int MaxExpansionDepth = 32;
constexpr qsizetype MaxExpandedLine = 1 << 20;
constexpr int MaxIncludeDepth = 16;

bool isNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '%';
}

QByteArray readName(const QByteArray &text, qsizetype &pos)
{
    const qsizetype start = pos;
    while (pos < text.size() && isNameChar(text[pos]))
        ++pos;
    return text.mid(start, pos - start);
}

// The arguments of a macro use from just after its '(' to the matching ')', split at the commas
// outside quotes and inner parentheses. False when the ')' is missing.
bool readArguments(const QByteArray &text, qsizetype &pos, QList<QByteArray> &args)
{
    int depth = 0;
    bool quoted = false;
    QByteArray current;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '(')
            ++depth;
        else if (!quoted && c == ')' && depth-- == 0) {
            ++pos;
            args.append(current.trimmed());
            return true;
        } else if (!quoted && c == ',' && depth == 0) {
            args.append(current.trimmed());
            current.clear();
            continue;
        }
        current += c;
    }
    return false;
}

// The body with each whole-name parameter replaced by its argument.
QByteArray substitute(const MethodCodeCheck::Macro &macro, const QList<QByteArray> &args)
{
    QByteArray out;
    bool quoted = false;
    for (qsizetype pos = 0; pos < macro.body.size();) {
        const char c = macro.body[pos];
        if (c == '"')
            quoted = !quoted;
        if (quoted || !isNameChar(c) || (pos > 0 && isNameChar(macro.body[pos - 1]))) {
            out += c;
            ++pos;
            continue;
        }
        const QByteArray name = readName(macro.body, pos);
        const qsizetype index = macro.params.indexOf(name);
        out += index >= 0 ? args.value(index) : name;
    }
    return out;
}

QByteArray expandAt(const QByteArray &line, const QHash<QByteArray, MethodCodeCheck::Macro> &macros,
                    QByteArray *undefined, int depth)
{
    if (depth > MaxExpansionDepth || line.size() > MaxExpandedLine) {
        *undefined = "(expansion too deep)";
        return line;
    }
    QByteArray out;
    bool quoted = false;
    for (qsizetype pos = 0; pos < line.size();) {
        const char c = line[pos];
        if (c == '"')
            quoted = !quoted;
        // A comment runs to the end of the line: macros there are not used.
        const bool comment = !quoted && (c == ';' || (c == '/' && line.mid(pos, 2) == "//"));
        if (comment) {
            out += line.mid(pos);
            break;
        }
        if (quoted || line.mid(pos, 3) != "$$$") {
            out += c;
            ++pos;
            continue;
        }
        qsizetype end = pos + 3;
        const QByteArray name = readName(line, end);
        const auto macro = macros.constFind(name);
        if (name.isEmpty() || macro == macros.cend()) {
            *undefined = name.isEmpty() ? QByteArray("$$$") : name;
            return line;
        }
        QList<QByteArray> args;
        if (macro->takesArgs) {
            if (end >= line.size() || line[end] != '(') {
                *undefined = name + " (arguments missing)";
                return line;
            }
            ++end;
            if (!readArguments(line, end, args)) {
                *undefined = name + " (')' missing)";
                return line;
            }
        }
        out += expandAt(macro->takesArgs ? substitute(*macro, args) : macro->body, macros, undefined, depth + 1);
        if (!undefined->isEmpty())
            return line;
        pos = end;
    }
    return out;
}

// "#define", "#if" ...: the directive's name in lower case, "" when the line is not one.
QByteArray directiveOf(const QByteArray &line)
{
    const QByteArray t = line.trimmed();
    if (!t.startsWith('#') || t.startsWith("##"))
        return {};
    if (t.startsWith("#;"))
        return "#;";
    qsizetype pos = 1;
    return '#' + readName(t, pos).toLower();
}

} // namespace

MethodCodeCheck::MethodCodeCheck(const Store &store, const QByteArray &nameSpace)
    : FStore(store), FNameSpace(nameSpace)
{}

bool MethodCodeCheck::readDefine(const QByteArray &directive, QHash<QByteArray, Macro> &macros)
{
    const QByteArray t = directive.trimmed();
    qsizetype pos = 1;
    const QByteArray kind = readName(t, pos).toLower();
    if (kind != "define" && kind != "def1arg")
        return false;
    while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\t'))
        ++pos;
    Macro macro;
    const QByteArray name = readName(t, pos);
    if (name.isEmpty())
        return false;
    if (pos < t.size() && t[pos] == '(') {
        const qsizetype close = t.indexOf(')', pos);
        if (close < 0)
            return false;
        macro.takesArgs = true;
        for (const QByteArray &p : t.mid(pos + 1, close - pos - 1).split(','))
            if (!p.trimmed().isEmpty())
                macro.params.append(p.trimmed());
        pos = close + 1;
    }
    macro.body = t.mid(pos).trimmed();
    macros.insert(name, macro);
    return true;
}

bool MethodCodeCheck::addInclude(const QByteArray &name) { return readInclude(name, FMacros, FIncluded, 0); }

bool MethodCodeCheck::readInclude(const QByteArray &name, QHash<QByteArray, Macro> &macros,
                                  QSet<QByteArray> &included, int depth) const
{
    if (included.contains(name) || depth > MaxIncludeDepth)
        return true;
    included.insert(name);
    const QByteArray ns = name.startsWith('%') ? QByteArray("%SYS") : FNameSpace;
    const auto source = readRoutineSource(FStore, ns, "rINC", name);
    if (!source)
        return false;
    for (const NumberedLine &l : source->lines) {
        const QByteArray directive = directiveOf(l.text);
        if (directive == "#include")
            readInclude(l.text.trimmed().mid(8).trimmed(), macros, included, depth + 1);
        else if (directive == "#define" || directive == "#def1arg")
            readDefine(l.text, macros);
    }
    return true;
}

QByteArray MethodCodeCheck::expand(const QByteArray &line, const QHash<QByteArray, Macro> &macros,
                                   QByteArray *undefined) const
{
    return expandAt(line, macros, undefined, 0);
}

QList<QByteArray> MethodCodeCheck::check(const QByteArray &className, const QByteArray &method,
                                         const QList<QByteArray> &lines, const QByteArray &codeMode) const
{
    QList<QByteArray> errors;
    auto fault = [&](int lineIndex, const QByteArray &message) {
        errors.append("ERROR: " + className + ".cls(" + method + '+' + QByteArray::number(lineIndex + 1) + ") : "
                      + message + " : " + lines.value(lineIndex).trimmed());
    };

    QHash<QByteArray, Macro> macros = FMacros;
    QSet<QByteArray> included = FIncluded;
    QList<QByteArray> expanded;
    // One entry per open #if: whether its lines are left out.
    QList<bool> skipping;
    auto skipped = [&] { return skipping.contains(true); };
    for (int k = 0; k < lines.size(); ++k) {
        const QByteArray &line = lines[k];
        const QByteArray directive = directiveOf(line);
        if (directive.isEmpty()) {
            QByteArray undefined;
            QByteArray text = skipped() ? QByteArray() : expand(line, macros, &undefined);
            if (!undefined.isEmpty()) {
                fault(k, "Macro '" + undefined + "' is not defined");
                text.clear();
            }
            expanded.append(text);
            continue;
        }
        expanded.append(QByteArray());
        const QByteArray argument = line.trimmed().mid(directive.size()).trimmed();
        if (directive == "#if") {
            skipping.append(argument == "0");
        } else if (directive == "#ifdef" || directive == "#ifndef") {
            skipping.append(macros.contains(argument) != (directive == "#ifdef"));
        } else if (directive == "#else" || directive == "#elseif") {
            if (skipping.isEmpty())
                fault(k, directive + " without #if");
            else
                skipping.last() = !skipping.last();
        } else if (directive == "#endif") {
            if (skipping.isEmpty())
                fault(k, "#endif without #if");
            else
                skipping.removeLast();
        } else if (skipped() || directive == "#;" || directive == "#dim" || directive == "#import"
                   || directive == "#sqlcompile") {
            // Left out, a comment, or a declaration the check need not follow.
        } else if (directive == "#include") {
            if (!readInclude(argument, macros, included, 0))
                fault(k, "Include file '" + argument + "' does not exist");
        } else if (directive == "#define" || directive == "#def1arg") {
            if (!readDefine(line, macros))
                fault(k, "Bad " + directive.mid(1) + " directive");
        } else if (directive == "#undef") {
            macros.remove(argument);
        } else {
            fault(k, "Unknown preprocessor directive " + directive);
        }
    }
    if (!skipping.isEmpty())
        fault(int(lines.size()) - 1, "#if without #endif");

    if (codeMode.compare("expression", Qt::CaseInsensitive) == 0) {
        QByteArray text;
        for (const QByteArray &l : expanded)
            text += l.trimmed() + ' ';
        try {
            if (!text.trimmed().isEmpty())
                Parser::parseExpression(text.trimmed());
        } catch (const ParseError &e) {
            fault(0, e.message.isEmpty() ? QByteArray("syntax") : e.message);
        }
        return errors;
    }
    const auto parsed = Parser::parseRoutine(className, expanded);
    for (const RoutineLine &rl : parsed->lines)
        if (!rl.code.syntaxError.isEmpty())
            fault(int(rl.number) - 1, rl.code.syntaxError);
    return errors;
}

} // namespace devserver
