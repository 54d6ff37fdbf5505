// What the window answers for the routines, CSP, globals, query, code insight and tools areas,
// and what it answers them of the class pages: each forwards to the area that owns it.
#include "mainwindow/mainform.h"

#include "classmodel/classnodekind.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/classtree.h"
#include "editors/classexplorer/view/memberactions.h"
#include "editors/classpages/view/classpagesarea.h"
#include "editors/csp/view/csparea.h"
#include "editors/routines/view/cachedialog.h"
#include "editors/routines/view/routinesarea.h"
#include "mainwindow/outputwindow.h"
#include "platform/codepage.h"

#include <QAction>
#include <QListWidget>
#include <QRegularExpression>

#include <optional>

std::optional<QByteArray> TMainForm::ServerSaveName(const QString &caption, const QString &filter,
                                                    const QByteArray &fileName)
{
    return ::ServerSaveName(*this, caption, filter, fileName);
}

std::optional<QList<QByteArray>> TMainForm::ServerOpenNames(const QString &caption, const QString &okCaption,
                                                            const QString &filter, const QByteArray &fileName,
                                                            bool multiSelect, bool namespaceItemsOnly)
{
    return ::ServerOpenNames(*this, caption, okCaption, filter, fileName, multiSelect, namespaceItemsOnly);
}

namespace {

// A member a class compiler message names as "'Class:kind:Member'" ("Class 'Demo.NoSuchType', used
// by 'Demo.Person:property:Home', does not exist").
struct TMessageMember
{
    QByteArray ClassName;
    TClassNodeKind Kind = ckAny;
    QByteArray Name;
};

std::optional<TMessageMember> MessageMember(const QString &message)
{
    static const QRegularExpression named(
        QStringLiteral("'(%?[A-Za-z][A-Za-z0-9.]*):(property|method|parameter|query):(%?[A-Za-z0-9]+)'"));
    const QRegularExpressionMatch match = named.match(message);
    if (!match.hasMatch())
        return std::nullopt;
    for (const TClassNodeKind kind : {ckProperty, ckMethod, ckParameter, ckQuery})
        if (match.captured(2) == QLatin1String(MemberKindWord(kind)))
            return TMessageMember{FromUnicode(match.captured(1)), kind, FromUnicode(match.captured(3))};
    return std::nullopt;
}

// Shows the class of the member a message names with that member selected; false when the message
// names none or the class or member is not found.
bool SelectMessageMember(TClassPagesArea &pages, const QString &message)
{
    const std::optional<TMessageMember> member = MessageMember(message);
    if (!member)
        return false;
    TClassTree &tree = pages.ClassTree().Tree();
    const auto classNode = [&] {
        return tree.FindClassTreeNode(ckClass, member->ClassName, nullptr, member->ClassName);
    };
    // The class is selected first, which reads and fills it; then its member is there to select.
    TClassNode *node = classNode();
    if (!node && pages.GotoClass(member->ClassName))
        node = classNode();
    if (!node || !pages.SelectNode(node))
        return false;
    node = tree.FindClassTreeNode(member->Kind, member->ClassName, nullptr, member->Name);
    return node && pages.SelectNode(node);
}

} // namespace

void TMainForm::InstallMessageJump()
{
    auto jump = [this] {
        QListWidget *messages = FOutput->Messages();
        QStringList lines;
        for (int i = 0; i < messages->count(); ++i)
            lines.append(messages->item(i)->text());
        if (messages->currentItem() && FCSP && FCSP->JumpToMessageSource(messages->currentItem()->text()))
            return;
        if (messages->currentItem() && SelectMessageMember(*FClassPages, messages->currentItem()->text()))
            return;
        if (!FRoutines->JumpToMessageSource(lines, messages->currentRow()))
            SetStatusText(QStringLiteral("The message names no source line"));
    };
    if (auto *viewSource = FOutput->findChild<QAction *>(QStringLiteral("miViewSource"))) {
        // On while a message is chosen: it has a line to look for.
        const auto state = [this, viewSource] {
            viewSource->setEnabled(FOutput->Messages()->currentItem() != nullptr);
        };
        connect(FOutput->Messages(), &QListWidget::currentItemChanged, viewSource, state);
        state();
        connect(viewSource, &QAction::triggered, this, jump);
    }
    connect(FOutput->Messages(), &QListWidget::itemDoubleClicked, this, jump);
}
