#pragma once

// The parsed form of ObjectScript code: expressions, commands, lines and routines.

#include <QByteArray>
#include <QHash>

#include <memory>
#include <vector>

namespace devserver {

class Pattern;
struct FunctionDef;
struct SpecialDef;
struct CommandDef;

enum class ExprKind : unsigned char {
    String, // text: the literal
    Number, // text: canonical number
    Local, // text: name; args: subscripts
    Global, // text: name without '^'; args: subscripts; a: namespace (extended reference)
    Special, // text: upper-case full name of a special variable ("$HOROLOG")
    Indirect, // a: expression whose value is code (name or expression); args: subscripts of @x@(...)
    Unary, // text: operator ("-", "+", "'"); a: operand
    Binary, // text: operator; a, b
    Match, // text: "?" or "'?"; a: value; pattern: parsed literal pattern, or b: @expression
    Function, // text: upper-case full name ("$PIECE"); args
    Extrinsic, // text: label (may be empty); text2: routine (may be empty); args
    ClassMethod, // text: class name; text2: method; args; call: with parentheses
    Member, // a: object; text2: property or method name; args; call: with parentheses
    ByRef, // a: the referenced variable (Local or Indirect)
    Omitted // an empty argument
};

struct Expr
{
    ExprKind kind = ExprKind::String;
    bool call = false;
    QByteArray text;
    QByteArray text2;
    std::vector<std::unique_ptr<Expr>> args;
    std::unique_ptr<Expr> a, b;
    std::shared_ptr<Pattern> pattern;
    const FunctionDef *function = nullptr; // Function: the intrinsic (null when unknown)
    const SpecialDef *special = nullptr; // Special
};
using ExprP = std::unique_ptr<Expr>;

struct Block;

// One argument of a command; which fields are used depends on the command.
struct CommandArg
{
    ExprP expr; // the value (SET, WRITE, QUIT, IF, XECUTE, HANG, ZN ...)
    std::vector<ExprP> targets; // SET/MERGE targets, KILL/NEW/LOCK names, FOR variable
    ExprP postcondition; // DO/XECUTE/GOTO argument post-condition
    ExprP timeout; // LOCK time-out
    ExprP indirect; // @x argument indirection
    // FOR: one range per comma; DO/GOTO: entry reference.
    struct Range
    {
        ExprP start, increment, end;
    };
    std::vector<Range> ranges;
    QByteArray label, routine; // DO/GOTO entry reference
    ExprP offset; // label+offset
    std::vector<ExprP> callArgs; // DO label(args)
    bool hasCallArgs = false;
    char mode = 0; // WRITE: '!', '#', '?', '*', 0 for an expression; LOCK: '+', '-', 0
    bool exclusive = false; // KILL/NEW (a,b)
};

struct Command
{
    const CommandDef *def = nullptr;
    ExprP postcondition;
    std::vector<CommandArg> args;
    std::vector<std::shared_ptr<Block>> blocks; // braces: IF/ELSEIF/ELSE chain, FOR, WHILE, DO, TRY/CATCH
    std::vector<ExprP> conditions; // ELSEIF conditions, in block order after the first
    ExprP catchVariable; // TRY ... CATCH var
    bool hasElse = false; // IF chain ends with ELSE { }
};

struct CommandLine
{
    std::vector<Command> commands;
    QByteArray syntaxError; // set when the line did not parse: running it raises <SYNTAX>
};

struct Block
{
    std::vector<CommandLine> lines;
};

struct RoutineLine
{
    qint64 number = 0; // line number; a stretch of lines that are not stored is one
        // empty line numbered after its first line
    QByteArray label;
    std::vector<QByteArray> formals;
    bool hasFormals = false;
    int level = 0; // number of leading dots
    bool inBlock = false; // consumed by a brace block of an earlier line
    CommandLine code;
};

struct Routine
{
    QByteArray name;
    std::vector<RoutineLine> lines; // in line number order
    qint64 lineCount = 0;
    QHash<QByteArray, int> labels; // label -> index in lines
    quint64 generation = 0;
};

} // namespace devserver
