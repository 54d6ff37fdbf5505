/*
 * Evaluates a parsed expression tree to a Value. eval dispatches on the kind of node: it answers
 * literals, variables, indirection and unary operators itself, folds operator chains through
 * evalBinary and evalMatch, and hands the remaining kinds to methods of their own. evalBinary
 * settles && and || first and uses truthOf for the comparisons and their negations. Failures leave
 * through raise with a language error code.
 */
#include "devserver/lang/interpreterparts.h"

#include "devserver/lang/pattern.h"
#include "devserver/store/collation.h"

namespace devserver {

// ---- expressions -------------------------------------------------------------------------

Value Interpreter::eval(const Expr &e)
{
    Nesting nesting(*this);
    switch (e.kind) {
    case ExprKind::String:
    case ExprKind::Number:
        return Value(e.text);
    case ExprKind::Local:
    case ExprKind::Global: {
        const Ref r = resolve(e);
        auto v = get(r);
        if (!v)
            raise("<UNDEFINED>", r.text());
        return *v;
    }
    case ExprKind::Indirect: {
        // Without call the operand's value is itself expression text: the operand is evaluated to
        // get the text, and the parsed text is evaluated in turn. Otherwise the node stands for a
        // variable and is read like one.
        if (!e.call) {
            const QByteArray text = eval(*e.a).text;
            IndirectionLevel level(*this);
            return eval(cachedExpression(text));
        }
        const Ref r = resolve(e);
        auto v = get(r);
        if (!v)
            raise("<UNDEFINED>", r.text());
        return *v;
    }
    case ExprKind::Special:
        return evalSpecial(e);
    case ExprKind::Unary: {
        const Value v = eval(*e.a);
        switch (e.text[0]) {
        case '-':
            return Value::number(-v.toNumber());
        case '+':
            return Value::number(v.toNumber());
        default:
            return Value::boolean(!v.isTrue());
        }
    }
    case ExprKind::Binary:
    case ExprKind::Match: {
        // Operators chain to the left ("1+2*3" is ((1+2)*3)): walk the chain without
        // recursing, so a long expression cannot exhaust the stack.
        std::vector<const Expr *> chain;
        const Expr *cur = &e;
        while (cur->kind == ExprKind::Binary || cur->kind == ExprKind::Match) {
            chain.push_back(cur);
            cur = cur->a.get();
        }
        Value acc = eval(*cur);
        // Nodes were collected from the outermost inwards, so they are applied in reverse: for
        // 1+2*3 acc goes from 1 to 3 to 9.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            acc = (*it)->kind == ExprKind::Match ? evalMatch(**it, acc) : evalBinary(**it, acc);
        return acc;
    }
    case ExprKind::Function:
        return evalFunction(e);
    case ExprKind::Extrinsic:
        return evalExtrinsic(e);
    case ExprKind::ClassMethod:
        return evalClassMethod(e);
    case ExprKind::Member:
        return evalMember(e);
    case ExprKind::ByRef:
    case ExprKind::Omitted:
        raise("<SYNTAX>");
    }
    raise("<SYNTAX>");
}

namespace {

QByteArray collationKey(const QByteArray &s)
{
    // An empty string keeps an empty key, which compares below any key with bytes in it.
    QByteArray k;
    if (!s.isEmpty())
        collation::appendSubscript(k, s);
    return k;
}

} // namespace

bool Interpreter::truthOf(const QByteArray &op, const Value &a, const Value &b) const
{
    // Equality compares text, so 1 and "01" differ, while < and > compare numbers.
    if (op == "=")
        return a.text == b.text;
    if (op == "<")
        return a.toNumber() < b.toNumber();
    if (op == ">")
        return a.toNumber() > b.toNumber();
    if (op == "[")
        return a.text.contains(b.text);
    if (op == "]")
        return a.text > b.text;
    if (op == "]]")
        return collationKey(a.text) > collationKey(b.text); // "sorts after"
    if (op == "&")
        return a.isTrue() && b.isTrue();
    if (op == "!")
        return a.isTrue() || b.isTrue();
    raise("<SYNTAX>");
}

Value Interpreter::evalMatch(const Expr &e, const Value &v)
{
    std::shared_ptr<Pattern> p = e.pattern;
    if (!p) {
        // With no pattern stored on the node, it comes from the right operand, which is evaluated
        // and compiled each time this node runs.
        p = Pattern::compile(eval(*e.b).text);
        if (!p)
            raise("<SYNTAX>");
    }
    const std::optional<bool> m = p->matches(v.text);
    // No answer at all is different from no match and has its own error.
    if (!m)
        raise("<COMPLEX PATTERN>");
    return Value::boolean(e.text == "?" ? *m : !*m);
}

Value Interpreter::evalBinary(const Expr &e, const Value &a)
{
    const QByteArray &op = e.text;
    // These two are decided before the right operand is evaluated, so its side effects do not
    // happen when the left side settles the result. The operators & and ! go through truthOf with
    // both sides evaluated.
    if (op == "&&") {
        if (!a.isTrue())
            return Value::boolean(false);
        return Value::boolean(eval(*e.b).isTrue());
    }
    if (op == "||") {
        if (a.isTrue())
            return Value::boolean(true);
        return Value::boolean(eval(*e.b).isTrue());
    }
    const Value b = eval(*e.b);
    try {
        switch (op[0]) {
        case '_': {
            if (a.text.size() + b.text.size() > MaxStringLength)
                raise("<MAXSTRING>");
            return Value(a.text + b.text);
        }
        case '+':
            return Value::number(a.toNumber() + b.toNumber());
        case '-':
            return Value::number(a.toNumber() - b.toNumber());
        case '*':
            // Two characters mean **, the power operator.
            if (op.size() == 2)
                return Value::number(a.toNumber().power(b.toNumber()));
            return Value::number(a.toNumber() * b.toNumber());
        case '/':
            return Value::number(a.toNumber() / b.toNumber());
        case '\\':
            return Value::number(a.toNumber().intDiv(b.toNumber()));
        case '#':
            return Value::number(a.toNumber().modulo(b.toNumber()));
        case '=':
        case '[':
        case ']':
        case '&':
        case '!':
            return Value::boolean(truthOf(op, a, b));
        case '<':
        case '>':
            if (op.size() == 2) // <= and >= are the negations of > and <
                return Value::boolean(!truthOf(op[0] == '<' ? ">" : "<", a, b));
            return Value::boolean(truthOf(op, a, b));
        case '\'':
            // The leading quote negates the operator after it: '= is tested as = and the answer
            // reversed.
            return Value::boolean(!truthOf(op.mid(1), a, b));
        default:
            break;
        }
    } catch (const NumberError &n) {
        // Number arithmetic reports failure by throwing; evalFunction turns the same kinds into
        // the same codes.
        if (n.kind == NumberError::Divide)
            raise("<DIVIDE>");
        if (n.kind == NumberError::MaxNumber)
            raise("<MAXNUMBER>");
        raise("<ILLEGAL VALUE>");
    }
    raise("<SYNTAX>");
}

Value Interpreter::evalSpecial(const Expr &e) { return e.special->get(*this); }

} // namespace devserver
