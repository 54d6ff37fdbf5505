/*
 * Turns ObjectScript text into blocks, commands and expressions by recursive descent. P is a
 * cursor over the text: its readers start at pos, move past what they take and throw ParseError
 * when the text does not fit. command reads a name and picks the argument reader for it, and those
 * readers build on expression and atom. parseCode and parseRoutine work line by line and turn an
 * error into a mark on that line, so later lines still parse, while parseExpression lets the error
 * out. lineBreaks ties brace blocks that span lines back to the routine's line entries.
 */
#include "devserver/lang/parser.h"

#include "devserver/lang/intrinsics.h"
#include "devserver/lang/number.h"
#include "devserver/lang/pattern.h"
#include "devserver/limits.h"
#include "devserver/store/depth.h"

#include <QHash>

namespace devserver {

namespace {

// Letters of names: ASCII and the server code page's (a property "\xe0ge" in windows-1251).
bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isCodePageLetter(c); }
bool isAlnum(char c) { return isAlpha(c) || isDigit(c); }

// One P lives for a whole text and keeps going after a failed line, so pos and lineBreaks have to
// stay meaningful even when a reader throws halfway.
class P
{
public:
    explicit P(const QByteArray &t) : s(t), n(int(t.size())) {}

    const QByteArray s;
    const int n;
    int pos = 0;

    [[noreturn]] void fail(const char *what) const { throw ParseError{QByteArray(what)}; }
    // Past the end this answers a NUL, so readers can look ahead without checking bounds
    // themselves.
    char peek(int k = 0) const { return pos + k < n ? s[pos + k] : '\0'; }
    bool atEnd() const { return pos >= n; }
    bool atLineEnd() const { return pos >= n || s[pos] == '\n' || s[pos] == '\r'; }
    void expect(char c)
    {
        if (peek() != c)
            fail("expected character");
        ++pos;
    }
    bool accept(char c)
    {
        if (peek() == c) {
            ++pos;
            return true;
        }
        return false;
    }

    QByteArray readName(bool allowPercent = true)
    {
        const int start = pos;
        if (allowPercent && peek() == '%')
            ++pos;
        // A letter is required unless a '%' was taken, so a lone "%" is a valid name.
        if (!isAlpha(peek()) && !(pos > start))
            fail("expected a name");
        while (isAlnum(peek()))
            ++pos;
        return s.mid(start, pos - start);
    }
    // Routine and class names may contain dots.
    QByteArray readDottedName()
    {
        const int start = pos;
        if (peek() == '%')
            ++pos;
        // A dot is taken only when a letter or digit follows it. In "##class(A.B).C" the name ends
        // at the parenthesis, and a trailing dot is left for the caller.
        while (isAlnum(peek()) || (peek() == '.' && isAlnum(peek(1))))
            ++pos;
        if (pos == start)
            fail("expected a name");
        return s.mid(start, pos - start);
    }
    QByteArray readLabelName()
    {
        const int start = pos;
        if (peek() == '%')
            ++pos;
        // Unlike readName this accepts digits at the start and may return an empty name; callers
        // have to test for that.
        while (isAlnum(peek()))
            ++pos;
        return s.mid(start, pos - start);
    }

    // ---- expressions -------------------------------------------------------------------
    ExprP expression()
    {
        // Operators have no precedence and group from left to right: each turn wraps what has been
        // read so far as the left operand, so 1+2*3 becomes (1+2)*3. A blank is not an operator
        // and ends the expression, which is how the end of an argument is found.
        ExprP left = atom();
        for (;;) {
            // Remembers the place before a possible apostrophe, so that text which turns out to be
            // no operator can be handed back untouched.
            const int save = pos;
            QByteArray op;
            bool negated = false;
            if (peek() == '\'') {
                negated = true;
                ++pos;
            }
            const char c = peek();
            switch (c) {
            case '_':
            case '+':
            case '-':
            case '/':
            case '\\':
            case '#':
            case '=':
            case '[':
                op = QByteArray(1, c);
                ++pos;
                break;
            case '*':
                ++pos;
                op = accept('*') ? "**" : "*";
                break;
            case '<':
            case '>':
                ++pos;
                op = QByteArray(1, c);
                if (accept('='))
                    op += '=';
                break;
            case ']':
                ++pos;
                op = accept(']') ? "]]" : "]";
                break;
            case '&':
                ++pos;
                op = accept('&') ? "&&" : "&";
                break;
            case '!':
                ++pos;
                op = "!";
                break;
            case '|':
                // A single bar is no operator. It closes the namespace of ^|"NS"|name, whose
                // expression is read by this same loop, so it must be left in place.
                if (peek(1) == '|') {
                    pos += 2;
                    op = "||";
                    break;
                }
                pos = save;
                return left;
            case '?': {
                ++pos;
                auto e = std::make_unique<Expr>();
                e->kind = ExprKind::Match;
                e->text = negated ? "'?" : "?";
                e->a = std::move(left);
                // "?@x" takes its pattern from a value when the code runs; otherwise the pattern
                // is compiled here, once, and compile moves pos past it.
                if (peek() == '@') {
                    ++pos;
                    e->b = atom(false);
                } else {
                    e->pattern = Pattern::compile(s, pos);
                    if (!e->pattern)
                        fail("bad pattern");
                }
                left = std::move(e);
                // The pattern already is the right operand, so the common code below, which would
                // read another atom, is skipped.
                continue;
            }
            default:
                pos = save;
                return left;
            }
            // An apostrophe belongs to the operator only for comparisons and logical operators.
            // For others, such as "'+", the position goes back to the apostrophe and the
            // expression ends there.
            if (negated
                && !(op == "=" || op == "<" || op == ">" || op == "[" || op == "]" || op == "]]" || op == "&"
                     || op == "!" || op == "&&" || op == "||")) {
                pos = save;
                return left;
            }
            if (negated && (op == "<=" || op == ">="))
                fail("bad operator");
            auto e = std::make_unique<Expr>();
            e->kind = ExprKind::Binary;
            e->text = negated ? "'" + op : op;
            e->a = std::move(left);
            // Reads one operand and not a whole expression; calling expression() here would group
            // from right to left.
            e->b = atom();
            left = std::move(e);
        }
    }

