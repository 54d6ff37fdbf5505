#pragma once

// The language's names: intrinsic functions, special variables and commands. Each is one
// entry of a table, looked up by its full or abbreviated name when code is parsed; the parsed
// code keeps the entry, and running it calls the entry's function.

#include <QByteArray>

#include <cstddef>
#include <vector>

namespace devserver {

class Interpreter;
class FunctionCall;
struct CommandLine;
struct Value;

// The code page the server keeps its 8-bit text in: the studio's (KESTRIN_CODEPAGE,
// windows-1251 by default).
QByteArray serverCodePage();
// Whether a byte from 0x80 up is a letter of that code page: names (locals, properties,
// methods) take such letters as they take ASCII ones.
bool isCodePageLetter(char c);

// How a command or block ends.
enum class Flow { Normal, Quit, Return, Continue, Goto };

// How a function's arguments are written.
enum class ArgumentForm : unsigned char {
    Plain, // expressions
    ByReference, // expressions or .name
    Pairs, // $SELECT(condition:value,...)
    SubjectAndPairs, // $CASE(subject,value:result,...,:default)
    EntryReference, // $TEXT(label+offset^routine)
};

struct FunctionDef
{
    const char *name; // full name, upper case ("PIECE")
    const char *abbreviation; // nullptr when it has none
    int minArgs; // arguments that must be given
    int maxArgs; // -1: any number
    ArgumentForm form;
    Value (FunctionCall::*run)();
};

struct SpecialDef
{
    const char *name;
    const char *abbreviation;
    Value (*get)(Interpreter &);
    void (*set)(Interpreter &, const Value &); // nullptr: SET refuses it
};

// How a command's arguments are written.
enum class CommandSyntax : unsigned char {
    None, // no arguments
    Set, // SET targets=value
    Names, // KILL, NEW, ZKILL, ZWRITE: variable names
    Entries, // DO, GOTO: entry references with post-conditions
    For, // FOR var=ranges
    Write, // WRITE with ! # ? * formats
    Lock, // LOCK +-names:time-out
    Merge, // MERGE target=source
    Expressions, // comma-separated expressions
    Single, // one expression (QUIT, RETURN, THROW)
    Devices, // USE, OPEN, CLOSE: a device and its parameters
    Refused, // READ, JOB, VIEW: parsed over, refused when run
};

struct CommandDef
{
    const char *name;
    const char *abbreviation;
    CommandSyntax syntax;
    // Runs commands[index] of the line; lineDone ends the rest of the line (IF, ELSE, FOR).
    Flow (*run)(Interpreter &, const CommandLine &line, size_t index, bool &lineDone);
};

// The functions' table.
const std::vector<FunctionDef> &functionTable();

// Look-ups by upper-case full or abbreviated name; nullptr when unknown.
const FunctionDef *findFunction(const QByteArray &name);
const SpecialDef *findSpecial(const QByteArray &name);
const CommandDef *findCommand(const QByteArray &name);

} // namespace devserver
