/*
 * Joins the property model to a tree view, with a component list above and an optional help pane
 * below. Simple values are edited in place by the delegate, which writes them to the model; rows
 * that need a dialog or an event handler go through ActivateRow, whether by activation or by their
 * button. A model reset loses the tree's current row, so its property path is kept across the
 * reset and looked up again. Code editing and help come from two optional helpers, and the view
 * works without either.
 */
#include "formdesign/view/objectinspectorview.h"

#include "formdesign/codedesigner.h"
#include "formdesign/propertyhelp.h"
#include "formdesign/view/collectioneditor.h"
#include "formdesign/view/componentlist.h"
#include "formdesign/view/serieslisteditor.h"
#include "formdesign/components/view/comport.h"

#include "formdesign/components/designeditors.h"
#include "formdesign/components/view/masterfieldsedit.h"

#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/gui/messageboxes.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The ports the machine has, as the serial port layer finds them.
class TSystemComPortList : public TComPortList
{
public:
    QStringList PortNames() const override { return TComPort::AvailablePortNames(); }
};

// The currentChanged handler uses this to decide which rows get a button. The kinds listed must
// match those for which createEditor makes a button, or a persistent text editor would open
// instead.
bool OpensDialog(const QModelIndex &index)
{
    switch (index.data(TPropertyModel::EditorRole).toInt()) {
    case TPropertyModel::edCollection:
    case TPropertyModel::edStrings:
    case TPropertyModel::edDialog:
        return true;
    default:
        return false;
    }
}

// Line edits and drop-downs for the value column, named after their property; a "…" button for
// the rows whose value a dialog edits.
class TPropertyDelegate : public QStyledItemDelegate
{
public:
    TPropertyDelegate(std::function<void(const QModelIndex &)> openDialog, QObject *parent)
        : QStyledItemDelegate(parent), FOpenDialog(std::move(openDialog))
    {
    }

    // Chooses the widget from the row's editor kind. The property name comes from column 0 of the
    // same row, as the index itself belongs to the value column.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto editor = TPropertyModel::TEditor(index.data(TPropertyModel::EditorRole).toInt());
        const QString name = index.siblingAtColumn(0).data().toString();
        QWidget *widget = nullptr;
        switch (editor) {
        case TPropertyModel::edCollection:
        case TPropertyModel::edStrings:
        case TPropertyModel::edDialog: {
            auto *button = new QToolButton(parent);
            button->setText(QStringLiteral("\u2026"));
            button->setToolTip(QStringLiteral("Edit %1").arg(name));
            button->setAccessibleName(QStringLiteral("Edit %1").arg(name));
            button->setObjectName(QStringLiteral("PropertyDialogButton"));
            // The button can stay open while rows come and go. A persistent index follows its row
            // and turns invalid when the row is removed or the model is reset, where a plain index
            // would be left stale.
            const QPersistentModelIndex at(index);
            connect(button, &QToolButton::clicked, button, [this, at] {
                if (at.isValid())
                    FOpenDialog(at);
            });
            return button;
        }
        case TPropertyModel::edText:
            widget = new QLineEdit(parent);
            break;
        case TPropertyModel::edChoice:
        case TPropertyModel::edEvent:
        case TPropertyModel::edSuggest: {
            auto *combo = new QComboBox(parent);
            // Only a plain choice is limited to its list. Event and suggestion rows also accept
            // typed text, such as the name of a handler not yet in the list.
            combo->setEditable(editor != TPropertyModel::edChoice);
            combo->addItems(index.data(TPropertyModel::ChoicesRole).toStringList());
            widget = combo;
            break;
        }
        default:
            return QStyledItemDelegate::createEditor(parent, option, index);
        }
        widget->setObjectName(QStringLiteral("PropertyEditor"));
        widget->setAccessibleName(name);
        return widget;
    }
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The dialog button sits at the right end of the value, which stays readable.
        if (auto *button = qobject_cast<QToolButton *>(editor)) {
            // The button is a square as high as the row. QRect's right() is the last pixel inside,
            // hence the + 1: for a row 20 high whose right() is 180, the button starts at 161 and
            // covers 161 to 180.
            const int side = option.rect.height();
            button->setGeometry(option.rect.right() - side + 1, option.rect.top(), side, side);
            return;
        }
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        // The cast tells which widget createEditor made. In a drop-down that is not editable,
        // setCurrentText only picks a matching entry and otherwise leaves the choice as it was.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setText(text);
        else if (auto *combo = qobject_cast<QComboBox *>(editor))
            combo->setCurrentText(text);
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    // Reads the text back from the widget. A dialog button has no text to give: its value is
    // written by ActivateRow after the dialog, so nothing may be stored here.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        QString text;
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            text = line->text();
        else if (auto *combo = qobject_cast<QComboBox *>(editor))
            text = combo->currentText();
        else if (qobject_cast<QToolButton *>(editor))
            return;
        else
            return QStyledItemDelegate::setModelData(editor, model, index);
        // Leaving an editor without a change must not count as an edit, so equal text is not
        // written.
        if (text != index.data(Qt::EditRole).toString())
            model->setData(index, text);
    }