    ExprP make(ExprKind k, const QByteArray &text = {})
    {
        auto e = std::make_unique<Expr>();
        e->kind = k;
        e->text = text;
        return e;
    }

    // Arguments in parentheses; the opening parenthesis is at pos. Empty arguments become
    // Omitted; ".name" arguments ByRef when byRef is allowed.
    void arguments(std::vector<ExprP> &out, bool byRef)
    {
        expect('(');
        blanks();
        // "f()" has no arguments at all, whereas "f(,)" has two omitted ones, because the loop
        // below adds an entry on both sides of a comma.
        if (accept(')'))
            return;
        for (;;) {
            // Blanks may stand around each argument: "$d( ^g(1) )", "$$f^r(a, .b)".
            blanks();
            // Does not consume the separator; the code at the end of the loop does, so "f(a,)"
            // yields a second, omitted argument.
            if (peek() == ',' || peek() == ')') {
                out.push_back(make(ExprKind::Omitted));
            } else if (byRef && peek() == '.' && !isDigit(peek(1)) && peek(1) != '.') { // "..Name" is a member
                ++pos;
                auto r = make(ExprKind::ByRef);
                // ".@x" passes by reference the variable whose name x holds.
                if (peek() == '@') {
                    ++pos;
                    auto ind = make(ExprKind::Indirect);
                    ind->a = atom(false);
                    r->a = std::move(ind);
                } else {
                    r->a = make(ExprKind::Local, readName());
                }
                out.push_back(std::move(r));
            } else {
                out.push_back(expression());
            }
            // The studio puts blanks before some separators ("%s.Hidden ,%s.XDatas.Count() )").
            blanks();
            if (accept(','))
                continue;
            expect(')');
            return;
        }
    }
    void blanks()
    {
        while (peek() == ' ')
            ++pos;
    }

    // $SELECT(c:v,...) and $CASE(x,v:r,...,:default): pairs become alternating arguments.
    void pairs(Expr &e, bool withSubject)
    {
        expect('(');
        blanks();
        // $CASE(x,1:"a",:"b") becomes x, 1, "a", Omitted, "b", and $SELECT(a:1,1:2) becomes a, 1,
        // 1, 2. Code that walks the list has to step in pairs, after the subject if there is one.
        if (withSubject) {
            e.args.push_back(expression());
            blanks();
            expect(',');
        }
        for (;;) {
            blanks();
            // A colon with nothing before it is the default branch of $CASE; Omitted holds its
            // place so that the pairs stay aligned.
            if (withSubject && peek() == ':')
                e.args.push_back(make(ExprKind::Omitted));
            else
                e.args.push_back(expression());
            expect(':');
            e.args.push_back(expression());
            blanks();
            if (accept(','))
                continue;
            expect(')');
            return;
        }
    }

    QByteArray stringLiteral()
    {
        expect('"');
        QByteArray out;
        for (;;) {
            // A string cannot run over a line end, so a missing quote spoils its own line and does
            // not swallow the ones that follow.
            if (atLineEnd())
                fail("unterminated string");
            const char c = s[pos++];
            if (c == '"') {
                // A doubled quote stands for one quote: "a""b" is read as a"b.
                if (peek() == '"') {
                    out += '"';
                    ++pos;
                    continue;
                }
                return out;
            }
            out += c;
        }
    }

    ExprP numberLiteral()
    {
        int consumed = 0;
        Number num;
        try {
            // Called with a digit, or a point and a digit, at pos, so the sign handling in
            // Number::parse plays no part; signs are unary operators here.
            num = Number::parse(s.constData() + pos, n - pos, &consumed);
        } catch (const NumberError &) {
            fail("number out of range");
        }
        if (consumed == 0)
            fail("expected a number");
        pos += consumed;
        // The node keeps canonical text, so 007.50 is stored as "7.5" and 1E3 as "1000".
        return make(ExprKind::Number, num.toText());
    }

    // Nesting of parentheses, unary operators and arguments; deeper text is refused so that
    // parsing (and later evaluation) cannot exhaust the stack.
    int depth = 0;
    static constexpr int MaxDepth = limits::MaxParseDepth;

    ExprP atom(bool postfixAllowed = true)
    {
        // Checks both a fixed limit and the stack that is really left, since the parser may
        // already be running deep inside other calls.
        if (++depth > MaxDepth || devserver::depth::stackNearlyFull())
            fail("expression nested too deeply");
        struct Leave
        {
            int &d;
            ~Leave() { --d; }
        } leave{depth};
        ExprP e = primary();
        // Without postfixes only the primary is taken. The operand of '@' is read this way, so in
        // "@a.Name" the member applies to what @a yields, not to a.
        if (!postfixAllowed)
            return e;
        return postfix(std::move(e));
    }

