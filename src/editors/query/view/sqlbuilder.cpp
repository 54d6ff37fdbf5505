/*
 * Shows a window in which the user filters classes, opens their properties by double-click and
 * collects arrow paths in a text box. All class data comes through the callbacks in FSource, and
 * the tree is rebuilt when the window is shown or Enter is pressed in the filter. The node texts
 * serve as data: ExpandNode takes the type and GetPathClassProperty the name out of "name : type",
 * so both depend on Separator.
 */
#include "editors/query/view/sqlbuilder.h"

#include "editors/query/querytext.h"
#include "platform/codepage.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QByteArray Separator = " : ";
enum BuilderRole { ExpandedRole = Qt::UserRole };

} // namespace

TFrmSqlQueryUnit::TFrmSqlQueryUnit(TSqlBuilderSource source, QWidget *parent)
    : QWidget(parent, Qt::Window), FSource(std::move(source))
{
    setWindowTitle(tr("SQL builder"));
    auto *layout = new QVBoxLayout(this);
    FFilter = new QComboBox;
    FFilter->setEditable(true);
    FFilter->setAccessibleName(tr("Class filter"));
    // A key press can reach the box or its inner line edit, so both are watched.
    FFilter->installEventFilter(this);
    if (FFilter->lineEdit())
        FFilter->lineEdit()->installEventFilter(this);
    layout->addWidget(FFilter);
    FTree = new QTreeWidget;
    FTree->setHeaderHidden(true);
    FTree->setAccessibleName(tr("Classes"));
    // Qt makes the context menu from the tree's own actions, so adding the action below is enough.
    FTree->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *addPath = new QAction(tr("Add path..."), FTree);
    FTree->addAction(addPath);
    layout->addWidget(FTree, 2);
    FMemo = new QPlainTextEdit;
    FMemo->setAccessibleName(tr("Paths"));
    layout->addWidget(FMemo, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (const QString &caption : {QStringLiteral("ОК"), QStringLiteral("Отмена")}) {
        auto *b = new QPushButton(caption);
        b->setAccessibleName(caption);
        connect(b, &QPushButton::clicked, this, &QWidget::close);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(addPath, &QAction::triggered, this, [this] { AddPath(); });
    connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *node) { ExpandNode(node); });
}

void TFrmSqlQueryUnit::showEvent(QShowEvent *event)
{
    BuildTreeSQLQuery();
    QWidget::showEvent(event);
}

// Covers the main and the keypad Enter. Returning true also keeps the combo box from adding the
// typed text to its list.
bool TFrmSqlQueryUnit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BuildTreeSQLQuery();
            return true; // Enter only rebuilds
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Opened branches and the selection are lost on a rebuild. Without an IsPersistent callback no
// class is listed.
void TFrmSqlQueryUnit::BuildTreeSQLQuery()
{
    FTree->clear();
    if (!FSource.ClassNames)
        return;
    const QByteArray filter = FromUnicode(FFilter->currentText());
    for (const QByteArray &cls : FSource.ClassNames()) {
        if (!PassesClassFilter(cls, filter))
            continue;
        if (FSource.IsPersistent && FSource.IsPersistent(cls))
            new QTreeWidgetItem(FTree, {ToUnicode(cls)});
    }
}

void TFrmSqlQueryUnit::ExpandNode(QTreeWidgetItem *node)
{
    // A node opens once: a second double-click does not list the properties again.
    if (!node || node->data(0, ExpandedRole).toBool() || !FSource.Properties)
        return;
    node->setData(0, ExpandedRole, true);
    const QByteArray caption = FromUnicode(node->text(0));
    // A top node's text is the class itself; below it the second piece is the type, so "Home :
    // Sample.Address" opens Sample.Address. Without a type there is nothing to open.
    const QByteArray cls = node->parent() ? SplitPieces(caption, Separator).value(1) : caption;
    if (cls.isEmpty())
        return;
    for (const auto &[name, type] : FSource.Properties(cls))
        new QTreeWidgetItem(node, {ToUnicode(name + Separator + type)});
    node->setExpanded(true);
}

// Collects names upwards until the class node, which has no parent. "City : %String" below "Home :
// Sample.Address" in Sample.Person gives "Sample.Person : Home->City", after the leading arrow is
// cut off.
QByteArray TFrmSqlQueryUnit::GetPathClassProperty(const QTreeWidgetItem *node)
{
    QByteArray path;
    for (; node && node->parent(); node = node->parent())
        path = "->" + SplitPieces(FromUnicode(node->text(0)), Separator).value(0) + path;
    if (!node)
        return {};
    if (path.startsWith("->"))
        path.remove(0, 2);
    return FromUnicode(node->text(0)) + Separator + path;
}

void TFrmSqlQueryUnit::AddPath()
{
    if (QTreeWidgetItem *node = FTree->currentItem())
        FMemo->appendPlainText(ToUnicode(GetPathClassProperty(node)));
}