private:
    std::function<void(const QModelIndex &)> FOpenDialog;
};

} // namespace

TObjectInspectorView::TObjectInspectorView(TDesignerHost &host, TTolvanCodeDesigner *bridge, TPropertyHelp *help,
                                           QWidget *parent)
    : QWidget(parent), FHost(host), FBridge(bridge), FHelp(help), FModel(host)
{
    setObjectName(QStringLiteral("ObjectInspectorView"));
    setAccessibleName(QStringLiteral("Object Inspector"));
    // Without a bridge these two hooks stay unset, and the model is given no source of handler
    // names and no way to create one.
    if (FBridge) {
        FModel.HandlersFor = [this](const QByteArray &type) { return FBridge->GetMethods(type); };
        FModel.CreateHandler = [this](const QByteArray &name, const QByteArray &type) { FBridge->CreateMethod(name, type); };
    }
    FModel.OnError = [this](const QString &message) { ShowMessage(message); };
    // The data layer's own editors: DataField's field names, LogicalName, MasterFields.
    FModel.RowKindOf = [](const TFormObject &form, const TFormObject &component, const QByteArray &path) {
        const TDesignRow row = DesignRow(form, component, path, TFormClassRegistry::Instance());
        // The kind is passed on by number below, so both enumerations must give their kinds the
        // same values. The build stops if the two Dialog values differ; a kind added to one must
        // be added at the same place in the other.
        static_assert(int(TDesignRow::Dialog) == int(TPropertyModel::TRowKind::Dialog));
        TPropertyModel::TRowKind kind;
        kind.Kind = TPropertyModel::TRowKind::TKind(row.Kind);
        kind.Choices = row.Choices;
        kind.Text = row.Text;
        return kind;
    };
    // The model keeps only a pointer, so the list is static and outlives every view that uses it.
    static const TSystemComPortList systemPorts;
    FModel.Ports = &systemPorts;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    FComponents = new TComponentList(host, this);
    layout->addWidget(FComponents);

    auto *tabsRow = new QHBoxLayout;
    FTabs = new QTabBar(this);
    FTabs->setObjectName(QStringLiteral("tcObjectInspector"));
    FTabs->setAccessibleName(QStringLiteral("Object Inspector tabs"));
    FTabs->addTab(QStringLiteral("Properties"));
    FTabs->addTab(QStringLiteral("Events"));
    tabsRow->addWidget(FTabs, 1);
    FHelpButton = new QToolButton(this);
    FHelpButton->setObjectName(QStringLiteral("sbHelpMode"));
    FHelpButton->setCheckable(true);
    FHelpButton->setText(QStringLiteral("?"));
    FHelpButton->setToolTip(QStringLiteral("Show properties help"));
    FHelpButton->setAccessibleName(QStringLiteral("Show properties help"));
    tabsRow->addWidget(FHelpButton);
    layout->addLayout(tabsRow);

    FSplitter = new QSplitter(Qt::Vertical, this);
    FSplitter->setObjectName(QStringLiteral("Splitter2"));
    // Together with the minimum height set below, this keeps the user from dragging the help pane
    // shut; only the help button hides it.
    FSplitter->setChildrenCollapsible(false);
    FTree = new QTreeView(FSplitter);
    FTree->setObjectName(QStringLiteral("InspectorTree"));
    FTree->setAccessibleName(QStringLiteral("Properties"));
    FTree->setModel(&FModel);
    // A view does not take ownership of its delegate, so the tree is passed as its parent and
    // deletes it. Both the button and the activated signal end in ActivateRow.
    FTree->setItemDelegate(new TPropertyDelegate([this](const QModelIndex &at) { ActivateRow(at); }, FTree));
    FTree->setAlternatingRowColors(true);
    FTree->setUniformRowHeights(true);
    FTree->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    FTree->setColumnWidth(0, 120);
    // Double click is not among the edit triggers. Activating a row goes to ActivateRow instead,
    // which decides between a dialog, a handler and the editor in place.
    FTree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    FDescription = new QWidget(FSplitter);
    FDescription->setObjectName(QStringLiteral("pnlDescription"));
    FDescription->setAccessibleName(QStringLiteral("Property help"));
    auto *descriptionLayout = new QVBoxLayout(FDescription);
    descriptionLayout->setContentsMargins(0, 0, 0, 0);
    FHelpText = new QTextEdit(FDescription);
    FHelpText->setObjectName(QStringLiteral("FPropertyHelp"));
    FHelpText->setAccessibleName(QStringLiteral("Property description"));
    FHelpText->setReadOnly(true);
    descriptionLayout->addWidget(FHelpText);
    FDescription->setMinimumHeight(40);
    FDescription->hide();
    // The tree takes the extra height when the inspector grows, while the help pane keeps its own.
    FSplitter->setStretchFactor(0, 1);
    layout->addWidget(FSplitter, 1);

    // Index 1 is the Events tab, by the order in which the tabs were added above.
    connect(FTabs, &QTabBar::currentChanged, this, [this](int index) { FModel.SetEventsShown(index == 1); });
    connect(FHelpButton, &QToolButton::toggled, this, [this](bool down) {
        FDescription->setVisible(down);
        RefreshHelp();
    });
    connect(FTree, &QTreeView::activated, this, &TObjectInspectorView::ActivateRow);
    // The selection model belongs to the model set above. Another call to setModel would replace
    // it and lose this connection, so the connection has to follow setModel.
    connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                // The row chosen shows its "…" button when a dialog edits its value.
                const QModelIndex before = previous.siblingAtColumn(1);
                // At most the current row keeps a button, so the one left behind is closed first.
                // The button lives in column 1, whichever column was current.
                if (before.isValid() && FTree->isPersistentEditorOpen(before))
                    FTree->closePersistentEditor(before);
                const QModelIndex value = current.siblingAtColumn(1);
                // Rows that cannot be edited get no button, though activating them still reaches
                // ActivateRow.
                if (value.isValid() && OpensDialog(value) && (FModel.flags(value) & Qt::ItemIsEditable))
                    FTree->openPersistentEditor(value);
                RefreshHelp();
            });
    // Another component keeps the property row chosen, as far as it has that property.
    connect(&FModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // This must happen before the reset, while the current index still leads to a row.
        FCurrentPath = FTree->currentIndex().data(TPropertyModel::PathRole).toByteArray();
    });
    // The tree was connected to the model earlier, by setModel, so its own reset has already run
    // and does not undo the row chosen here. If the new component lacks the path, no row is set.
    connect(&FModel, &QAbstractItemModel::modelReset, this, [this] {
        if (const QModelIndex at = FModel.IndexOfPath(FCurrentPath); at.isValid()) {
            // A nested property can only be seen when all its ancestors are open, and the reset
            // has collapsed them.
            for (QModelIndex up = at.parent(); up.isValid(); up = up.parent())
                FTree->expand(up);
            FTree->setCurrentIndex(at);
        }
        RefreshHelp();
    });
}

