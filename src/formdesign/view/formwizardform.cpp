/*
 * Runs a paged dialog that collects a data class, its properties, their order and appearance and
 * some layout options, and builds a form class from them; a smaller dialog chooses a lookup query.
 * Next checks or gathers the page being left before ShowPage moves on: the property tree gives
 * FFields, the order page rearranges it, and the appearance page edits its entries in place.
 * Finish saves the options and puts the built form in FResult. FSyncing and FShowing mark
 * stretches where code fills the widgets, so that the change handlers do not take this for user
 * input.
 */
#include "formdesign/view/formwizardform.h"

#include "connection/vregistry.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/formrows.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------------

QByteArrayList LookupQueryFields(const QByteArray &QueryName, const QByteArray &ExtentQuerySpec,
                                 const QByteArray &RowSpec)
{
    // Two sources feed the list. For the Extent query the spec is a plain comma list and ID is
    // added at the end: " Name,,City" gives Name, City, ID, and an empty spec gives ID alone.
    // Other queries use RowSpec, where the name is the part before the colon: "ID:%Integer,Name"
    // gives ID, Name.
    QByteArrayList fields;
    if (QueryName == "Extent") {
        for (const QByteArray &f : ExtentQuerySpec.split(','))
            if (!f.trimmed().isEmpty())
                fields << f.trimmed();
        fields << "ID";
        return fields;
    }
    for (const QByteArray &column : RowSpec.split(',')) {
        const QByteArray name = column.left(column.indexOf(':') < 0 ? column.size() : column.indexOf(':')).trimmed();
        if (!name.isEmpty())
            fields << name;
    }
    return fields;
}

namespace {

// A button that Return on the page does not press.
QPushButton *PageButton(QWidget *Parent, const char *Name, const QString &Caption, const QString &Accessible = {})
{
    QPushButton *b = NamedButton(Parent, Name, Caption);
    if (!Accessible.isEmpty())
        b->setAccessibleName(Accessible);
    b->setAutoDefault(false);
    return b;
}

QStringList Texts(const QByteArrayList &names)
{
    QStringList texts;
    for (const QByteArray &n : names)
        texts << ToUnicode(n);
    return texts;
}

void SelectText(QComboBox *Box, const QByteArray &Value)
{
    // A value that the box does not list gives -1 from findText, so it ends as no selection, the
    // same as an empty value.
    Box->setCurrentIndex(Value.isEmpty() ? -1 : Box->findText(ToUnicode(Value)));
}

QByteArray Chosen(const QComboBox *Box) { return Box->currentIndex() < 0 ? QByteArray() : FromUnicode(Box->currentText()); }

const QString kWizardCaption = QStringLiteral("Form Wizard");

} // namespace

// ---------------------------------------------------------------------------------------------
// Lookup options

TLookupOptionsForm::TLookupOptionsForm(const TWizardServices &Services, QWidget *Parent) : QDialog(Parent), S(Services)
{
    setWindowTitle(QStringLiteral("Lookup options"));
    setAccessibleName(windowTitle());
    auto *form = new QFormLayout;
    cmbQueryClass = TFormRows(form).List("cmbQueryClass", QStringLiteral("Query &class:"), {});
    cmbQueryName = TFormRows(form).List("cmbQueryName", QStringLiteral("Query &name:"), {});
    cmbIdField = TFormRows(form).List("cmbIdField", QStringLiteral("&Id field:"), {});
    cmbLookupField = TFormRows(form).List("cmbLookupField", QStringLiteral("&Lookup field:"), {});
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *ok = PageButton(this, "btnOK", QStringLiteral("&OK"));
    QPushButton *cancel = PageButton(this, "btnCancel", QStringLiteral("&Cancel"));
    QPushButton *clear = PageButton(this, "btnClear", QStringLiteral("C&lear"));
    ok->setDefault(true);
    for (QPushButton *b : {ok, cancel, clear})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TLookupOptionsForm::accept);
    connect(cancel, &QPushButton::clicked, this, &TLookupOptionsForm::reject);
    connect(clear, &QPushButton::clicked, this, &TLookupOptionsForm::Clear);
    // activated fires only for a user's choice, not for setCurrentIndex, so SetQuery can fill the
    // boxes undisturbed but must call the two handlers itself.
    connect(cmbQueryClass, &QComboBox::activated, this, &TLookupOptionsForm::QueryClassChosen);
    connect(cmbQueryName, &QComboBox::activated, this, &TLookupOptionsForm::QueryChosen);
}

