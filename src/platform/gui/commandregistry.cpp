/*
 * Maps command names to their actions, handlers and rules, and decides from these what is enabled
 * and what a trigger runs. Actions and handlers may arrive in either order, since both create the
 * entry on demand. Update and Trigger share EnabledIn, which picks the entry through HandlerFor
 * and then asks conditions and rule. Handlers and rules run inside Run, which catches what they
 * throw. Ran goes out after the work, so a listener can call Update.
 */
#include "platform/gui/commandregistry.h"

#include "platform/gui/applicationhandler.h"

#include "platform/gui/commandids.h"
#include <QAction>

namespace {

const char *const kHelpContextProperty = "HelpContext";
// Set on an action while some handler serves it: automation and older callers read it.
const char *const kLiveProperty = "KestrinLive";

} // namespace

TCommandRegistry::TCommandRegistry(QObject *parent)
    : QObject(parent)
{
    // ShowUserException answers whether it dealt with the error; only what it declines goes on to
    // HandleException.
    ShowError = [](std::exception_ptr error) {
        if (!TKestrinApplication::ShowUserException(error))
            TKestrinApplication::HandleException(error);
    };
}

TCommandRegistry::~TCommandRegistry() = default;

QAction *TCommandRegistry::Register(TCommandId id, const QString &text, const QKeySequence &shortcut, QObject *owner)
{
    auto *action = new QAction(text, owner ? owner : this);
    // The name must be set before the other Register is called, because that one derives the id
    // from it.
    action->setObjectName(id.Name());
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return Register(action);
}

QAction *TCommandRegistry::Register(QAction *action)
{
    // Throws before anything is stored, so an unknown name leaves the registry unchanged.
    const QString id = TCommandId::FromName(action->objectName()).Name();
    TCommand &command = FCommands[id];
    // Registering the same action twice must not connect triggered twice, or one click would run
    // the handler two times.
    if (command.Action == action)
        return action;
    // AddHandler may have listed the id already, when the handler came before the action.
    if (!FOrder.contains(id))
        FOrder.append(id);
    command.Action = action;
    // Nothing runs it until an area gives it work.
    action->setEnabled(Live(id));
    // Live only says that some handler exists. Context, conditions and rule are not asked here, so
    // the exact state comes with the next Update.
    action->setProperty(kLiveProperty, Live(id));
    connect(action, &QAction::triggered, this, [this, id] { Trigger(id); });
    return action;
}

void TCommandRegistry::RegisterOwnWork(QAction *action, const TRule &enabled)
{
    const QString id = action->objectName();
    TCommand &command = FCommands[id];
    if (!FOrder.contains(id))
        FOrder.append(id);
    // A repeated call with the same action replaces its rule but adds no second connection, which
    // would emit Ran twice per click.
    const bool connected = command.Action == action;
    command.Action = action;
    // An empty handler: the action's own slots run, and only the rule is the registry's.
    command.Handlers.insert(AnyContext, {THandler(), enabled});
    action->setProperty(kLiveProperty, true);
    action->setEnabled(EnabledNow(id));
    // Connected after the area's own slots, so the states follow what the work changed.
    if (!connected)
        connect(action, &QAction::triggered, this, [this, id] { emit Ran(id); });
}

QAction *TCommandRegistry::Action(TCommandId id) const
{
    const auto it = FCommands.constFind(id);
    // The QPointer turns null when the action's owner deletes it, so callers must expect null for
    // a known command too.
    return it == FCommands.constEnd() ? nullptr : it->Action.data();
}

QStringList TCommandRegistry::Ids() const { return FOrder; }

void TCommandRegistry::SetHint(TCommandId id, const QString &hint)
{
    if (QAction *action = Action(id))
        action->setStatusTip(hint);
}

void TCommandRegistry::SetHelpContext(TCommandId id, int context)
{
    if (QAction *action = Action(id))
        action->setProperty(kHelpContextProperty, context);
}

int TCommandRegistry::HelpContext(const QAction *action)
{
    // An action without the property gives an invalid variant, which converts to 0, the same
    // answer as for a null action.
    return action ? action->property(kHelpContextProperty).toInt() : 0;
}

void TCommandRegistry::AddHandler(TCommandId id, int context, const THandler &handler, const TRule &enabled)
{
    const QString name = id.Name();
    TCommand &command = FCommands[name];
    if (!FOrder.contains(name))
        FOrder.append(name);
    command.Handlers.insert(context, {handler, enabled});
    // Without an action yet there is nothing to switch; Register sets the state from the stored
    // handlers later.
    if (command.Action) {
        command.Action->setProperty(kLiveProperty, true);
        command.Action->setEnabled(EnabledNow(name));
    }
}

void TCommandRegistry::AddHandler(const QList<TCommandId> &ids, int context, const THandler &handler,
                                  const TRule &enabled)
{
    for (const TCommandId id : ids)
        AddHandler(id, context, handler, enabled);
}

