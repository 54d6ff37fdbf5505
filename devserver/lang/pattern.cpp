/*
 * Compiles pattern-match text into a tree of atoms and tests whole values against it by
 * backtracking. A recursive-descent parser reads each atom as a repeat count followed by class
 * letters, a quoted literal or parenthesised alternatives. Matching runs in continuation-passing
 * style: every step gets a callback for the rest of the pattern, and a false result makes the
 * caller try another repeat count or alternative. A per-thread step count and a stack check end a
 * costly match by exception, which becomes an empty optional.
 */
#include "devserver/lang/pattern.h"

#include "devserver/lang/number.h"
#include "devserver/limits.h"
#include "devserver/store/depth.h"

#include <functional>
#include <limits>

namespace devserver {

namespace {

// One bit per class, so that letters written together combine: 1AN is one character that is a
// letter or a digit.
enum Code : unsigned { A = 1, N = 2, P = 4, L = 8, U = 16, C = 32, E = 64 };

int codeBit(char c)
{
    switch (c) {
    case 'A':
    case 'a':
        return A;
    case 'N':
    case 'n':
        return N;
    case 'P':
    case 'p':
        return P;
    case 'L':
    case 'l':
        return L;
    case 'U':
    case 'u':
        return U;
    case 'C':
    case 'c':
        return C;
    case 'E':
    case 'e':
        return E;
    default:
        return 0;
    }
}

bool readNumber(const QByteArray &t, int &pos, int &value)
{
    if (pos >= t.size() || !isDigit(t[pos]))
        return false;
    value = 0;
    while (pos < t.size() && isDigit(t[pos])) {
        // The cap is applied at every digit, so a long digit run cannot overflow int.
        value = std::min(value * 10 + (t[pos] - '0'), 1000000);
        ++pos;
    }
    return true;
}

bool parseSequence(const QByteArray &t, int &pos, std::vector<Pattern::Atom> &atoms, bool nested);

// Works on a copy of the position and moves pos only on success. Bounds: 3N gives 3..3, 1.3N gives
// 1..3, .3N gives 0..3, and 2.N has no upper limit.
bool parseAtom(const QByteArray &t, int &pos, Pattern::Atom &atom)
{
    int p = pos;
    int a = 0, b = 0;
    const bool hasMin = readNumber(t, p, a);
    if (p < t.size() && t[p] == '.') {
        ++p;
        atom.min = hasMin ? a : 0;
        atom.max = readNumber(t, p, b) ? b : std::numeric_limits<int>::max();
    } else if (hasMin) {
        atom.min = atom.max = a;
    } else {
        return false;
    }
    if (p >= t.size())
        return false;
    if (t[p] == '"') {
        ++p;
        QByteArray lit;
        for (;;) {
            if (p >= t.size())
                return false;
            if (t[p] == '"') {
                // A doubled quote stands for one quote inside the literal; a single one ends it.
                if (p + 1 < t.size() && t[p + 1] == '"') {
                    lit += '"';
                    p += 2;
                    continue;
                }
                ++p;
                break;
            }
            lit += t[p++];
        }
        atom.literal = lit;
    } else if (t[p] == '(') {
        ++p;
        for (;;) {
            std::vector<Pattern::Atom> alt;
            // The inner sequence stops at the first character that cannot start an atom, which
            // here must be a comma or the closing parenthesis. An empty alternative, as in (1A,),
            // fails the whole atom.
            if (!parseSequence(t, p, alt, true))
                return false;
            atom.alternatives.push_back(std::move(alt));
            if (p < t.size() && t[p] == ',') {
                ++p;
                continue;
            }
            if (p < t.size() && t[p] == ')') {
                ++p;
                break;
            }
            return false;
        }
    } else if (codeBit(t[p])) {
        while (p < t.size() && codeBit(t[p]))
            atom.codes |= unsigned(codeBit(t[p++]));
    } else {
        return false;
    }
    // Rejects reversed bounds such as 3.1N.
    if (atom.min > atom.max)
        return false;
    pos = p;
    return true;
}

bool parseSequence(const QByteArray &t, int &pos, std::vector<Pattern::Atom> &atoms, bool nested)
{
    for (;;) {
        Pattern::Atom atom;
        int p = pos;
        if (!parseAtom(t, p, atom))
            break;
        atoms.push_back(std::move(atom));
        pos = p;
    }
    Q_UNUSED(nested);
    return !atoms.empty();
}

// Bytes from 128 up match E alone, as the other classes test ASCII ranges.
bool charMatches(unsigned codes, uchar c)
{
    if (codes & E)
        return true;
    const bool upper = c >= 'A' && c <= 'Z';
    const bool lower = c >= 'a' && c <= 'z';
    if ((codes & U) && upper)
        return true;
    if ((codes & L) && lower)
        return true;
    if ((codes & A) && (upper || lower))
        return true;
    if ((codes & N) && c >= '0' && c <= '9')
        return true;
    if ((codes & C) && (c < 32 || c == 127))
        return true;
    if ((codes & P) && c >= 32 && c < 127 && !upper && !lower && !(c >= '0' && c <= '9'))
        return true;
    return false;
}

using Cont = std::function<bool(int)>;

struct TooComplex
{};
constexpr long StepLimit = limits::MaxPatternSteps;
thread_local long matchSteps = 0;

bool matchSequence(const std::vector<Pattern::Atom> &atoms, size_t i, const QByteArray &v, int pos, const Cont &k);

// One occurrence of atom at pos; k receives each possible end.
bool matchOnce(const Pattern::Atom &atom, const QByteArray &v, int pos, const Cont &k)
{
    // Each character matched is a level of recursion: a long value stops at the stack's reserve.
    if (++matchSteps > StepLimit || depth::stackNearlyFull())
        throw TooComplex{};
    if (!atom.alternatives.empty()) {
        for (const auto &alt : atom.alternatives)
            if (matchSequence(alt, 0, v, pos, k))
                return true;
        return false;
    }
    if (atom.codes) {
        if (pos < v.size() && charMatches(atom.codes, uchar(v[pos])))
            return k(pos + 1);
        return false;
    }
    // Near the end mid() returns fewer bytes, so a literal longer than the remaining text compares
    // unequal.
    if (v.mid(pos, atom.literal.size()) == atom.literal)
        return k(pos + int(atom.literal.size()));
    return false;
}

bool matchRepeat(const Pattern::Atom &atom, int count, const QByteArray &v, int pos, const Cont &k)
{
    // Tries the fewest repeats first and takes another only if the rest fails. With .N1"5" on 155,
    // zero and one digit fail, then two digits leave the final 5 for the literal.
    if (count >= atom.min && k(pos))
        return true;
    if (count >= atom.max || pos > v.size())
        return false;
    return matchOnce(atom, v, pos, [&](int next) {
        // Below the minimum an empty occurrence still counts, so 3"" can match an empty value.
        if (next == pos && count >= atom.min)
            return false; // an empty occurrence cannot make progress
        return matchRepeat(atom, count + 1, v, next, k);
    });
}

bool matchSequence(const std::vector<Pattern::Atom> &atoms, size_t i, const QByteArray &v, int pos, const Cont &k)
{
    if (i == atoms.size())
        return k(pos);
    // The lambda captures by reference, which holds because it is called only while this frame is
    // alive.
    return matchRepeat(atoms[i], 0, v, pos, [&](int next) { return matchSequence(atoms, i + 1, v, next, k); });
}

} // namespace

// On success pos is left just after the pattern, so a caller can go on reading the text there; on
// failure it is unchanged.
std::shared_ptr<Pattern> Pattern::compile(const QByteArray &text, int &pos)
{
    auto p = std::make_shared<Pattern>();
    int q = pos;
    if (!parseSequence(text, q, p->FAtoms, false))
        return nullptr;
    pos = q;
    return p;
}

std::shared_ptr<Pattern> Pattern::compile(const QByteArray &text)
{
    int pos = 0;
    auto p = compile(text, pos);
    return p && pos == text.size() ? p : nullptr;
}

// An empty optional means the match was abandoned undecided, which differs from false.
std::optional<bool> Pattern::matches(const QByteArray &value) const
{
    const int end = int(value.size());
    matchSteps = 0;
    try {
        // The last continuation accepts only the end of the value, so a matching prefix is not
        // enough.
        return matchSequence(FAtoms, 0, value, 0, [end](int p) { return p == end; });
    } catch (const TooComplex &) {
        return std::nullopt;
    }
}

} // namespace devserver