void TLookupOptionsForm::Clear()
{
    for (QComboBox *box : {cmbQueryClass, cmbQueryName, cmbIdField, cmbLookupField})
        box->setCurrentIndex(-1);
    for (QComboBox *box : {cmbQueryName, cmbIdField, cmbLookupField})
        box->setEnabled(false);
}

void TLookupOptionsForm::QueryClassChosen()
{
    // All three boxes depend on the class, so they are emptied first. A chosen class opens only
    // the query name; the field boxes wait for QueryChosen. With no class the method stops after
    // the clearing and leaves the enabled states as they were.
    cmbQueryName->clear();
    cmbIdField->clear();
    cmbLookupField->clear();
    const QByteArray cls = Chosen(cmbQueryClass);
    if (cls.isEmpty())
        return;
    cmbQueryName->addItems(Texts(S.Queries(cls)));
    cmbQueryName->setCurrentIndex(-1);
    cmbQueryName->setEnabled(true);
    cmbIdField->setEnabled(false);
    cmbLookupField->setEnabled(false);
}

void TLookupOptionsForm::QueryChosen()
{
    cmbIdField->clear();
    cmbLookupField->clear();
    const QByteArray cls = Chosen(cmbQueryClass), query = Chosen(cmbQueryName);
    if (query.isEmpty())
        return;
    const QByteArrayList fields =
        LookupQueryFields(query, query == "Extent" ? S.ExtentQuerySpec(cls) : QByteArray(),
                          query == "Extent" ? QByteArray() : S.RowSpec(cls, query));
    // The blank first item lets the user take back the optional id field; Chosen reads it as
    // empty, just like no selection. The lookup field gets no such item because accept requires
    // it.
    cmbIdField->addItem(QString());
    cmbIdField->addItems(Texts(fields));
    cmbLookupField->addItems(Texts(fields));
    cmbIdField->setCurrentIndex(-1);
    cmbLookupField->setCurrentIndex(-1);
    cmbIdField->setEnabled(true);
    cmbLookupField->setEnabled(true);
}

void TLookupOptionsForm::SetQuery(const TLookupQuery &Query)
{
    cmbQueryClass->clear();
    {
        TBusyCursor busy;
        cmbQueryClass->addItems(Texts(S.QueryClasses()));
    }
    // The order matters: each handler clears and refills the boxes below it, so a value can be
    // selected only after the handler above has run. Clear first disables the dependent boxes, and
    // they stay so when Query is empty.
    Clear();
    SelectText(cmbQueryClass, Query.QueryClass);
    QueryClassChosen();
    SelectText(cmbQueryName, Query.QueryName);
    QueryChosen();
    SelectText(cmbIdField, Query.IdField);
    SelectText(cmbLookupField, Query.LookupField);
}

TLookupQuery TLookupOptionsForm::Query() const
{
    return {Chosen(cmbQueryClass), Chosen(cmbQueryName), Chosen(cmbLookupField), Chosen(cmbIdField)};
}