    // The current object ($THIS, ##this).
    ExprP thisObject()
    {
        auto e = make(ExprKind::Special, "THIS");
        e->special = findSpecial("THIS");
        return e;
    }

    // One ".Name" or ".Name(...)" after e.
    ExprP postfixOnce(ExprP e)
    {
        // pos stands on the dot. For "..Name" the caller has already skipped the first one.
        ++pos;
        auto m = make(ExprKind::Member);
        if (accept('#'))
            m->text = "#";
        m->text2 = readName();
        m->a = std::move(e);
        if (peek() == '(') {
            // call tells ".Name()" from ".Name": the first is a call without arguments, the second
            // a property access.
            m->call = true;
            arguments(m->args, true);
        }
        return m;
    }

    ExprP postfix(ExprP e)
    {
        // Wraps from the inside out: a.B.C(1) is member C of member B of a. Literals, globals and
        // unary expressions take no members, and a dot without a name behind it is left alone.
        while (peek() == '.' && (isAlpha(peek(1)) || peek(1) == '%' || peek(1) == '#')
               && (e->kind == ExprKind::Local || e->kind == ExprKind::Member || e->kind == ExprKind::ClassMethod
                   || e->kind == ExprKind::Function || e->kind == ExprKind::Extrinsic || e->kind == ExprKind::Indirect
                   || e->kind == ExprKind::Special)) {
            e = postfixOnce(std::move(e));
        }
        return e;
    }

    ExprP primary()
    {
        const char c = peek();
        if (c == '"')
            return make(ExprKind::String, stringLiteral());
        if (isDigit(c) || (c == '.' && isDigit(peek(1))))
            return numberLiteral();
        if (c == '-' || c == '+' || c == '\'') {
            ++pos;
            auto e = make(ExprKind::Unary, QByteArray(1, c));
            // The operand is a single atom, so a unary operator binds tighter than a binary one:
            // -a+b is (-a)+b, and 'a=b compares 'a with b.
            e->a = atom();
            return e;
        }
        if (c == '(') {
            // Parentheses leave no node of their own; the inner expression is returned as it is,
            // and the grouping lives in the shape of the tree.
            ++pos;
            ExprP e = expression();
            expect(')');
            return e;
        }
        if (c == '$') {
            if (peek(1) == '$') {
                pos += 2;
                return extrinsic();
            }
            ++pos;
            const QByteArray raw = readName(false).toUpper();
            if (peek() == '(') {
                // An unknown function parses as one and answers <FUNCTION> when it runs.
                const FunctionDef *def = findFunction(raw);
                auto e = make(ExprKind::Function, def ? QByteArray(def->name) : "?" + raw);
                e->function = def;
                const ArgumentForm form = def ? def->form : ArgumentForm::Plain;
                // The function's definition decides how the parentheses are read, so the lookup
                // has to come before the arguments are parsed.
                if (form == ArgumentForm::Pairs || form == ArgumentForm::SubjectAndPairs) {
                    pairs(*e, form == ArgumentForm::SubjectAndPairs);
                } else if (form == ArgumentForm::EntryReference && peek(1) != '@') {
                    // $TEXT(label+offset^routine): an entry reference, not an expression
                    ++pos;
                    const int start = pos;
                    // The reference is kept as raw text up to the first ')' and passed on as a
                    // string argument.
                    while (!atLineEnd() && peek() != ')')
                        ++pos;
                    e->args.push_back(make(ExprKind::String, s.mid(start, pos - start)));
                    expect(')');
                } else {
                    arguments(e->args, form == ArgumentForm::ByReference);
                }
                if (def) {
                    // Checked here, so a wrong call is a syntax error of its line. A negative
                    // maxArgs means there is no upper bound. Omitted arguments count, and for
                    // $SELECT and $CASE both halves of a pair do.
                    const int count = int(e->args.size());
                    if (count < def->minArgs || (def->maxArgs >= 0 && count > def->maxArgs))
                        fail("wrong number of arguments");
                    // "$f(,x)" has the right count but lacks a required value, so the places up to
                    // minArgs are checked as well.
                    for (int i = 0; i < def->minArgs; ++i)
                        if (e->args[size_t(i)]->kind == ExprKind::Omitted)
                            fail("missing argument");
                }
                return e;
            }
            const SpecialDef *special = findSpecial(raw);
            if (!special)
                fail("unknown special variable");
            const QByteArray full = special->name;
            if (full == "SYSTEM" && peek() == '.') {
                // $system.Class.Method(...) is ##class(%SYSTEM.Class).Method(...)
                ++pos;
                const QByteArray cls = readName();
                expect('.');
                auto e = make(ExprKind::ClassMethod, "%SYSTEM." + cls);
                e->text2 = readName();
                if (peek() == '(') {
                    e->call = true;
                    arguments(e->args, true);
                }
                return e;
            }
            auto e = make(ExprKind::Special, full);
            e->special = special;
            return e;
        }
        if (c == '^')
            return global();
        if (c == '@') {
            ++pos;
            auto e = make(ExprKind::Indirect);
            // Takes just the primary after '@', so an operator that follows applies to the result
            // of the indirection.
            e->a = atom(false);
            // "@x@(1,2)" adds subscripts to the reference named by x. The second '@' is skipped so
            // that arguments() finds the parenthesis.
            if (peek() == '@' && peek(1) == '(') {
                ++pos;
                e->call = true; // has subscripts
                arguments(e->args, false);
            }
            return e;
        }
        if (c == '.' && peek(1) == '.' && (isAlpha(peek(2)) || peek(2) == '%' || peek(2) == '#')) {
            // ..Name, ..Name(...), ..#PARAM: a member of the current object
            ++pos;
            // The first dot is gone by now, so postfixOnce sees ".Name" applied to the current
            // object.
            return postfixOnce(thisObject());
        }
        if (c == '#' && peek(1) == '#') {
            pos += 2;
            const QByteArray kw = readName(false).toLower();
            if (kw == "this")
                return thisObject();
            if (kw != "class")
                fail("unknown ## keyword");
            expect('(');
            const QByteArray cls = readDottedName();
            expect(')');
            expect('.');
            // Without parentheses call stays false, but the node is still a class method.
            auto e = make(ExprKind::ClassMethod, cls);
            e->text2 = readName();
            if (peek() == '(') {
                e->call = true;
                arguments(e->args, true);
            }
            return e;
        }
        if (isAlpha(c) || c == '%') {
            auto e = make(ExprKind::Local, readName());
            // These are subscripts, not call arguments, so ".name" is not accepted as a reference
            // among them.
            if (peek() == '(')
                arguments(e->args, false);
            return e;
        }
        fail("expected an expression");
    }

