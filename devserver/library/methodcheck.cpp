/*
 * Checks a method in one pass over its lines, each going from raw text through macro expansion to
 * the parser. Directives steer the pass by changing a local copy of the macros that addInclude
 * gathered, so the includes must be added before check is called. A directive, a left-out line or
 * a line with an undefined macro reaches the parser as an empty line, which keeps reported line
 * numbers right. Statement code is parsed in pieces, the unfinished tail of one joining the next;
 * expression code is joined and parsed once.
 */
#include "devserver/library/methodcheck.h"

#include "devserver/lang/parser.h"
#include "devserver/lang/routinesource.h"
#include "devserver/store/steps.h"

#include <algorithm>

namespace devserver {

namespace {

// Ends the expansion of a macro that uses itself, which would otherwise recurse without end.
constexpr int MaxExpansionDepth = 32;
constexpr qsizetype MaxExpandedLine = 1 << 20;
constexpr int MaxIncludeDepth = 16;

// A '.' is not part of a name here, so $$$A.B uses macro A and leaves ".B" as text. A digit may
// come first.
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
    // Counts the parentheses opened inside the arguments. From a,f(b,c),"x,y") come the three
    // arguments a, f(b,c) and "x,y"; from a bare ) comes one empty argument. A doubled quote flips
    // the quoted state twice and so leaves it unchanged.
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
    // The result is built apart from the body, so an argument's own text is not searched for
    // parameters again. With x given as 5, the body x+xy becomes 5+xy, and an x inside quotes
    // stays.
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
        // A parameter with no argument given becomes empty text; surplus arguments are dropped.
        out += index >= 0 ? args.value(index) : name;
    }
    return out;
}

// Copies the line and replaces each macro use by its own expansion, found by recursion. The caller
// must pass `undefined` empty, since any text in it after a nested call is taken as a failure and
// ends the work at each level, so that the outermost call returns its line unchanged.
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
        // Inside quotes $$$ is ordinary text.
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
        // Arguments go in before the recursion, so macros within them are expanded as well: with
        // ADD(a,b) defined as (a+b) and N as 2, $$$ADD(1,$$$N) first becomes (1+$$$N) and then
        // (1+2).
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
    // A line starting with "##", such as a ##class call, is code and not a directive.
    if (!t.startsWith('#') || t.startsWith("##"))
        return {};
    if (t.startsWith("#;"))
        return "#;";
    qsizetype pos = 1;
    // A '#' with no name after it gives "#", which is not empty, so check reports it as an unknown
    // directive.
    return '#' + readName(t, pos).toLower();
}

} // namespace

MethodCodeCheck::MethodCodeCheck(const Store &store, const QByteArray &nameSpace) : FStore(store), FNameSpace(nameSpace)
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
    // The '(' must touch the name: "#define N(a) a" takes an argument, while "#define N (1)"
    // defines plain N with the body (1).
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
    // A later define of the same name replaces the earlier one.
    macros.insert(name, macro);
    return true;
}

bool MethodCodeCheck::addInclude(const QByteArray &name) { return readInclude(name, FMacros, FIncluded, 0); }