void TLookupOptionsForm::accept()
{
    // Throwing before QDialog::accept leaves the dialog open with its values. The checks run from
    // class to field, so the first gap is the one reported; the id field may stay empty.
    const TLookupQuery q = Query();
    const char *missing = q.QueryClass.isEmpty()  ? "Query class must be specified!"
                          : q.QueryName.isEmpty() ? "Query name must be specified!"
                          : q.LookupField.isEmpty() ? "Lookup field must be specified!"
                                                    : nullptr;
    if (missing)
        throw ETolvanUserError(QString::fromLatin1(missing));
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------
// The wizard

TWizardForm::TWizardForm(const TWizardServices &Services, TVRegistry &Settings, QWidget *Parent)
    : QDialog(Parent), S(Services), FSettings(Settings),
      FTree(Services.Properties,
            [this](const QByteArray &type) {
                return S.Classes.contains(type) && !S.DataTypes.contains(type);
            })
{
    setWindowTitle(kWizardCaption);
    setAccessibleName(kWizardCaption);
    TextWidth = [this](const QString &text) { return fontMetrics().horizontalAdvance(text); };
    RunLookupDialog = [](TLookupOptionsForm &dialog) { return dialog.exec() == QDialog::Accepted; };
    // The pages come first, since the lines below and LoadOptions fill widgets that BuildPages
    // creates.
    BuildPages();
    cmbClassname->addItems(Texts(S.Classes));
    cmbClassname->setCurrentIndex(-1);
    cmbRefClass->addItems(Texts(S.Classes));
    LoadOptions();
    ShowPage(0);
}

TWizardForm::~TWizardForm() = default;

void TWizardForm::BuildPages()
{
    // Pages are reached by index, and Next relies on the order made here: 0 Page1, 1 Page3, 2
    // Page4, 3 Page5, 4 Page6, 5 Page7. A page put in between shifts the numbers tested there, and
    // whichever page is last gets the Finish button.
    auto *layout = new QVBoxLayout(this);
    NB = new QStackedWidget(this);
    NB->setObjectName(QStringLiteral("NB"));
    layout->addWidget(NB, 1);
    const auto page = [this](const char *name) {
        auto *p = new QWidget(NB);
        p->setObjectName(QString::fromLatin1(name));
        NB->addWidget(p);
        return p;
    };

    // Page1: the classes.
    QWidget *p1 = page("Page1");
    auto *f1 = new QFormLayout(p1);
    cmbClassname = TFormRows(f1).List("cmbClassname", QStringLiteral("&Data class:"), {});
    cmbClassname->setEditable(true);
    edtFormClassName = TFormRows(f1).Edit("edtFormClassName", QStringLiteral("&Form class name:"));

    // Page3: the property tree.
    QWidget *p3 = page("Page3");
    auto *v3 = new QVBoxLayout(p3);
    auto *l3 = new QLabel(QStringLiteral("Choose the &properties to show:"), p3);
    treeProps = new QTreeWidget(p3);
    treeProps->setObjectName(QStringLiteral("treeProps"));
    treeProps->setAccessibleName(QStringLiteral("Properties"));
    treeProps->setHeaderHidden(true);
    l3->setBuddy(treeProps);
    v3->addWidget(l3);
    v3->addWidget(treeProps, 1);
    connect(treeProps, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        // Setting a text or a check state in code emits itemChanged too, hence the guard. A user's
        // click is passed to FTree, which decides the states, and SyncStates then overwrites the
        // boxes, including the one clicked.
        if (FSyncing || !FNodes.contains(item))
            return;
        FTree.Click(FNodes.value(item));
        SyncStates();
    });
    connect(treeProps, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        TWizardTree::TNode *node = FNodes.value(item);
        // The root item has no node in FNodes, so value gives null and it is skipped; nodes
        // already expanded keep their items.
        if (!node || !node->Unexpanded())
            return;
        FTree.Expand(node);
        // The old items leave FNodes before they are deleted, or the map would keep dangling keys.
        // The real children replace them under the guard, and SyncStates follows once the guard is
        // released, because new items start out unchecked.
        FSyncing = true;
        for (QTreeWidgetItem *child : item->takeChildren()) {
            FNodes.remove(child);
            delete child;
        }
        for (const auto &child : node->Children)
            FillTreeItems(new QTreeWidgetItem(item), *child);
        FSyncing = false;
        SyncStates();
    });

    // Page4: the order.
    QWidget *p4 = page("Page4");
    auto *h4 = new QHBoxLayout(p4);
    const auto orderList = [&](const char *name, const QString &caption, const char *up, const char *down) {
        auto *box = new QVBoxLayout;
        auto *label = new QLabel(caption, p4);
        auto *list = new QListWidget(p4);
        list->setObjectName(QString::fromLatin1(name));
        list->setAccessibleName(QString(caption).remove(u'&').remove(u':'));
        label->setBuddy(list);
        box->addWidget(label);
        box->addWidget(list, 1);
        auto *buttons = new QHBoxLayout;
        QPushButton *u = PageButton(p4, up, QStringLiteral("Up"), QStringLiteral("Move %1 up").arg(list->accessibleName()));
        QPushButton *d =
            PageButton(p4, down, QStringLiteral("Down"), QStringLiteral("Move %1 down").arg(list->accessibleName()));
        buttons->addWidget(u);
        buttons->addWidget(d);
        box->addLayout(buttons);
        h4->addLayout(box);
        const auto move = [list](int by) {
            // The target row is worked out before the item is taken, and the insertion works on
            // the shortened list: in A, B, C moving B down leaves A, C and inserts at 2, giving A,
            // C, B. At either end, or with no row chosen, nothing happens.
            const int row = list->currentRow(), to = row + by;
            if (row < 0 || to < 0 || to >= list->count())
                return;
            list->insertItem(to, list->takeItem(row));
            list->setCurrentRow(to);
        };
        connect(u, &QPushButton::clicked, list, [move] { move(-1); });
        connect(d, &QPushButton::clicked, list, [move] { move(1); });
        return list;
    };
    lbFields = orderList("lbFields", QStringLiteral("&Fields:"), "sbUp", "sbDown");
    lbSubFields = orderList("lbSubFields", QStringLiteral("&Sub-fields:"), "sbSubUp", "sbSubDown");
    connect(lbFields, &QListWidget::currentRowChanged, this, [this] {
        // Sub-fields are those of the array chosen in the field list, kept in its order.
        LeavePage4();
        // Clearing must come after LeavePage4, which reads this list to keep the order set for the
        // array shown until now. The array is looked up only afterwards, because LeavePage4
        // replaces FFields and an earlier pointer into it would dangle.
        lbSubFields->clear();
        QListWidgetItem *item = lbFields->currentItem();
        const TPropData *array = nullptr;
        for (const TPropData &f : std::as_const(FFields))
            if (item && ToUnicode(f.Name) == item->text())
                array = &f;
        lbSubFields->setEnabled(array && array->IsArray && !array->Fields.isEmpty());
        if (array && array->IsArray)
            for (const TPropData &sub : array->Fields)
                lbSubFields->addItem(ToUnicode(sub.Name));
    });

    // Page5: the appearance of each field.
    QWidget *p5 = page("Page5");
    auto *h5 = new QHBoxLayout(p5);
    lbDFields = new QListWidget(p5);
    lbDFields->setObjectName(QStringLiteral("lbDFields"));
    lbDFields->setAccessibleName(QStringLiteral("Fields"));
    h5->addWidget(lbDFields, 1);
    auto *f5 = new QFormLayout;
    h5->addLayout(f5, 2);
    edtCaption = TFormRows(f5).Edit("edtCaption", QStringLiteral("&Caption:"));
    edtWidth = TFormRows(f5).Edit("edtWidth", QStringLiteral("&Width:"));
    cbReference = new QCheckBox(QStringLiteral("Current value is &reference"), p5);
    cbReference->setObjectName(QStringLiteral("cbReference"));
    cbReference->setAccessibleName(QStringLiteral("Current value is reference"));
    f5->addRow(cbReference);
    cmbRefClass = TFormRows(f5).List("cmbRefClass", QStringLiteral("Reference c&lass:"), {});
    lblRefClass = qobject_cast<QLabel *>(f5->labelForField(cmbRefClass));
    cmbRefField = TFormRows(f5).List("cmbRefField", QStringLiteral("Reference &field:"), {});
    lblRefField = qobject_cast<QLabel *>(f5->labelForField(cmbRefField));
    cbLookup = new QCheckBox(QStringLiteral("Current field is l&ookup"), p5);
    cbLookup->setObjectName(QStringLiteral("cbLookup"));
    cbLookup->setAccessibleName(QStringLiteral("Current field is lookup"));
    f5->addRow(cbLookup);
    btnLookup = PageButton(p5, "btnLookup", QStringLiteral("Lookup Options..."));
    f5->addRow(btnLookup);
    connect(lbDFields, &QListWidget::currentRowChanged, this, &TWizardForm::ShowEntry);
    // textEdited stays silent for setText, while toggled also fires for setChecked; FShowing
    // covers the latter when ShowEntry fills the page.
    for (QLineEdit *e : {edtCaption, edtWidth})
        connect(e, &QLineEdit::textEdited, this, &TWizardForm::EntryChanged);
    for (QCheckBox *c : {cbReference, cbLookup})
        connect(c, &QCheckBox::toggled, this, &TWizardForm::EntryChanged);
    connect(cmbRefClass, &QComboBox::activated, this, &TWizardForm::ReferenceClassChosen);
    connect(cmbRefField, &QComboBox::activated, this, &TWizardForm::EntryChanged);
    connect(btnLookup, &QPushButton::clicked, this, [this] {
        TPropData *entry = CurrentEntry();
        if (!entry)
            return;
        TLookupOptionsForm dialog(S, this);
        dialog.SetQuery(entry->Query);
        if (RunLookupDialog(dialog))
            entry->Query = dialog.Query();
    });

    // Page6: the options.
    QWidget *p6 = page("Page6");
    auto *v6 = new QVBoxLayout(p6);
    cbBooleanFields = new QCheckBox(QStringLiteral("Display Boolean values as checkboxes"), p6);
    cbBooleanFields->setObjectName(QStringLiteral("cbBooleanFields"));
    cbBooleanFields->setAccessibleName(cbBooleanFields->text());
    v6->addWidget(cbBooleanFields);
    rgLabelPlacement = new TRadioGroup(QStringLiteral(" Label position "),
                                       {QStringLiteral("Left side of edit control"), QStringLiteral("Top side of edit control")}, p6);
    rgLabelPlacement->setObjectName(QStringLiteral("rgLabelPlacement"));
    rgFieldsPlacement =
        new TRadioGroup(QStringLiteral(" Fields placement "), {QStringLiteral("Horizontally"), QStringLiteral("Vertically")}, p6);
    rgFieldsPlacement->setObjectName(QStringLiteral("rgFieldsPlacement"));
    v6->addWidget(rgLabelPlacement);
    v6->addWidget(rgFieldsPlacement);
    auto *f6 = new QFormLayout;
    v6->addLayout(f6);
    cmbLabelColor = TFormRows(f6).List("cmbLabelColor", QStringLiteral("Label color:"), {});
    // The values hold red in the lowest byte and blue in the highest of the three: Red is
    // 0x0000FF, Blue is 0xFF0000. Each is kept as the item's data, by which LoadOptions finds it
    // and ReadOptions returns it.
    const struct
    {
        const char *name;
        int value;
    } colours[] = {{"Black", 0x000000}, {"Maroon", 0x000080}, {"Green", 0x008000}, {"Navy", 0x800000},
                   {"Purple", 0x800080}, {"Teal", 0x808000}, {"Gray", 0x808080}, {"Red", 0x0000FF},
                   {"Blue", 0xFF0000}};
    for (const auto &c : colours)
        cmbLabelColor->addItem(QString::fromLatin1(c.name), c.value);
    cmbListControl = TFormRows(f6).List("cmbListControl", QStringLiteral("List Control:"), {});
    // The order of the items matters here and in the position boxes below, because ReadOptions
    // saves the index: ListView is 1, and a new item in front of it would change what saved
    // settings mean.
    cmbListControl->addItems({QStringLiteral("ButtonGrid"), QStringLiteral("ListView")});
    edtLBCaptions = TFormRows(f6).Edit("edtLBCaptions", QStringLiteral("List buttons captions:"));
    cmbLBVPosition = TFormRows(f6).List("cmbLBVPosition", QStringLiteral("List buttons vertical position:"), {});
    cmbLBVPosition->addItems({QStringLiteral("Bottom"), QStringLiteral("Top")});
    cmbLBHPosition = TFormRows(f6).List("cmbLBHPosition", QStringLiteral("List buttons horizontal position:"), {});
    cmbLBHPosition->addItems({QStringLiteral("Left"), QStringLiteral("Right")});
    edtMBCaptions = TFormRows(f6).Edit("edtMBCaptions", QStringLiteral("Form buttons captions:"));
    cmbMBPosition = TFormRows(f6).List("cmbMBPosition", QStringLiteral("Form buttons position:"), {});
    cmbMBPosition->addItems({QStringLiteral("Bottom"), QStringLiteral("Right")});

    // Page7: the end.
    QWidget *p7 = page("Page7");
    auto *v7 = new QVBoxLayout(p7);
    auto *done = new QLabel(QStringLiteral("Press Finish to create the form class."), p7);
    done->setWordWrap(true);
    v7->addWidget(done);
    cbAddToProject = new QCheckBox(QStringLiteral("Automatically add current class to project"), p7);
    cbAddToProject->setObjectName(QStringLiteral("cbAddToProject"));
    cbAddToProject->setAccessibleName(cbAddToProject->text());
    v7->addWidget(cbAddToProject);
    v7->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnBack = PageButton(this, "btnBack", QStringLiteral("<< &Back"), QStringLiteral("Back"));
    btnNext = PageButton(this, "btnNext", QStringLiteral("&Next >>"), QStringLiteral("Next"));
    btnCancel = PageButton(this, "btnCancel", QStringLiteral("Cancel"));
    QPushButton *help = PageButton(this, "btnHelp", QStringLiteral("&Help"));
    help->setProperty("HelpContext", 1089);
    for (QPushButton *b : {btnBack, btnNext, btnCancel, help})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(btnBack, &QPushButton::clicked, this, &TWizardForm::Back);
    connect(btnNext, &QPushButton::clicked, this, &TWizardForm::Next);
    // One button has two roles, Cancel on the earlier pages and Finish on the last; the page index
    // decides, not the caption.
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        if (NB->currentIndex() == NB->count() - 1)
            FinishWizard();
        else
            reject();
    });
}