    ExprP global()
    {
        expect('^');
        auto e = make(ExprKind::Global);
        if (peek() == '|' || peek() == '[') {
            const char close = peek() == '|' ? '|' : ']';
            ++pos;
            e->a = expression();
            if (accept(','))
                expression(); // system name of an extended reference: ignored
            expect(close);
        }
        // "^(1)" would depend on the last global used, which this parser does not model.
        if (peek() == '(')
            fail("naked references are not supported");
        e->text = readDottedName();
        // A global's name starts with a letter (after an optional '%'): ^1X is no name.
        const qsizetype first = e->text.startsWith('%') ? 1 : 0;
        // readDottedName accepts a digit in first place, so the check is made here; "^%1" fails
        // too, while "^%" alone passes.
        if (first < e->text.size() && !isAlpha(e->text[first]))
            fail("a global name starts with a letter");
        if (peek() == '(')
            arguments(e->args, false);
        return e;
    }

    ExprP extrinsic()
    {
        auto e = make(ExprKind::Extrinsic);
        // Covers $$label, $$^routine and $$label^routine. An empty text2 means that no routine was
        // named, and at least one of the two parts is required.
        if (peek() != '^')
            e->text = readLabelName();
        if (accept('^'))
            e->text2 = readDottedName();
        if (e->text.isEmpty() && e->text2.isEmpty())
            fail("expected a label");
        if (peek() == '(') {
            e->call = true;
            arguments(e->args, true);
        }
        return e;
    }

    // ---- commands ----------------------------------------------------------------------
    void spaces()
    {
        while (peek() == ' ' || peek() == '\t')
            ++pos;
    }
    bool atComment() const
    {
        return peek() == ';' || (peek() == '/' && peek(1) == '/') || (peek() == '#' && peek(1) == ';');
    }
    void skipToLineEnd()
    {
        while (!atLineEnd())
            ++pos;
    }
    // After a command's name and post-condition: true when arguments follow.
    bool hasArguments()
    {
        if (atLineEnd() || peek() == '}')
            return false;
        // pos is right behind the name or the post-condition, so other text here means the command
        // was not separated from what follows.
        if (peek() != ' ' && peek() != '\t')
            fail("expected a space after the command");
        if (pos + 1 >= n)
            return false;
        // Exactly one blank leads to arguments. A second blank, a line end, a brace or a comment
        // means there are none: in "q  s x=1" the QUIT is bare and SET is the next command.
        const char next = s[pos + 1];
        if (next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '}' || next == '{' || next == ';'
            || (next == '/' && pos + 2 < n && s[pos + 2] == '/'))
            return false;
        // Consumes the single blank, so the argument readers start directly on the first argument.
        // When the answer is false, pos stays where it was.
        ++pos;
        return true;
    }

    // Commands until the end of the line or a closing brace (not consumed).
    void commandsOfLine(CommandLine &line)
    {
        for (;;) {
            spaces();
            // The brace is left for block() to consume; at the top level parseLineInto reports it
            // as an error.
            if (atLineEnd() || peek() == '}')
                return;
            if (atComment()) {
                skipToLineEnd();
                return;
            }
            // A command with a brace block may run over several text lines, so one CommandLine can
            // cover more than one line of the source.
            line.commands.push_back(command());
        }
    }

    std::shared_ptr<Block> block()
    {
        if (++depth > MaxDepth || devserver::depth::stackNearlyFull())
            fail("blocks nested too deeply");
        struct Leave
        {
            int &d;
            ~Leave() { --d; }
        } leave{depth};
        expect('{');
        auto b = std::make_shared<Block>();
        for (;;) {
            CommandLine line;
            commandsOfLine(line);
            // Blank and comment lines leave no entry in the block, but their line breaks are still
            // counted below.
            if (!line.commands.empty())
                b->lines.push_back(std::move(line));
            if (accept('}'))
                return b;
            // commandsOfLine stops at a line end or a brace, so at the end of the text the closing
            // brace is missing.
            if (atEnd())
                fail("missing }");
            // a line break inside the block
            if (peek() == '\r')
                ++pos;
            if (peek() == '\n')
                ++pos;
            // Counts "\r\n" once. parseRoutine uses the total to know how many of its lines the
            // block has used up.
            lineBreaks++;
            // dots and labels do not occur inside blocks; leading whitespace is skipped
        }
    }
    // Line breaks consumed within commands since parseRoutine last reset it. A reader that moves
    // pos over a line break in the middle of a command has to add to it, or the following lines
    // would be matched to the wrong entries.
    int lineBreaks = 0;