void TObjectInspectorView::ShowMessage(const QString &message)
{
    ShowMessageDialog(message, QMessageBox::Ok, TMsgDlgType::mtWarning, QStringLiteral("Object Inspector"));
}

// Carries out what a row's editor kind asks for. Any column may be passed, as the work is done on
// column 1. The path is copied at the start because storing a value can reset the model and leave
// the index invalid.
void TObjectInspectorView::ActivateRow(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QModelIndex value = index.siblingAtColumn(1);
    const QByteArray path = value.data(TPropertyModel::PathRole).toByteArray();
    switch (value.data(TPropertyModel::EditorRole).toInt()) {
    case TPropertyModel::edEvent: {
        // A read-only design still shows the handler it has; it makes none.
        QString name = value.data().toString();
        if (name.isEmpty() && FHost.ReadOnly())
            return;
        if (name.isEmpty())
            name = FModel.DefaultHandlerName(value);
        // A new name is stored before the handler is shown, and a refusal by the model ends the
        // action. A row that already has a handler skips the store and is only shown, so this also
        // works in a read-only design.
        if (value.data().toString() != name && !FModel.SetText(path, name))
            return;
        try {
            // ShowHandler, when set, takes the place of the bridge. With neither, the handler name
            // is still stored but nothing is opened.
            if (ShowHandler)
                ShowHandler(name.toLatin1());
            else if (FBridge)
                FBridge->ShowMethod(name.toLatin1());
        } catch (const ETolvanUserError &e) {
            ShowMessage(e.message());
        }
        return;
    }
    case TPropertyModel::edCollection:
    case TPropertyModel::edStrings: {
        const bool strings = value.data(TPropertyModel::EditorRole).toInt() == TPropertyModel::edStrings;
        // A string list is kept in a property one level below the row, so a row with path "Items"
        // reads and writes "Items.Strings". A collection is stored at the path itself.
        const QByteArray stored = strings ? path + ".Strings" : path;
        const TFormPropertyInfo *info = FModel.InfoOf(value);
        if (!info)
            return;
        // A read-only design still opens this editor to show the contents, and the editor is told
        // that it may not change them.
        TCollectionEditor editor(FModel.CurrentComponent() + '.' + path, *info, FModel.StoredValue(stored),
                                 FHost.ReadOnly(), this);
        // New items need defaults that depend on the item class and on the items already there.
        // Capturing the editor by reference is sound because the hook is a member of that same
        // object.
        editor.InitItem = [&editor](const QList<TFormCollectionItem> &items, TFormCollectionItem &item) {
            InitCollectionItem(editor.ItemClass(), items, item);
        };
        // The whole list is written back as one value, and only on OK; after Cancel the design
        // keeps what it had.
        if (editor.exec() == QDialog::Accepted)
            FModel.SetValue(stored, editor.Value());
        return;
    }
    case TPropertyModel::edDialog: {
        // The series list editor works on the host itself, so no value comes back here to be
        // stored.
        if (TStudioPropertyEditors::KindOf(TFormClassRegistry::Instance(), FModel.CurrentClassName(), path)
            == TStudioPropertyEditors::skSeriesList) {
            TSeriesListEditor editor(FHost, FModel.CurrentComponent(), this);
            editor.exec();
            return;
        }
        const TFormObject *component = FHost.Component(FModel.CurrentComponent());
        if (!component || FHost.ReadOnly())
            return;
        // The hook gets the first chance at the property. Returning true means it has dealt with
        // it, and the built-in editors are then not asked.
        if (EditDialog && EditDialog(FModel.CurrentComponent(), path))
            return;
        // No result means there is nothing to store, which differs from an empty text: that one
        // stores a default-made TFormValue in place of a string.
        if (const std::optional<QString> text =
                EditDesignProperty(FHost.Form(), *component, path, this, TFormClassRegistry::Instance()))
            FModel.SetValue(path, text->isEmpty() ? TFormValue() : TFormValue::String(FromUnicode(*text)));
        return;
    }
    default:
        // The remaining kinds are edited in the tree, through the delegate's widget in the value
        // column.
        if (FModel.flags(value) & Qt::ItemIsEditable)
            FTree->edit(value);
        return;
    }
}

// Called when the row changes, after a model reset and when the help button is switched. It does
// nothing while the button is up, so moving through the rows looks up no help until the pane is
// shown.
void TObjectInspectorView::RefreshHelp()
{
    if (!FHelp || !FHelpButton->isChecked())
        return;
    const QModelIndex current = FTree->currentIndex();
    const QByteArray cls = FModel.CurrentClassName();
    if (!current.isValid() || cls.isEmpty())
        return;
    const QByteArray property = FModel.PropertyNameOf(current);
    try {
        // When Update reports false, the text already in the pane is left standing.
        if (!FHelp->Update(cls, property))
            return;
    } catch (const ETolvanUserError &e) {
        ShowMessage(e.message());
        return;
    }
    FHelpText->clear();
    // Only the bold title and the line break are markup. Title and description are escaped, so a
    // "<" in them appears as a character and does not start a tag.
    FHelpText->setHtml(QStringLiteral("<b>%1</b><br>%2").arg(FHelp->Title().toHtmlEscaped(),
                                                             FHelp->Description().toHtmlEscaped()));
}