QString TWizardForm::PageName() const { return NB->currentWidget()->objectName(); }
QByteArray TWizardForm::FormClassName() const { return FromUnicode(edtFormClassName->text().trimmed()); }
// The class box is editable, so its text counts whether or not it is in the list; Chosen would
// miss a name that was only typed.
QByteArray TWizardForm::DataClassName() const { return FromUnicode(cmbClassname->currentText().trimmed()); }

void TWizardForm::ShowPage(int Index)
{
    NB->setCurrentIndex(Index);
    const bool last = Index == NB->count() - 1;
    btnBack->setEnabled(Index > 0 && !last);
    btnNext->setEnabled(!last);
    btnCancel->setText(last ? QStringLiteral("Finish") : QStringLiteral("Cancel"));
    btnCancel->setAccessibleName(btnCancel->text());
    btnNext->setDefault(!last);
    btnCancel->setDefault(last);
}

void TWizardForm::reject()
{
    // QDialog also routes Esc and the closing of the window here, so these ask as well. A No
    // leaves the wizard open, and Finish does not pass through this method.
    if (AskYesNo(QStringLiteral("Are you sure you want to exit Form Wizard?"), kWizardCaption))
        QDialog::reject();
}

void TWizardForm::Back()
{
    if (NB->currentIndex() > 0)
        ShowPage(NB->currentIndex() - 1);
}

