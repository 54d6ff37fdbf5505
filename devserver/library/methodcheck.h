#pragma once

// The class compiler's check of method code, done as a routine's compile checks its lines: the
// macros of the class's include files and of the method's own #define lines are expanded
// (`#if 0` ... `#endif` is left out), a use of a macro nobody defines is a fault, and each
// expanded line is parsed, so an unknown command, an unbalanced quote or parenthesis is a fault.
// One line per fault, naming the class, the method and the line within it.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSet>

namespace devserver {

class Store;

class MethodCodeCheck
{
public:
    MethodCodeCheck(const Store &store, const QByteArray &nameSpace);

    // Takes the defines of an include file (and of the files it includes). False when the file
    // is not there.
    bool addInclude(const QByteArray &name);

    // How many lines of a method are parsed at once; a brace block longer than that takes more.
    static constexpr qsizetype PieceLines = 32;

    // A method's code (lines ending in CR LF or LF), checked a piece at a time with a step between
    // pieces; codeMode "expression" checks the lines as one expression. Answers the error lines,
    // empty when the code is sound.
    QList<QByteArray> check(const QByteArray &className, const QByteArray &method, QByteArrayView code,
                            const QByteArray &codeMode) const;

    struct Macro
    {
        bool takesArgs = false;
        QList<QByteArray> params;
        QByteArray body;
    };

    // A line with every macro use replaced by its text; `undefined` gets the first macro name
    // that is not defined (the line is then left as it stands).
    QByteArray expand(const QByteArray &line, const QHash<QByteArray, Macro> &macros, QByteArray *undefined) const;

    // Reads a #define line ("#define NAME body", "#define NAME(a,b) body", "#def1arg ...").
    static bool readDefine(const QByteArray &directive, QHash<QByteArray, Macro> &macros);

private:
    bool readInclude(const QByteArray &name, QHash<QByteArray, Macro> &macros, QSet<QByteArray> &included,
                     int depth) const;

    const Store &FStore;
    QByteArray FNameSpace;
    QHash<QByteArray, Macro> FMacros;
    QSet<QByteArray> FIncluded;
};

} // namespace devserver