void TCommandRegistry::SetRule(TCommandId id, int context, const TRule &enabled)
{
    const auto it = FCommands.find(id);
    if (it == FCommands.end())
        return;
    // Looks for this exact context and does not fall back to AnyContext. With no such handler
    // nothing changes, and the action keeps its shown state until the next update.
    const auto handler = it->Handlers.find(context);
    if (handler != it->Handlers.end())
        handler->Enabled = enabled;
}

const TCommandRegistry::THandlerEntry *TCommandRegistry::HandlerFor(const TCommand &command, int context) const
{
    // The context list is checked before the handlers, so it limits AnyContext too. With contexts
    // {1, 2} and handlers for 2 and AnyContext, context 2 gets its own handler, 1 gets
    // AnyContext's and 3 gets none.
    if (command.Contexts && !command.Contexts->contains(context))
        return nullptr;
    auto it = command.Handlers.constFind(context);
    if (it == command.Handlers.constEnd())
        it = command.Handlers.constFind(AnyContext);
    // The pointer leads into the command's hash and is good only until that hash changes.
    return it == command.Handlers.constEnd() ? nullptr : &*it;
}

bool TCommandRegistry::HasHandler(TCommandId id, int context) const
{
    const auto it = FCommands.constFind(id);
    // Says that a handler serves the context, not that the command is enabled: conditions and
    // rules are not asked.
    return it != FCommands.constEnd() && HandlerFor(*it, context);
}

bool TCommandRegistry::HasAnyHandler(TCommandId id) const { return Live(id.Name()); }

bool TCommandRegistry::Live(const QString &id) const
{
    const auto it = FCommands.constFind(id);
    return it != FCommands.constEnd() && !it->Handlers.isEmpty();
}

QList<int> TCommandRegistry::HandlerContexts(TCommandId id) const
{
    const auto it = FCommands.constFind(id);
    return it == FCommands.constEnd() ? QList<int>() : it->Handlers.keys();
}

void TCommandRegistry::SetContexts(const QList<TCommandId> &ids, const QList<int> &contexts)
{
    // An empty list is not the same as no list: it is stored as a restriction that no context
    // meets, so the commands act nowhere.
    for (const TCommandId id : ids)
        FCommands[id.Name()].Contexts = contexts;
}

void TCommandRegistry::AddCondition(TCommandId id, const TRule &condition)
{
    FCommands[id.Name()].Conditions.append(condition);
}

int TCommandRegistry::Context() const { return CurrentContext ? CurrentContext() : AnyContext; }

bool TCommandRegistry::EnabledIn(const TCommand &command, int context) const
{
    const THandlerEntry *handler = HandlerFor(command, context);
    if (!handler)
        return false;
    // A rule that throws counts as false: what it threw is shown.
    const auto holds = [this](const TRule &rule) {
        // Starts as false, so a rule that throws before the assignment leaves the answer at false.
        bool result = false;
        Run([&] { result = rule(); });
        return result;
    };
    // Conditions are asked in the order they were added and the first false one ends the check, so
    // later ones and the handler's rule may not run at all.
    for (const TRule &condition : command.Conditions)
        if (!holds(condition))
            return false;
    return !handler->Enabled || holds(handler->Enabled);
}

bool TCommandRegistry::Enabled(TCommandId id) const { return EnabledNow(id.Name()); }

bool TCommandRegistry::EnabledNow(const QString &id) const
{
    const auto it = FCommands.constFind(id);
    if (it == FCommands.constEnd())
        return false;
    return EnabledIn(*it, Context());
}

void TCommandRegistry::Update()
{
    // The context is read once, so all actions are judged against the same page. Rules run while
    // the hash is being walked and must not register commands or handlers.
    const int context = Context();
    for (auto it = FCommands.cbegin(); it != FCommands.cend(); ++it)
        if (it->Action)
            it->Action->setEnabled(EnabledIn(*it, context));
}

void TCommandRegistry::Run(const std::function<void()> &work) const
{
    try {
        work();
    } catch (...) {
        // With ShowError emptied, the exception is still caught here and dropped without a
        // message.
        if (ShowError)
            ShowError(std::current_exception());
    }
}

void TCommandRegistry::Trigger(const QString &id)
{
    const auto it = FCommands.constFind(id);
    if (it == FCommands.constEnd())
        return;
    // The state may be stale (a page changed without an update): the rule is asked again.
    if (!EnabledNow(id))
        return;
    // EnabledNow is true only where HandlerFor finds an entry, which is why the pointer is used
    // without a test; this relies on the context staying the same between the two calls.
    const THandlerEntry *handler = HandlerFor(*it, Context());
    // The empty handler comes from RegisterOwnWork, whose own connection emits Ran.
    if (!handler->Handler)
        return;
    // A copy: the handler may register commands while it runs.
    const THandler work = handler->Handler;
    Run(work);
    emit Ran(id);
}