void TWizardForm::Next()
{
    // A page's work is done on leaving it. Page5 writes its edits straight into FFields and Page6
    // is read at Finish, so they need no step here. An exception from LeavePage1 skips ShowPage,
    // and the wizard stays where it is.
    const int page = NB->currentIndex();
    bool go = true;
    if (page == 0)
        go = LeavePage1();
    else if (page == 1)
        go = LeavePage3();
    else if (page == 2) {
        LeavePage4();
        FillDisplayList();
    }
    if (go && page + 1 < NB->count())
        ShowPage(page + 1);
}

bool TWizardForm::LeavePage1()
{
    const QByteArray formClass = FormClassName(), dataClass = DataClassName();
    if (formClass.isEmpty())
        throw ETolvanUserError(QStringLiteral("Form class name must be specified!"));
    if (S.ClassExists && S.ClassExists(formClass))
        throw ETolvanUserError(QStringLiteral("Class with the same name is already exist!"));
    if (dataClass.isEmpty())
        throw ETolvanUserError(QStringLiteral("Class name must be specified!"));
    {
        TBusyCursor busy;
        FTree.Fill(dataClass);
    }
    // FNodes is keyed by the widget items, so it is emptied together with them; otherwise keys of
    // deleted items would stay in it. The guard covers the itemChanged signals that the filling
    // sends out.
    FSyncing = true;
    treeProps->clear();
    FNodes.clear();
    auto *root = new QTreeWidgetItem(treeProps);
    FillTreeItems(root, *FTree.Root());
    root->setExpanded(true);
    FSyncing = false;
    if (FTree.IsEmpty()) {
        ShowInfo(QStringLiteral("Class %1 has no properties to use in Form Wizard.").arg(ToUnicode(dataClass)));
        return false;
    }
    return true;
}