    // Looks past spaces and line breaks for '{' (braces may follow on the next line).
    bool blockFollows()
    {
        int p = pos;
        int breaks = 0;
        while (p < n && (s[p] == ' ' || s[p] == '\t' || s[p] == '\r' || s[p] == '\n')) {
            if (s[p] == '\n')
                ++breaks;
            ++p;
        }
        // pos and lineBreaks change only on success. An IF without a block must still see its own
        // line end, because the rest of its line belongs to it.
        if (p < n && s[p] == '{') {
            pos = p;
            lineBreaks += breaks;
            return true;
        }
        return false;
    }
    // Looks for a keyword (ELSEIF, ELSE, CATCH, WHILE) after a closing brace.
    bool keywordFollows(std::initializer_list<const char *> words, QByteArray &found)
    {
        int p = pos;
        int breaks = 0;
        while (p < n && (s[p] == ' ' || s[p] == '\t' || s[p] == '\r' || s[p] == '\n')) {
            if (s[p] == '\n')
                ++breaks;
            ++p;
        }
        // Reads the whole word before comparing, so ELSEIF is not mistaken for ELSE. Abbreviations
        // do not match, and without a match nothing is consumed.
        int q = p;
        while (q < n && isAlpha(s[q]))
            ++q;
        const QByteArray word = s.mid(p, q - p).toUpper();
        for (const char *w : words) {
            if (word == w) {
                found = w;
                pos = q;
                lineBreaks += breaks;
                return true;
            }
        }
        return false;
    }

    Command command()
    {
        Command cmd;
        const int start = pos;
        // Only letters belong to a command name, so it ends at the blank, the colon of a
        // post-condition or the line end.
        while (isAlpha(peek()))
            ++pos;
        const QByteArray raw = s.mid(start, pos - start).toUpper();
        if (raw.isEmpty())
            fail("expected a command");
        cmd.def = findCommand(raw);
        if (!cmd.def)
            fail("unknown command");
        // The colon has to follow the name directly; the expression then ends at the blank before
        // the arguments.
        if (accept(':'))
            cmd.postcondition = expression();
        const QByteArray name = cmd.def->name; // names decide the brace forms below

        // Brace forms
        if (name == "TRY") {
            spaces();
            // blocks[0] is the TRY body and blocks[1], if present, the CATCH body.
            cmd.blocks.push_back(block());
            QByteArray kw;
            if (keywordFollows({"CATCH"}, kw)) {
                spaces();
                // The variable is optional. It is read without postfixes, as a plain name before
                // the brace.
                if (peek() != '{')
                    cmd.catchVariable = atom(false);
                spaces();
                cmd.blocks.push_back(block());
            }
            return cmd;
        }
        // Without a brace on its line, ELSE falls through to the checks below and governs the rest
        // of the line instead.
        if (name == "ELSE" && blockFollowsOnLine()) {
            cmd.blocks.push_back(block());
            return cmd;
        }
        if (name == "DO" && blockFollowsOnLine()) {
            cmd.blocks.push_back(block());
            QByteArray kw;
            // The loop's condition ends up in args, so a DO with a block and no args runs as a
            // plain block. WHILE may stand on a later line.
            if (keywordFollows({"WHILE"}, kw)) {
                spaces();
                CommandArg a;
                a.expr = expression();
                cmd.args.push_back(std::move(a));
            }
            return cmd;
        }
        // The form without a control variable; the one with ranges gets its block at the end,
        // after its arguments.
        if (name == "FOR" && blockFollowsOnLine()) {
            cmd.blocks.push_back(block());
            return cmd;
        }

        if (!hasArguments()) {
            // Both commands abbreviate to H, and only the argument tells them apart, so the
            // definition is switched here.
            if (name == "HANG")
                cmd.def = findCommand("HALT");
            return cmd;
        }
        switch (cmd.def->syntax) {
        case CommandSyntax::Set:
            setArgs(cmd);
            break;
        case CommandSyntax::Names:
            nameArgs(cmd);
            break;
        case CommandSyntax::Entries:
            entryArgs(cmd);
            break;
        case CommandSyntax::For:
            forArgs(cmd);
            break;
        case CommandSyntax::Write:
            writeArgs(cmd);
            break;
        case CommandSyntax::Lock:
            lockArgs(cmd);
            break;
        case CommandSyntax::Merge:
            mergeArgs(cmd);
            break;
        case CommandSyntax::Expressions:
        case CommandSyntax::Single:
        case CommandSyntax::Devices:
            exprArgs(cmd);
            break;
        case CommandSyntax::Refused:
            // Skips to the next blank or brace, so that the rest of the line can still be parsed.
            while (!atLineEnd() && peek() != ' ' && peek() != '}')
                ++pos; // refused when it runs
            break;
        case CommandSyntax::None:
            fail("unsupported command");
        }

        if (name == "IF" || name == "WHILE") {
            // The brace may stand on a later line. An IF without one keeps just its conditions and
            // governs the commands left on its line.
            if (blockFollows()) {
                cmd.blocks.push_back(block());
                if (name == "IF") {
                    QByteArray kw;
                    // "if a {} elseif b {} else {}" gives args {a}, conditions {b}, three blocks
                    // and hasElse. So conditions[i] belongs to blocks[i + 1], and the ELSE block
                    // is the last one.
                    while (keywordFollows({"ELSEIF", "ELSE"}, kw)) {
                        spaces();
                        if (kw == "ELSEIF") {
                            cmd.conditions.push_back(expression());
                            spaces();
                            cmd.blocks.push_back(block());
                        } else {
                            cmd.hasElse = true;
                            spaces();
                            cmd.blocks.push_back(block());
                            break;
                        }
                    }
                }
            } else if (name == "WHILE") {
                fail("WHILE needs a block");
            }
        } else if (name == "FOR" && blockFollowsAfterArgs()) {
            cmd.blocks.push_back(block());
        }
        return cmd;
    }