// Fills the caller's macros and set of names: the members when called from addInclude, the local
// copies when called from check.
bool MethodCodeCheck::readInclude(const QByteArray &name, QHash<QByteArray, Macro> &macros, QSet<QByteArray> &included,
                                  int depth) const
{
    if (included.contains(name) || depth > MaxIncludeDepth)
        return true;
    // Marked before reading, so files that include each other end the recursion instead of
    // repeating it.
    included.insert(name);
    const QByteArray ns = name.startsWith('%') ? QByteArray("%SYS") : FNameSpace;
    const auto source = readRoutineSource(FStore, ns, "rINC", name);
    if (!source)
        return false;
    for (const NumberedLine &l : source->lines) {
        const QByteArray directive = directiveOf(l.text);
        // The answer is not used: a nested file that is missing does not make the outer one fail.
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

namespace {

// True for an empty line too, which is what directives and left-out lines become.
bool isBlank(const QByteArray &line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

} // namespace

QList<QByteArray> MethodCodeCheck::check(const QByteArray &className, const QByteArray &method, QByteArrayView code,
                                         const QByteArray &codeMode) const
{
    // Faults of the macros and directives first, then those of the parse, each in line order.
    QList<QByteArray> directiveFaults, parseFaults;
    // lineIndex counts from 0 and the message from 1: index 2 of method M in User.A reads
    // User.A.cls(M+3).
    auto fault = [&](QList<QByteArray> &into, qsizetype lineIndex, const QByteArray &line, const QByteArray &message) {
        into.append("ERROR: " + className + ".cls(" + method + '+' + QByteArray::number(lineIndex + 1)
                    + ") : " + message + " : " + line.trimmed());
    };
    const bool expression = codeMode.compare("expression", Qt::CaseInsensitive) == 0;

    // The code is checked a piece of lines at a time with a step between pieces, so that a long
    // method neither holds the server nor lies parsed whole in memory. A piece's faults count up
    // to its last line that starts a statement of its own (not taken by an earlier line's brace
    // block, and not blank, which a look for a following '{' or ELSE would pass over): what comes
    // before it parses as it would within the whole code; the rest is parsed again with the next
    // piece.
    QList<QByteArray> pieceLines, pieceExpanded;
    // pieceFirst is the index within the method of the first line still held, and it turns a
    // piece's line numbers into the method's.
    qsizetype pieceFirst = 0, pieceLimit = PieceLines;
    auto parsePiece = [&](bool last) {
        const auto parsed = Parser::parseRoutine(className, pieceExpanded);
        qsizetype complete = pieceExpanded.size();
        if (!last) {
            complete = 0;
            for (qsizetype k = qsizetype(parsed->lines.size()) - 1; k > 0 && complete == 0; --k)
                if (!parsed->lines[size_t(k)].inBlock && !isBlank(pieceExpanded[k]))
                    complete = k;
            // No place to cut: the piece is kept whole, and the caller must add lines before
            // trying again.
            if (complete == 0)
                return false;
        }
        for (const RoutineLine &rl : parsed->lines)
            if (rl.number <= complete && !rl.code.syntaxError.isEmpty())
                fault(parseFaults, pieceFirst + rl.number - 1, pieceLines.value(rl.number - 1), rl.code.syntaxError);
        pieceLines.remove(0, complete);
        pieceExpanded.remove(0, complete);
        pieceFirst += complete;
        return true;
    };

    // Copies, so that a method's own defines and includes do not reach the next method checked.
    QHash<QByteArray, Macro> macros = FMacros;
    QSet<QByteArray> included = FIncluded;
    QByteArray expressionText;
    // One entry per open #if: whether its lines are left out.
    QList<bool> skipping;
    auto skipped = [&] { return skipping.contains(true); };
    qsizetype lineCount = 0;
    QByteArray lastLine;
    // The bound includes code.size(), so empty code counts as one empty line, and so does what
    // follows a final line break.
    for (qsizetype from = 0; from <= code.size();) {
        qsizetype end = code.indexOf('\n', from);
        if (end < 0)
            end = code.size();
        QByteArray line = code.sliced(from, end - from).toByteArray();
        if (line.endsWith('\r'))
            line.chop(1);
        from = end + 1;
        const qsizetype k = lineCount++;
        const QByteArray directive = directiveOf(line);
        QByteArray text;
        if (directive.isEmpty()) {
            QByteArray undefined;
            text = skipped() ? QByteArray() : expand(line, macros, &undefined);
            if (!undefined.isEmpty()) {
                fault(directiveFaults, k, line, "Macro '" + undefined + "' is not defined");
                // The unexpanded $$$ would otherwise bring a second fault from the parser for the
                // same line.
                text.clear();
            }
        } else {
            const QByteArray argument = line.trimmed().mid(directive.size()).trimmed();
            // Conditionals are followed even inside left-out lines, so that each #endif closes its
            // own #if. Only the literal argument 0 leaves lines out here; other conditions are not
            // evaluated.
            if (directive == "#if") {
                skipping.append(argument == "0");
            } else if (directive == "#ifdef" || directive == "#ifndef") {
                // For a defined macro, #ifdef gives true != true, so its lines stay, and #ifndef
                // gives true != false, so they are left out.
                skipping.append(macros.contains(argument) != (directive == "#ifdef"));
            } else if (directive == "#else" || directive == "#elseif") {
                if (skipping.isEmpty())
                    fault(directiveFaults, k, line, directive + " without #if");
                else
                    skipping.last() = !skipping.last();
            } else if (directive == "#endif") {
                if (skipping.isEmpty())
                    fault(directiveFaults, k, line, "#endif without #if");
                else
                    skipping.removeLast();
            } else if (skipped() || directive == "#;" || directive == "#dim" || directive == "#import"
                       || directive == "#sqlcompile") {
                // Left out, a comment, or a declaration the check need not follow.
            } else if (directive == "#include") {
                if (!readInclude(argument, macros, included, 0))
                    fault(directiveFaults, k, line, "Include file '" + argument + "' does not exist");
            } else if (directive == "#define" || directive == "#def1arg") {
                if (!readDefine(line, macros))
                    fault(directiveFaults, k, line, "Bad " + directive.mid(1) + " directive");
            } else if (directive == "#undef") {
                macros.remove(argument);
            } else {
                fault(directiveFaults, k, line, "Unknown preprocessor directive " + directive);
            }
        }
        if (expression) {
            expressionText += text.trimmed() + ' ';
        } else {
            // Both lists grow and shrink together: the parser gets the expanded line, the message
            // shows the raw one.
            pieceLines.append(line);
            pieceExpanded.append(text);
            if (pieceExpanded.size() >= pieceLimit) {
                // A block longer than the piece: take more lines before parsing again.
                pieceLimit = parsePiece(false) ? PieceLines : pieceLimit * 2;
                steps::step();
            }
        }
        // True only for the last line, kept to be shown if an #if is still open.
        if (from > code.size())
            lastLine = std::move(line);
    }
    if (!skipping.isEmpty())
        fault(directiveFaults, lineCount - 1, lastLine, "#if without #endif");

    if (expression) {
        try {
            if (!expressionText.trimmed().isEmpty())
                Parser::parseExpression(expressionText.trimmed());
        } catch (const ParseError &e) {
            const qsizetype firstEnd = code.indexOf('\n');
            // The joined text has no line positions, so the fault is put on the method's first
            // line.
            fault(parseFaults, 0, code.first(firstEnd < 0 ? code.size() : firstEnd).toByteArray(),
                  e.message.isEmpty() ? QByteArray("syntax") : e.message);
        }
    } else if (!pieceExpanded.isEmpty()) {
        // With no more lines to come, the whole remainder counts as finished and all its faults
        // are reported.
        parsePiece(true);
    }
    return directiveFaults + parseFaults;
}

} // namespace devserver