void TWizardForm::FillTreeItems(QTreeWidgetItem *Item, const TWizardTree::TNode &Node)
{
    Item->setText(0, Node.Placeholder ? QStringLiteral("Temporary Empty Property") : Node.Parent ? Node.Text()
                                                                                                : QStringLiteral("Properties"));
    // Only real properties get a check box and an entry in FNodes. The root and the placeholders
    // have neither, so the change and expand handlers ignore them. The const_cast is needed
    // because FNodes holds nodes that can be passed on to Click and Expand.
    if (Node.Parent && !Node.Placeholder) {
        FNodes.insert(Item, const_cast<TWizardTree::TNode *>(&Node));
        Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
        Item->setCheckState(0, Qt::Unchecked);
    }
    for (const auto &child : Node.Children)
        FillTreeItems(new QTreeWidgetItem(Item), *child);
}

void TWizardForm::SyncStates()
{
    // The flag is cleared at the end, not put back to its former value, so a caller that still
    // needs its own guard would lose it here. Call this after such a stretch, not inside it.
    FSyncing = true;
    for (auto it = FNodes.cbegin(); it != FNodes.cend(); ++it)
        it.key()->setCheckState(0, it.value()->State == TWizardTree::Checked  ? Qt::Checked
                                   : it.value()->State == TWizardTree::Partly ? Qt::PartiallyChecked
                                                                              : Qt::Unchecked);
    FSyncing = false;
}

