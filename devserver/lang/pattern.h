#pragma once

// The '?' pattern match: repetition counts (n, n.m, .m, n., .) of code letters
// (A alphabetic, N digit, P punctuation, L lower case, U upper case, C control, E any),
// string literals and alternations "(p1,p2)".

#include <QByteArray>

#include <memory>
#include <optional>
#include <vector>

namespace devserver {

class Pattern
{
public:
    // Compiles the pattern that begins at pos in text and moves pos past it. Returns null
    // when no valid pattern starts there.
    static std::shared_ptr<Pattern> compile(const QByteArray &text, int &pos);
    // The whole text as a pattern (for @ indirection); null when it is not one.
    static std::shared_ptr<Pattern> compile(const QByteArray &text);

    // nullopt when matching would take too many steps (nested open-ended counts on a long
    // value): the caller reports <COMPLEX PATTERN>.
    std::optional<bool> matches(const QByteArray &value) const;

    struct Atom
    {
        int min = 1, max = 1;
        unsigned codes = 0; // bit per code letter
        QByteArray literal; // when codes == 0 and no alternatives
        std::vector<std::vector<Atom>> alternatives; // when not empty
    };

private:
    std::vector<Atom> FAtoms;
};

} // namespace devserver