    // "ELSE {", "DO {", "FOR {": one or more spaces, then the brace on the same line.
    bool blockFollowsOnLine()
    {
        int p = pos;
        while (p < n && (s[p] == ' ' || s[p] == '\t'))
            ++p;
        // Requires at least one blank before the brace and moves pos onto the brace, where block()
        // expects it.
        if (p > pos && p < n && s[p] == '{') {
            pos = p;
            return true;
        }
        return false;
    }
    bool blockFollowsAfterArgs() { return blockFollowsOnLine(); }

    void exprArgs(Command &cmd)
    {
        const bool single = cmd.def->syntax == CommandSyntax::Single;
        const bool xecute = cmd.def->name == QByteArrayView("XECUTE");
        for (;;) {
            CommandArg a;
            a.expr = expression();
            // XECUTE allows a post-condition on a single argument as well as on the command.
            if (xecute && accept(':'))
                a.postcondition = expression();
            if (cmd.def->syntax == CommandSyntax::Devices) {
                // Device parameters and timeouts are parsed only to get past them and are not
                // stored. A part may be empty, as in "dev::5".
                while (accept(':')) {
                    if (peek() == '(') {
                        std::vector<ExprP> ignored;
                        arguments(ignored, false);
                    } else if (peek() != ':' && peek() != ',' && peek() != ' ' && !atLineEnd()) {
                        expression();
                    }
                }
            }
            cmd.args.push_back(std::move(a));
            if (single || !accept(','))
                return;
        }
    }

    void setArgs(Command &cmd)
    {
        for (;;) {
            CommandArg a;
            if (peek() == '(') {
                ++pos;
                for (;;) {
                    // "set (a,b)=1" collects several targets for one value.
                    a.targets.push_back(target());
                    if (accept(','))
                        continue;
                    expect(')');
                    break;
                }
                expect('=');
                blanks(); // the studio sends "s tmp= $system..."
                a.expr = expression();
            } else {
                ExprP t = target();
                // "set @x" without '=' means x holds whole assignments such as "a=1", so only the
                // inner expression is kept. "set @x=5" assigns to the variable that x names, and
                // "@x@(1)" is a target as well.
                if (t->kind == ExprKind::Indirect && !t->call && peek() != '=') {
                    a.indirect = std::move(t->a);
                } else {
                    a.targets.push_back(std::move(t));
                    expect('=');
                    blanks();
                    a.expr = expression();
                }
            }
            cmd.args.push_back(std::move(a));
            if (!accept(','))
                return;
            // Generated form code puts a blank after the comma: "s a=1, b=2".
            if (peek() == ' ' && pos + 1 < n && s[pos + 1] != ' ')
                ++pos;
        }
    }

    ExprP target()
    {
        // Parses like any operand and then checks what came out, so targets and values share one
        // syntax.
        ExprP t = atom();
        switch (t->kind) {
        case ExprKind::Local:
        case ExprKind::Global:
        case ExprKind::Indirect:
            return t;
        case ExprKind::Member:
            // ".Name(...)" is a node of a multidimensional property as a target.
            return t;
        case ExprKind::Function:
            // These functions can stand on the left of '=' and change a part of their argument.
            if (t->text == "PIECE" || t->text == "EXTRACT" || t->text == "LIST" || t->text == "PROPERTY")
                return t;
            break;
        case ExprKind::Special:
            // A special variable can be assigned only if its definition has a setter.
            if (t->special->set)
                return t;
            break;
        default:
            break;
        }
        fail("cannot assign to this");
    }

    ExprP nameRef(bool localOnly)
    {
        // Indirection is accepted even when just locals are allowed, since the name is known only
        // when the code runs.
        if (peek() == '@') {
            ExprP e = atom(false);
            return e;
        }
        if (!localOnly && peek() == '^')
            return global();
        ExprP e = make(ExprKind::Local, readName());
        if (peek() == '(')
            arguments(e->args, false);
        return e;
    }

    void nameArgs(Command &cmd)
    {
        const bool newCmd = cmd.def->name == QByteArrayView("NEW");
        for (;;) {
            CommandArg a;
            if (peek() == '(') {
                ++pos;
                // Parentheses turn the meaning round: the names listed are the ones to be spared.
                // Subscripts are not accepted here.
                a.exclusive = true;
                for (;;) {
                    a.targets.push_back(make(ExprKind::Local, readName()));
                    if (accept(','))
                        continue;
                    expect(')');
                    break;
                }
            } else if (peek() == '@') {
                ExprP e = atom(false);
                // "@x" may hold a whole argument list, so its inner expression is kept. "@x@(1)"
                // names one node and is kept as a target.
                if (!e->call)
                    a.indirect = std::move(e->a);
                else
                    a.targets.push_back(std::move(e));
            } else if (newCmd && peek() == '$') {
                // NEW also takes special variables; findSpecial resolves the name, so the node
                // carries the full one.
                ++pos;
                const SpecialDef *special = findSpecial(readName(false).toUpper());
                if (!special)
                    fail("bad special variable");
                auto e = make(ExprKind::Special, special->name);
                e->special = special;
                a.targets.push_back(std::move(e));
            } else {
                a.targets.push_back(nameRef(newCmd));
            }
            cmd.args.push_back(std::move(a));
            if (!accept(','))
                return;
        }
    }

