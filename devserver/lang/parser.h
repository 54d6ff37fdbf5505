#pragma once

// Parser of ObjectScript: command lines (request text and XECUTE), routines and expressions.
// A line that does not parse keeps its error, so <SYNTAX> is raised only when it runs.

#include "devserver/lang/ast.h"
#include "devserver/lang/routinesource.h"

#include <QByteArray>
#include <QList>

namespace devserver {

struct ParseError
{
    QByteArray message;
};

class Parser
{
public:
    // Command lines separated by CR/LF; braces may span lines.
    static std::shared_ptr<Block> parseCode(const QByteArray &code);
    // A routine from its source lines: a label in the first column, then commands.
    static std::shared_ptr<Routine> parseRoutine(const QByteArray &name, const QList<QByteArray> &lines);
    static std::shared_ptr<Routine> parseRoutine(const QByteArray &name, const RoutineSource &source);
    // A whole text as one expression; throws ParseError.
    static ExprP parseExpression(const QByteArray &text);
    // Full names of a function or special variable from a possibly abbreviated one
    // (empty when unknown).
    static QByteArray functionName(const QByteArray &name);
    static QByteArray specialName(const QByteArray &name);
    static QByteArray commandName(const QByteArray &name);
};

} // namespace devserver