QTreeWidgetItem *TWizardForm::ItemOf(const QByteArray &Path) const
{
    // FNodes leads from items to nodes only, so finding an item means walking the map. A null node
    // matches no item, since none is ever entered.
    const TWizardTree::TNode *node = FTree.Find(Path);
    for (auto it = FNodes.cbegin(); it != FNodes.cend(); ++it)
        if (it.value() == node)
            return it.key();
    return nullptr;
}

bool TWizardForm::LeavePage3()
{
    // The fields are taken anew from the tree, so appearance edits from an earlier pass through
    // the later pages are replaced.
    FFields = FTree.Fields();
    if (FFields.isEmpty()) {
        ShowInfo(QStringLiteral("No selected properties!"));
        treeProps->setFocus();
        return false;
    }
    lbFields->clear();
    for (const TPropData &f : std::as_const(FFields))
        lbFields->addItem(ToUnicode(f.Name));
    // Choosing the first row fires currentRowChanged, whose handler fills the sub-field list.
    lbFields->setCurrentRow(0);
    return true;
}

void TWizardForm::LeavePage4()
{
    // The fields take the order of the list, an array's sub-fields the order of theirs.
    QList<TPropData> ordered;
    // Each text in the list picks the field of that name and the whole record moves, so appearance
    // settings travel with it. With FFields holding Name, Age and the list showing Age, Name, the
    // result is Age, Name.
    for (int i = 0; i < lbFields->count(); ++i)
        for (const TPropData &f : std::as_const(FFields))
            if (ToUnicode(f.Name) == lbFields->item(i)->text())
                ordered << f;
    // A list that is only partly filled, or a repeated name, makes the counts differ, and the
    // order is then left alone: two fields of the same name match twice each and give four records
    // for two.
    if (ordered.size() != FFields.size())
        return;
    if (lbSubFields->count() > 0)
        for (TPropData &f : ordered) {
            if (!f.IsArray || f.Fields.size() != lbSubFields->count())
                continue;
            QList<TPropData> subs;
            for (int i = 0; i < lbSubFields->count(); ++i)
                for (const TPropData &sub : std::as_const(f.Fields))
                    if (ToUnicode(sub.Name) == lbSubFields->item(i)->text())
                        subs << sub;
            // The list shows this array's sub-fields when every one of them is found in it.
            if (subs.size() == f.Fields.size())
                f.Fields = subs;
        }
    FFields = ordered;
}

void TWizardForm::FillDisplayList()
{
    // Each pair tells where a row lives in FFields, with -1 for the field itself. Name followed by
    // an array Phones with Kind and Number gives (0,-1), (1,-1), (1,0), (1,1). FEntries and the
    // list must grow in step, as CurrentEntry uses the row as its index.
    FEntries.clear();
    lbDFields->clear();
    for (int i = 0; i < FFields.size(); ++i) {
        FEntries << qMakePair(i, -1);
        lbDFields->addItem(ToUnicode(FFields[i].Name));
        for (int j = 0; j < FFields[i].Fields.size(); ++j) {
            FEntries << qMakePair(i, j);
            lbDFields->addItem(QStringLiteral("    ") + ToUnicode(FFields[i].Fields[j].Name));
        }
    }
    lbDFields->setCurrentRow(0);
}

TPropData *TWizardForm::CurrentEntry()
{
    // The pointer leads into FFields itself, so edits through it are the stored result. It holds
    // only until FFields is replaced, and is null when no row is chosen.
    const int row = lbDFields->currentRow();
    if (row < 0 || row >= FEntries.size())
        return nullptr;
    const auto [i, j] = FEntries[row];
    return j < 0 ? &FFields[i] : &FFields[i].Fields[j];
}

void TWizardForm::ShowEntry()
{
    const TPropData *e = CurrentEntry();
    // FShowing holds back the writing while the widgets are filled one by one; otherwise the first
    // toggled signal would store a mixture of the old row and the new one.
    FShowing = true;
    edtCaption->setText(e ? e->DisplayName : QString());
    edtWidth->setText(e ? QString::number(e->Width) : QString());
    cbReference->setChecked(e && e->IsReference);
    SelectText(cmbRefClass, e ? e->ReferenceClass : QByteArray());
    // This fills the field box for the class just selected, so it must run between the two
    // selections.
    ReferenceClassChosen();
    SelectText(cmbRefField, e ? e->ReferenceField : QByteArray());
    cbLookup->setChecked(e && e->IsLookup);
    FShowing = false;
    // Run once more with the guard off, to set the enabled states and write the shown values back.
    // A stored reference class that the box does not list is shown as none and is thereby emptied
    // in the entry.
    EntryChanged();
}

