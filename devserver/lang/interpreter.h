#pragma once

// The ObjectScript interpreter of one job: local variables, the call stack, $TEST, $X/$Y,
// the objects it made, and the evaluation of parsed code (ast.h) against the shared store,
// lock table and class registry.

#include "devserver/lang/ast.h"
#include "devserver/lang/intrinsics.h"
#include "devserver/lang/joboutput.h"
#include "devserver/lang/value.h"
#include "devserver/store/servermutex.h"
#include "devserver/store/steps.h"
#include "devserver/store/store.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace devserver {

class Object;
struct ClassDef;
class MethodArgs;

// A resolved variable reference.
struct Ref
{
    bool global = false;
    bool extended = false; // ^|"ns"|name
    QByteArray ns; // namespace of a global (the job's, or the extended one)
    QByteArray name; // local name, or global name without '^'
    QList<QByteArray> subs;

    QByteArray key() const;
    QByteArray text() const; // $NAME form
};

class Interpreter
{
public:
    Interpreter(Environment &env, int job, const QByteArray &nameSpace);
    ~Interpreter();

    // Request entry points. The caller holds the server mutex through `serverLock`, which
    // LOCK and HANG release while they wait.
    Value evaluate(const QByteArray &expression);
    void execute(const QByteArray &code);
    void setVariable(const QByteArray &name, const QByteArray &value);
    void killVariable(const QByteArray &name);

    void setOutput(JobOutput *out) { FOut = out; }
    JobOutput *output() const { return FOut; }
    void setServerLock(std::unique_lock<ServerMutex> *lock) { FServerLock = lock; }

    Environment &environment() { return FEnv; }
    int job() const { return FJob; }
    QByteArray nameSpace() const { return FNameSpace; }
    void setNameSpace(const QByteArray &ns); // raises <NAMESPACE>
    void setClientAddress(const QByteArray &a) { FClientAddress = a; }
    QByteArray clientAddress() const { return FClientAddress; }
    void setLastError(const QByteArray &text) { FZError = text; }
    // The transaction level ($TLEVEL) that TSTART, TCOMMIT and TROLLBACK move. The job keeps the
    // writes of an open transaction past the end of its request and publishes them with the
    // request that brings the level back to 0 (devserver/lang/job.cpp).
    int transactionLevel() const { return FTLevel; }
    // The job dropped the transaction's writes with a failed request: none is open.
    void transactionLost() { FTLevel = 0; }

    // For native classes and library code.
    [[noreturn]] void raise(const QByteArray &code, const QByteArray &detail = {}) const;
    void write(const QByteArray &text);
    std::shared_ptr<Object> newObject(const ClassDef *cls);
    // Gives an object made without an object reference (a member of a definition read with its
    // class) one, as it is handed to ObjectScript.
    void giveReference(const std::shared_ptr<Object> &o);
    std::shared_ptr<Object> objectByOref(int oref) const;
    Value callClassMethod(const QByteArray &className, const QByteArray &method, MethodArgs &args);
    Value callMethod(const std::shared_ptr<Object> &obj, const QByteArray &method, MethodArgs &args);
    Value property(const std::shared_ptr<Object> &obj, const QByteArray &name);
    void setProperty(const std::shared_ptr<Object> &obj, const QByteArray &name, const Value &v);
    // A node of a multidimensional property, ".Name(subscripts)".
    void setPropertyNode(const std::shared_ptr<Object> &obj, const Expr &e, const Value &v);
    QByteArray propertyNodeKey(const std::shared_ptr<Object> &obj, const Expr &e);

    // Variable access by reference.
    std::optional<Value> get(const Ref &r);
    void set(const Ref &r, const Value &v);
    // A global counter (see Store::count): next(current value) is stored and answered.
    QByteArray count(const Ref &r, const std::function<Value(const std::optional<Value> &)> &next);
    void kill(const Ref &r);
    int data(const Ref &r);
    std::optional<QByteArray> order(const Ref &r, int direction);
    std::optional<Ref> query(const Ref &r, int direction);
    void merge(const Ref &to, const Ref &from);
    Ref parseReference(const QByteArray &text); // "x(1)", "^g("a")" -> Ref; raises <SYNTAX>

    // Releases the server mutex around a wait (LOCK with time-out, HANG): the current store
    // transaction is committed first and a new one begun afterwards.
    void withoutServerLock(const std::function<void()> &wait);

    // Ends a LOCK or HANG wait of the running request with <INTERRUPT>; any thread.
    void interrupt() { FInterrupt = true; }
    void clearInterrupt() { FInterrupt = false; }
    // Raises <INTERRUPT> when interrupt() was called (and clears it).
    void pollInterrupt() { checkInterrupt(); }
    // One row of a streamed function ("fl" request).
    void row(const QByteArray &row);
    // Runs a routine given as source lines for one extrinsic call of its first label, which
    // must be `name` (how the listener's $$CallFunc runs the studio's query text), and returns
    // the value it quits with. The routine is gone afterwards.
    Value callTemporaryRoutine(const QByteArray &name, const QList<QByteArray> &lines);

private:
    // One DO, extrinsic call or XECUTE: what NEW and formal parameters hid, to be restored.
    struct Frame
    {
        std::vector<std::pair<QByteArray, LocalArrayP>> saved; // in the order they were hidden
        bool savedAll = false;
        QHash<QByteArray, LocalArrayP> all; // argumentless or exclusive NEW
        std::shared_ptr<Routine> routine;
        int line = -1;
        int level = 0;
        bool extrinsic = false;
        bool restoreTest = false;
        bool savedTest = false;
    };