    void entryArgs(Command &cmd)
    {
        for (;;) {
            CommandArg a;
            entryRef(a);
            // Every entry of a DO list can have its own post-condition, apart from the one on the
            // command.
            if (accept(':'))
                a.postcondition = expression();
            cmd.args.push_back(std::move(a));
            if (!accept(','))
                return;
        }
    }

    void entryRef(CommandArg &a)
    {
        if (peek() == '@') {
            ExprP e = atom(false);
            if (peek() == '^' || peek() == '(' || peek() == '+') {
                fail("indirect entry references are not supported");
            }
            a.indirect = std::move(e->a);
            return;
        }
        // ##class(...), $system..., $$f and ..Method are calls written as expressions, so they go
        // into expr instead of label and routine.
        if (peek() == '#' || peek() == '$' || (peek() == '.' && peek(1) == '.')) {
            a.expr = atom();
            return;
        }
        // A local followed by '.' is an object call: d obj.Method()
        {
            // Looks ahead with p and leaves pos alone, because "obj" and "label" look the same
            // until a dot is seen.
            int p = pos;
            if (p < n && (s[p] == '%' || isAlpha(s[p]))) {
                ++p;
                while (p < n && isAlnum(s[p]))
                    ++p;
                // An element of a local array holding objects: d stream("a").Write(x)
                if (p < n && s[p] == '(') {
                    int depthHere = 0;
                    bool quoted = false;
                    for (; p < n; ++p) {
                        // Quotes are tracked so that a parenthesis inside a string subscript does
                        // not count. A doubled quote toggles twice and so changes nothing.
                        if (s[p] == '"')
                            quoted = !quoted;
                        else if (!quoted && s[p] == '(')
                            ++depthHere;
                        else if (!quoted && s[p] == ')' && --depthHere == 0) {
                            ++p;
                            break;
                        }
                    }
                }
                if (p < n && s[p] == '.' && p + 1 < n && (isAlpha(s[p + 1]) || s[p + 1] == '%')) {
                    a.expr = atom();
                    return;
                }
            }
        }
        // What remains is label+offset^routine(args). "+3^r" is valid without a label, while "+3"
        // alone is refused below.
        if (peek() != '^')
            a.label = readLabelName();
        if (accept('+'))
            a.offset = atom();
        if (accept('^')) {
            if (peek() == '@')
                fail("indirect routine names are not supported");
            a.routine = readDottedName();
        }
        if (a.label.isEmpty() && a.routine.isEmpty())
            fail("expected an entry reference");
        if (peek() == '(') {
            a.hasCallArgs = true;
            arguments(a.callArgs, true);
        }
    }

    void forArgs(Command &cmd)
    {
        CommandArg a;
        // FOR yields one CommandArg that carries the control variable and all its ranges.
        a.targets.push_back(nameRef(false));
        expect('=');
        for (;;) {
            CommandArg::Range r;
            // "i=1:1:10,20" gives the ranges {1,1,10} and {20}. A start alone is a single value,
            // and without an end the range has no limit.
            r.start = expression();
            if (accept(':')) {
                r.increment = expression();
                if (accept(':'))
                    r.end = expression();
            }
            a.ranges.push_back(std::move(r));
            if (!accept(','))
                break;
        }
        cmd.args.push_back(std::move(a));
    }

    void writeArgs(Command &cmd)
    {
        for (;;) {
            bool any = false;
            // Format characters may follow one another without commas, and each becomes an
            // argument of its own: "w !!" yields two.
            while (peek() == '!' || peek() == '#') {
                CommandArg a;
                a.mode = s[pos++];
                cmd.args.push_back(std::move(a));
                any = true;
            }
            if (peek() == '?') {
                ++pos;
                CommandArg a;
                a.mode = '?';
                a.expr = expression();
                cmd.args.push_back(std::move(a));
            } else if (peek() == '*') {
                ++pos;
                CommandArg a;
                a.mode = '*';
                a.expr = expression();
                cmd.args.push_back(std::move(a));
            } else if (!any || (peek() != ',' && peek() != ' ' && !atLineEnd() && peek() != '}')) {
                CommandArg a;
                a.expr = expression();
                cmd.args.push_back(std::move(a));
            }
            if (!accept(','))
                return;
        }
    }

    void lockArgs(Command &cmd)
    {
        for (;;) {
            CommandArg a;
            // The sign says whether the lock is added or released; without one, mode keeps its
            // default.
            if (peek() == '+' || peek() == '-')
                a.mode = s[pos++];
            if (peek() == '(') {
                ++pos;
                // A parenthesised list is stored in one argument, so its names can be locked
                // together with one timeout.
                for (;;) {
                    a.targets.push_back(nameRef(false));
                    if (accept(','))
                        continue;
                    expect(')');
                    break;
                }
            } else {
                a.targets.push_back(nameRef(false));
            }
            if (accept(':')) {
                // In "::" the timeout is left out, and the second colon is handled below.
                if (peek() != ':')
                    a.timeout = expression();
                if (accept(':'))
                    expression(); // lock type letters: not needed
            }
            cmd.args.push_back(std::move(a));
            if (!accept(','))
                return;
        }
    }