void TWizardForm::ReferenceClassChosen()
{
    cmbRefField->clear();
    const QByteArray cls = Chosen(cmbRefClass);
    // Offered are the properties of a data type that are not collections; names starting with %
    // are left out.
    if (!cls.isEmpty())
        for (const TFormWizardProperty &p : S.Properties(cls))
            if (!p.Name.startsWith('%') && p.Collection == pcNone && S.DataTypes.contains(p.Type))
                cmbRefField->addItem(ToUnicode(p.Name));
    cmbRefField->setCurrentIndex(-1);
    if (!FShowing)
        EntryChanged();
}

void TWizardForm::EntryChanged()
{
    const bool reference = cbReference->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(cmbRefClass), static_cast<QWidget *>(cmbRefField),
                       static_cast<QWidget *>(lblRefClass), static_cast<QWidget *>(lblRefField)})
        if (w)
            w->setEnabled(reference);
    btnLookup->setEnabled(cbLookup->isChecked());
    TPropData *e = CurrentEntry();
    if (FShowing || !e)
        return;
    e->DisplayName = edtCaption->text();
    bool number = false;
    const int width = edtWidth->text().toInt(&number);
    // Text that is not a whole number, the empty text included, stores 121: "80" gives 80, "8x"
    // gives 121. The edit box is not rewritten, so typing goes on undisturbed.
    e->Width = number ? width : 121;
    e->IsReference = reference;
    // Unticking the reference box empties both names in the entry, though the combo boxes keep
    // their choice; ticking it again while the row is still shown stores them anew.
    e->ReferenceClass = reference ? Chosen(cmbRefClass) : QByteArray();
    e->ReferenceField = reference ? Chosen(cmbRefField) : QByteArray();
    e->IsLookup = cbLookup->isChecked();
}

void TWizardForm::LoadOptions()
{
    const TWizardOptions o = TWizardOptions::Read(FSettings);
    cbBooleanFields->setChecked(o.BooleanFields);
    rgLabelPlacement->SetItemIndex(o.LabelPlacement);
    rgFieldsPlacement->SetItemIndex(o.FieldsPlacement);
    const int colour = cmbLabelColor->findData(o.LabelColor);
    // A saved colour outside the named ones gets an item of its own, so it survives loading and
    // saving: 0xC0C0C0 appears as $00c0c0c0.
    if (colour < 0)
        cmbLabelColor->addItem(QStringLiteral("$%1").arg(o.LabelColor, 8, 16, QLatin1Char('0')), o.LabelColor);
    cmbLabelColor->setCurrentIndex(cmbLabelColor->findData(o.LabelColor));
    cmbListControl->setCurrentIndex(o.ListControl);
    edtLBCaptions->setText(o.LBCaptions);
    cmbLBVPosition->setCurrentIndex(o.LBVPosition);
    cmbLBHPosition->setCurrentIndex(o.LBHPosition);
    edtMBCaptions->setText(o.MBCaptions);
    cmbMBPosition->setCurrentIndex(o.MBPosition);
}

TWizardOptions TWizardForm::ReadOptions() const
{
    TWizardOptions o;
    o.BooleanFields = cbBooleanFields->isChecked();
    // No choice is index -1, which is stored as 0, the first item.
    o.LabelPlacement = std::max(0, rgLabelPlacement->ItemIndex());
    o.FieldsPlacement = std::max(0, rgFieldsPlacement->ItemIndex());
    o.LabelColor = cmbLabelColor->currentData().toInt();
    o.ListControl = std::max(0, cmbListControl->currentIndex());
    o.LBCaptions = edtLBCaptions->text();
    o.LBVPosition = std::max(0, cmbLBVPosition->currentIndex());
    o.LBHPosition = std::max(0, cmbLBHPosition->currentIndex());
    o.MBCaptions = edtMBCaptions->text();
    o.MBPosition = std::max(0, cmbMBPosition->currentIndex());
    return o;
}

void TWizardForm::FinishWizard()
{
    const TWizardOptions options = ReadOptions();
    // The options are saved before the form is built, so they are kept for the next run even if
    // building throws; in that case accept is not reached either and the wizard stays open.
    // FResult is set before the dialog ends, ready for whoever started it.
    options.Write(FSettings);
    FResult = BuildWizardForm(FormClassName(), FFields, options, TextWidth);
    QDialog::accept();
}