    // expressions
    Value eval(const Expr &e);
    Value evalBinary(const Expr &e, const Value &left);
    Value evalMatch(const Expr &e, const Value &left);
    bool truthOf(const QByteArray &op, const Value &a, const Value &b) const; // = < > [ ] ]] & !
    Value evalFunction(const Expr &e);
    Value evalSpecial(const Expr &e);
    Value evalExtrinsic(const Expr &e);
    Value evalMember(const Expr &e);
    Value evalClassMethod(const Expr &e);
    // allowEmptyLast: $ORDER and $QUERY start from an empty last subscript.
    Ref resolve(const Expr &e, bool allowEmptyLast = false);
    bool isReference(const Expr &e) const;
    void checkSubscriptLength(const Ref &r) const; // raises <SUBSCRIPT>
    void buildArgs(const std::vector<ExprP> &args, MethodArgs &out);
    LocalArrayP byRefArray(const Expr &e);
    QByteArray subscript(const Expr &e, bool allowEmpty = false);
    std::shared_ptr<Object> objectOf(const Value &v) const;
    const Expr &cachedExpression(const QByteArray &text);
    std::shared_ptr<Block> cachedCode(const QByteArray &code);
    static QList<QByteArray> targetNames(const CommandArg &a);

    // commands
    Flow runBlock(const Block &b);
    Flow runLine(const CommandLine &line, size_t from);
    Flow runCommand(const CommandLine &line, size_t index, bool &lineDone);
    Flow cmdSet(const Command &c);
    Flow cmdKill(const Command &c);
    Flow cmdNew(const Command &c);
    Flow cmdDo(const Command &c);
    Flow cmdFor(const CommandLine &line, size_t index);
    Flow cmdWrite(const Command &c);
    Flow cmdLock(const Command &c);
    Flow cmdMerge(const Command &c);
    Flow cmdIf(const Command &c, bool &lineDone);
    Flow cmdZWrite(const Command &c);
    Flow cmdTry(const Command &c);
    Flow runArgumentIndirection(const QByteArray &command, const Expr &e);
    void assign(const Expr &target, const Value &v);
    void newName(const QByteArray &name);
    void newAllExcept(const QList<QByteArray> &keep);

    // routines and calls
    std::shared_ptr<Routine> loadRoutine(const QByteArray &name);
    // Index in r.lines of label+offset, -1 when there is no such line; `number` gets its line
    // number.
    int findLine(const Routine &r, const QByteArray &label, qint64 offset, qint64 *number = nullptr) const;
    Value call(const QByteArray &routine, const QByteArray &label, qint64 offset, const std::vector<ExprP> &args,
               bool hasArgs, bool extrinsic);
    Flow runRoutine(std::shared_ptr<Routine> routine, int line, int level);
    void pushFrame(bool extrinsic);
    void popFrame();
    Flow xecute(const QByteArray &code);
    QByteArray location() const;
    void checkInterrupt();
    // Between commands and loop passes: the step hook (devserver/store/steps.h).
    static void checkpoint() { steps::step(); }

    QByteArray functionPieceSet(const Expr &f, const Value &v);

    Environment &FEnv;
    int FJob;
    QByteArray FNameSpace;
    QByteArray FClientAddress;
    JobOutput *FOut = nullptr;
    std::unique_lock<ServerMutex> *FServerLock = nullptr;

    QHash<QByteArray, LocalArrayP> FLocals;
    std::vector<Frame> FFrames;
    bool FTest = false;
    int FTLevel = 0;
    int FX = 0, FY = 0;
    QByteArray FZError;
    QByteArray FCaught; // the error of the CATCH block running, for an argumentless THROW
    QByteArray FZReference;
    Value FReturnValue;
    bool FHasReturnValue = false;
    std::shared_ptr<Routine> FGotoRoutine;
    int FGotoLine = -1;
    int FCallDepth = 0;
    int FIndirection = 0;
    int FNesting = 0; // see Nesting
    struct IndirectionLevel;
    struct Nesting;
    void enterNesting(int cost);
    void beginRequest();
    std::atomic_bool FInterrupt{false};

    int FNextOref = 1;
    QHash<int, std::weak_ptr<Object>> FObjects;
    // Object references of ended objects are swept once the table grows past this: twice what
    // the last sweep left, so that making many live objects costs a sweep per doubling, not one
    // per object.
    qsizetype FSweepObjectsAt = 4096;

    struct CachedRoutine
    {
        std::shared_ptr<Routine> routine;
        quint64 generation = 0;
    };
    QHash<QByteArray, CachedRoutine> FRoutines;
    QHash<QByteArray, std::shared_ptr<Routine>> FTemporaryRoutines;
    QHash<QByteArray, std::shared_ptr<Block>> FCodeCache;
    QHash<QByteArray, std::shared_ptr<Expr>> FExprCache;

    friend class FunctionCall;
    friend class LanguageTables;
};

} // namespace devserver