    void mergeArgs(Command &cmd)
    {
        for (;;) {
            CommandArg a;
            a.targets.push_back(nameRef(false));
            expect('=');
            // Both sides of MERGE are references to trees, so the right side is read as a name and
            // not as an expression.
            a.expr = nameRef(false);
            cmd.args.push_back(std::move(a));
            if (!accept(','))
                return;
        }
    }
};

// Errors stop here, so one bad line does not keep the others from parsing.
void parseLineInto(P &p, CommandLine &line)
{
    try {
        p.commandsOfLine(line);
        if (p.peek() == '}')
            p.fail("unexpected }");
    } catch (const ParseError &e) {
        // Commands read before the error are dropped too, along with any block begun on this line,
        // so a line is either complete or marked. The mark must not be empty, because callers test
        // for that.
        line.commands.clear();
        line.syntaxError = e.message.isEmpty() ? QByteArray("syntax") : e.message;
        p.skipToLineEnd();
    }
}

} // namespace

// For code without labels or dot levels. Lines that hold neither commands nor an error are left
// out, so an index in the result is not a line number.
std::shared_ptr<Block> Parser::parseCode(const QByteArray &code)
{
    auto block = std::make_shared<Block>();
    P p(code);
    while (!p.atEnd()) {
        CommandLine line;
        parseLineInto(p, line);
        if (!line.commands.empty() || !line.syntaxError.isEmpty())
            block->lines.push_back(std::move(line));
        // parseLineInto stops at a line end, so every turn passes a line break or reaches the end
        // of the text.
        if (p.peek() == '\r')
            ++p.pos;
        if (p.peek() == '\n')
            ++p.pos;
    }
    return block;
}

std::shared_ptr<Routine> Parser::parseRoutine(const QByteArray &name, const QList<QByteArray> &lines)
{
    return parseRoutine(name, RoutineSource::fromLines(lines));
}

std::shared_ptr<Routine> Parser::parseRoutine(const QByteArray &name, const RoutineSource &source)
{
    auto r = std::make_shared<Routine>();
    r->name = name;
    r->lineCount = source.count;
    // One text line per stored line, and one empty line for each stretch of lines not stored.
    QByteArray text;
    qint64 next = 1;
    // Keeps the entries of r->lines and the lines of text in step. Line breaks inside a stored
    // line become blanks, since an extra one would shift all later entries.
    auto addLine = [&](qint64 number, QByteArray l) {
        RoutineLine rl;
        rl.number = number;
        r->lines.push_back(std::move(rl));
        l.replace('\r', ' ').replace('\n', ' ');
        text += l;
        text += '\n';
    };
    for (const NumberedLine &l : source.lines) {
        if (l.number > next)
            addLine(next, {});
        addLine(l.number, l.text);
        next = l.number + 1;
    }
    if (next <= source.count)
        addLine(next, {});
    const int lineTotal = int(r->lines.size());
    P p(text);
    int lineNo = 0;
    while (lineNo < lineTotal && !p.atEnd()) {
        RoutineLine &rl = r->lines[size_t(lineNo)];
        try {
            // A label has to start in the first column; a line of code starts with a blank or tab.
            if (p.peek() != ' ' && p.peek() != '\t' && !p.atLineEnd() && !p.atComment()) {
                rl.label = p.readLabelName();
                if (rl.label.isEmpty())
                    p.fail("bad label");
                if (p.peek() == '(') {
                    // "f(a, &b)": blanks around the names; '&' marks a parameter meant to be
                    // passed by reference, which the caller decides.
                    rl.hasFormals = true;
                    ++p.pos;
                    p.blanks();
                    if (!p.accept(')')) {
                        for (;;) {
                            p.blanks();
                            // The mark is accepted and not recorded.
                            p.accept('&');
                            rl.formals.push_back(p.readName());
                            p.blanks();
                            if (p.accept(','))
                                continue;
                            p.expect(')');
                            break;
                        }
                    }
                }
                // With duplicate labels the first one wins. The value is an index into r->lines,
                // not a line number. A line whose parameter list fails to parse does not get this
                // far and registers no label.
                if (!r->labels.contains(rl.label))
                    r->labels.insert(rl.label, lineNo);
            }
            p.spaces();
            // Counts the dots of the old block form: " . . s x=1" has level 2, with blanks allowed
            // between the dots.
            while (p.peek() == '.') {
                ++rl.level;
                ++p.pos;
                p.spaces();
            }
        } catch (const ParseError &e) {
            rl.code.syntaxError = e.message;
            p.skipToLineEnd();
        }
        // Reset for each line, so the count afterwards covers just the blocks that began on it.
        p.lineBreaks = 0;
        if (rl.code.syntaxError.isEmpty())
            parseLineInto(p, rl.code);
        // Lines taken by a brace block of this line are not run on their own.
        for (int k = 1; k <= p.lineBreaks && lineNo + k < lineTotal; ++k)
            r->lines[size_t(lineNo + k)].inBlock = true;
        // Moves past the lines the blocks used up. After an error the count still holds the breaks
        // consumed before it, so parsing goes on with the right entry.
        lineNo += 1 + p.lineBreaks;
        if (p.peek() == '\n')
            ++p.pos;
    }
    return r;
}

ExprP Parser::parseExpression(const QByteArray &text)
{
    P p(text);
    ExprP e = p.expression();
    // The whole text has to be one expression; even a trailing blank is refused. Errors reach the
    // caller as ParseError.
    if (!p.atEnd())
        throw ParseError{"unexpected text after the expression"};
    return e;
}

} // namespace devserver
