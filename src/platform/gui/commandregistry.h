#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "platform/gui/commandids.h"

#include <exception>
#include <functional>
#include <optional>

class QAction;

// The shell's commands. Each command (menu item, tool button, shortcut) is registered once under
// its id, which is the object name of its action; the window lays out its menus and tool bars
// from these actions. The areas register, for each context (a page of the window) where they act,
// the handler that does the work there and the rule that says when it can; a handler for
// AnyContext serves the contexts that have none of their own. A command given contexts
// (SetContexts: the window's page table) acts in those alone, its AnyContext handler included.
//
// The registry alone says what is enabled: a command is enabled in a context when it acts there,
// its conditions hold, a handler serves it there and that handler's rule holds; a command without
// work is never shown enabled. Triggering the action runs the handler of the context shown at that
// moment, inside Run, so that nothing a handler throws unwinds through Qt's signal machinery.
class TCommandRegistry : public QObject
{
    Q_OBJECT
public:
    static constexpr int AnyContext = -1;
    using THandler = std::function<void()>;
    using TRule = std::function<bool()>;

    explicit TCommandRegistry(QObject *parent = nullptr);
    ~TCommandRegistry() override;

    // A new command: its action (owned by owner, or by the registry) with text and shortcut.
    QAction *Register(TCommandId id, const QString &text, const QKeySequence &shortcut = {}, QObject *owner = nullptr);
    // A command whose action exists already; its object name is the id (EUnknownCommand when it
    // names no command).
    QAction *Register(QAction *action);
    // An action that does its own work when triggered (an area's menu or pop-up item): the
    // registry keeps it enabled by its rule, in every context, and tells Ran after it ran.
    void RegisterOwnWork(QAction *action, const TRule &enabled);
    QAction *Action(TCommandId id) const;
    QStringList Ids() const;
    // The status-bar hint and the help context of a command.
    void SetHint(TCommandId id, const QString &hint);
    void SetHelpContext(TCommandId id, int context);
    static int HelpContext(const QAction *action);

    // The work of a command in a context; a second handler for the same context replaces the
    // first. Without a rule the handler can always run.
    void AddHandler(TCommandId id, int context, const THandler &handler, const TRule &enabled = {});
    void AddHandler(const QList<TCommandId> &ids, int context, const THandler &handler, const TRule &enabled = {});
    // Replaces the rule of the handler registered for that context.
    void SetRule(TCommandId id, int context, const TRule &enabled);
    // The handler that serves the command in that context (its own or AnyContext's).
    bool HasHandler(TCommandId id, int context) const;
    bool HasAnyHandler(TCommandId id) const;
    // The contexts with a handler of their own.
    QList<int> HandlerContexts(TCommandId id) const;
    // The contexts where the commands act; a command given none acts wherever it has a handler.
    void SetContexts(const QList<TCommandId> &ids, const QList<int> &contexts);
    // What a command needs in every context besides its handler's rule (what the window shows
    // beyond the page); asked before the rule.
    void AddCondition(TCommandId id, const TRule &condition);

    // The context shown now; the window fills it (by default AnyContext).
    std::function<int()> CurrentContext;
    // Whether the command would be enabled in the current context.
    bool Enabled(TCommandId id) const;
    // Sets every command's enabled state for the current context.
    void Update();

    // Runs work; what it throws is shown once through ShowError and goes no further.
    void Run(const std::function<void()> &work) const;
    // By default: the user's and the server's errors in a message box, anything else to the
    // crash handler's report.
    std::function<void(std::exception_ptr)> ShowError;

signals:
    // A command's handler has run (also when it threw); the window brings the states up to date.
    void Ran(const QString &id);

private:
    struct THandlerEntry
    {
        THandler Handler;
        TRule Enabled;
    };
    struct TCommand
    {
        QPointer<QAction> Action;
        QHash<int, THandlerEntry> Handlers;
        std::optional<QList<int>> Contexts;
        QList<TRule> Conditions;
    };
    const THandlerEntry *HandlerFor(const TCommand &command, int context) const;
    bool Live(const QString &id) const;
    bool EnabledNow(const QString &id) const;
    bool EnabledIn(const TCommand &command, int context) const;
    void Trigger(const QString &id);
    int Context() const;

    QHash<QString, TCommand> FCommands;
    QStringList FOrder;
};
