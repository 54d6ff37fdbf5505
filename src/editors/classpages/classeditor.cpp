/*
 * Shows a class, one of its members or a list of members on tab pages, notes the user's changes
 * and writes them back on Apply. BuildPages creates the controls once; the tables in TPages pair
 * controls with record fields, and ShowFields and ReadFields walk those same tables in opposite
 * directions. Showing runs inside FPane.Fill, during which OnValueChanged ignores the controls'
 * signals. ShowClass, ShowMember or ShowMemberList sets FTarget first, and Apply, ConfirmLeave and
 * the name pickers work on that target. ConfigureEditorPages adapts the controls to the server
 * version.
 */
#include "editors/classpages/classeditor.h"

#include "connection/classnames.h"
#include "connection/horolog.h"
#include "connection/mconnect.h"
#include "connection/textfunctions.h"
#include "editors/insight/view/editorinsight.h"
#include "editors/lexers/basiclexer.h"
#include "editors/lexers/objectscriptlexer.h"
#include "editors/storage/gui/storagepage.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/gui/codeeditor.h"
#include "platform/gui/controlhelpers.h"
#include "platform/gui/duallistdialog.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/radiogroup.h"

#include <Qsci/qscilexerbatch.h>
#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexerperl.h>
#include <Qsci/qscilexerpython.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qscilexerxml.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMap>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Name of the dynamic property that holds a page's tag. BuildPages sets it and PageTag reads it,
// which is how ShowPagesByTag finds the pages that belong together.
const char *const kTagProperty = "Tag";

// Server bytes to display text; FromUnicode and ServerTextOf go the other way.
QString U(const QByteArray &serverText) { return ToUnicode(serverText); }

// Builds the controls of one page (or panel) in a form layout: each control gets its object
// name, a buddy label and the label's text as its accessible name, and reports its changes.
class TPageBuilder
{
public:
    // Creating the form layout with the container as its parent installs it there, so a container
    // takes one builder. The builder itself can be a short-lived local: the widgets and the layout
    // belong to the container.
    TPageBuilder(QWidget *container, std::function<void()> changed)
        : FContainer(container), FForm(new QFormLayout(container)), FChanged(std::move(changed))
    {}

    QFormLayout *Form() const { return FForm; }

    template <class W>
    W *Named(W *w, const char *name, const QString &caption)
    {
        w->setObjectName(QString::fromLatin1(name));
        w->setAccessibleName(AccessibleCaption(caption));
        return w;
    }

    template <class W>
    W *Row(W *w, const char *name, const QString &caption)
    {
        Named(w, name, caption);
        auto *label = new QLabel(caption, FContainer);
        label->setBuddy(w);
        FForm->addRow(label, w);
        return w;
    }

    QLineEdit *Edit(const char *name, const QString &caption, bool readOnly = false)
    {
        auto *edit = Row(new QLineEdit(FContainer), name, caption);
        edit->setReadOnly(readOnly);
        // The callback is copied into the connection because the builder is gone long before the
        // user types. textEdited is raised by typing and not by setText, so filling the box does
        // not report a change. A read-only box is not connected.
        if (!readOnly)
            QObject::connect(edit, &QLineEdit::textEdited, FContainer, [changed = FChanged] { changed(); });
        return edit;
    }

    QComboBox *Combo(const char *name, const QString &caption, const QStringList &items, bool editable)
    {
        auto *box = Row(new QComboBox(FContainer), name, caption);
        box->setEditable(editable);
        box->addItems(items);
        // Adding items to an empty box makes the first one current; this takes it back, so that no
        // value looks chosen before a record is shown.
        box->setCurrentIndex(-1);
        // activated is raised when the user picks an item, not when code sets the index. Typing
        // into an editable box comes through its line edit, which exists for such a box alone.
        QObject::connect(box, &QComboBox::activated, FContainer, [changed = FChanged] { changed(); });
        if (editable)
            QObject::connect(box->lineEdit(), &QLineEdit::textEdited, FContainer, [changed = FChanged] { changed(); });
        return box;
    }

    QCheckBox *Check(const char *name, const QString &caption)
    {
        auto *box = new QCheckBox(caption, FContainer);
        Named(box, name, caption);
        FForm->addRow(QString(), box);
        // clicked is the user's doing; setChecked from the filling code does not raise it.
        QObject::connect(box, &QCheckBox::clicked, FContainer, [changed = FChanged] { changed(); });
        return box;
    }

    QPlainTextEdit *Memo(const char *name, const QString &caption)
    {
        auto *memo = Row(new QPlainTextEdit(FContainer), name, caption);
        // Tab leaves the memo instead of entering a tab character, which keeps the page usable
        // from the keyboard.
        memo->setTabChangesFocus(true);
        memo->setMaximumHeight(90);
        // Unlike the line edits, a memo raises this for setPlainText too. Such changes stay silent
        // because OnValueChanged returns while the pane is filling.
        QObject::connect(memo, &QPlainTextEdit::textChanged, FContainer, [changed = FChanged] { changed(); });
        return memo;
    }

    // A list of check boxes, each item named by its text.
    QListWidget *CheckList(const char *name, const QString &caption, const QStringList &items)
    {
        auto *list = Row(new QListWidget(FContainer), name, caption);
        // The first items go in before the signal is connected, so creating them reports nothing.
        // Later changes made by code do raise itemChanged and have to happen inside FPane.Fill.
        for (const QString &text : items)
            AddCheckItem(list, text);
        QObject::connect(list, &QListWidget::itemChanged, FContainer, [changed = FChanged] { changed(); });
        return list;
    }

    // No change callback is connected: these lists display rows, and a property's parameter values
    // are changed through SetPropertyParameter instead.
    QTreeWidget *List(const char *name, const QString &caption, const QStringList &columns)
    {
        auto *list = Row(new QTreeWidget(FContainer), name, caption);
        list->setHeaderLabels(columns);
        list->setRootIsDecorated(false);
        return list;
    }

    // A nested panel whose controls are built by the returned builder (for the version gates).
    QWidget *Panel(const char *name, const QString &caption)
    {
        auto *box = new QGroupBox(caption, FContainer);
        box->setObjectName(QString::fromLatin1(name));
        FForm->addRow(box);
        return box;
    }

    static void AddCheckItem(QListWidget *list, const QString &text)
    {
        // The constructor already puts the item into the list, so the two settings below can raise
        // itemChanged. ConfigureControls calls this on connected lists and relies on running
        // inside FPane.Fill.
        auto *item = new QListWidgetItem(text, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }

private:
    QWidget *FContainer;
    QFormLayout *FForm;
    std::function<void()> FChanged;
};

// Items are found by their exact text, case included. Null is a normal answer: some items exist
// for certain server versions alone.
QListWidgetItem *CheckItem(const QListWidget *list, const QString &text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text)
            return list->item(i);
    return nullptr;
}

// A flag whose item the list does not have is passed over without notice.
void SetCheck(QListWidget *list, const QString &text, bool checked)
{
    if (QListWidgetItem *item = CheckItem(list, text))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// A missing item counts as unchecked. Where missing and unchecked must be told apart,
// CheckedIfPresent is the one to use.
bool Checked(const QListWidget *list, const QString &text)
{
    const QListWidgetItem *item = CheckItem(list, text);
    return item && item->checkState() == Qt::Checked;
}

// Three answers: checked, unchecked, or no value when the list has no such item.
std::optional<bool> CheckedIfPresent(const QListWidget *list, const QString &text)
{
    const QListWidgetItem *item = CheckItem(list, text);
    if (!item)
        return std::nullopt;
    return item->checkState() == Qt::Checked;
}

// A check item's state into its field; a page without the item leaves the field as it is.
template <class R>
void ReadCheck(TRecordPageValues<R> &v, const QListWidget *list, const QString &text, bool R::*field)
{
    // The Collect methods start from the model's values, so a field that is not assigned here
    // still holds the model's flag. Its pointer goes into Missing, which tells "had no box" from
    // "was cleared by the user".
    if (const auto checked = CheckedIfPresent(list, text))
        v.Fields.*field = *checked;
    else
        v.Missing.append(field);
}

// Makes repeated configuration harmless: a second run with the same version finds the items and
// adds none.
void AddCheckIfMissing(QListWidget *list, const QString &text)
{
    if (!CheckItem(list, text))
        TPageBuilder::AddCheckItem(list, text);
}

void FitCheckList(QListWidget *list)
{
    // Sizes the list to show all its rows without scrolling. For example, 8 rows of 17 pixels and
    // a frame of 1 give 8 * 17 + 5 + 2 = 143.
    const int itemHeight = list->count() ? list->sizeHintForRow(0) : 16;
    list->setFixedHeight(list->count() * itemHeight + 5 + 2 * list->frameWidth());
}

// The item equal to the text is chosen; none when there is none. An editable box shows the
// text in either case.
void SelectItem(QComboBox *box, const QByteArray &value, bool textWhenMissing = false)
{
    // findText answers -1 when no item matches, and index -1 clears the choice, so the previous
    // record's value does not stay behind.
    const int i = box->findText(U(value), Qt::MatchExactly | Qt::MatchCaseSensitive);
    box->setCurrentIndex(i);
    // Applies to a value without an item in an editable box. With textWhenMissing a stored "abc"
    // is shown as "abc"; without it the box is left blank. A box that cannot be edited simply
    // shows no choice.
    if (i < 0 && box->isEditable())
        box->setEditText(textWhenMissing || value.isEmpty() ? U(value) : QString());
}

// How a control shows a text field of a page's record.
enum class TShownAs : quint8 {
    // The way back through ControlText does not look at this kind: the widget's class alone
    // decides how the text is read.
    Text, // a line edit, label, code editor or memo (whose lines end in CR LF in the record)
    Choice, // a combo box: the item equal to the text, none when there is none
    Keyword, // a combo box: the item equal to the text, else the text itself
    EditText, // an editable combo box: the text as its edit text
};

// A control that shows a text field of a page's record, and the caption a refusal of text the
// server cannot hold names it by.
template <class R>
struct TTextControl
{
    // The member pointer lets one entry serve both directions, record to control and control to
    // record. The tables fill the struct by position, so an entry that sets Trimmed also has to
    // spell out As and Newer before it.
    QWidget *Control;
    QByteArray R::*Field;
    QString Caption;
    TShownAs As = TShownAs::Text;
    bool Newer = false; // shown on servers of 4.2 and later only
    bool Trimmed = false; // read without the blanks around it (names)
};

// A check box, or an item of a check list, that shows a flag of a page's record.
template <class R>
struct TFlagControl
{
    // Either a check box, with Item left null, or a list widget, with Item naming the entry.
    // ShowFields and ReadFields cast whatever is not a list to QCheckBox, so no other widget may
    // stand here.
    QWidget *Control;
    bool R::*Field;
    const char *Item = nullptr; // the item of a check list
    bool Newer = false; // shown on servers of 4.2 and later only; a list without the item leaves the flag
};

void ShowText(QWidget *control, const QByteArray &value, TShownAs as)
{
    // The widget's actual class picks the setter, and a control of a class not listed here is left
    // alone. Setting a memo or code editor raises its change signal, so calls belong inside
    // FPane.Fill.
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(U(value));
    else if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(U(value));
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        memo->setPlainText(U(value));
    else if (auto *editor = qobject_cast<QsciScintilla *>(control))
        editor->setText(U(value));
    else if (auto *box = qobject_cast<QComboBox *>(control)) {
        // EditText bypasses the item search; the other two kinds differ in what SelectItem does
        // with a value that has no item.
        if (as == TShownAs::EditText)
            box->setEditText(U(value));
        else
            SelectItem(box, value, as == TShownAs::Keyword);
    }
}

QString ControlText(const QWidget *control)
{
    if (auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    if (auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    // toPlainText separates lines with a single line feed, while the record uses CR LF: "a\nb" is
    // read as "a\r\nb".
    if (auto *memo = qobject_cast<const QPlainTextEdit *>(control))
        return memo->toPlainText().replace('\n', QStringLiteral("\r\n"));
    if (auto *editor = qobject_cast<const QsciScintilla *>(control))
        return editor->text();
    // Without a choice, a box that cannot be edited gives an empty text.
    if (auto *box = qobject_cast<const QComboBox *>(control))
        return box->currentText();
    return {};
}

template <class R>
void ShowFields(const R &record, const QList<TTextControl<R>> &texts, const QList<TFlagControl<R>> &flags, bool newer)
{
    // On an older server the newer controls are skipped and keep whatever they contained; the
    // panels around many of them are hidden then.
    for (const TTextControl<R> &t : texts)
        if (newer || !t.Newer)
            ShowText(t.Control, record.*t.Field, t.As);
    for (const TFlagControl<R> &c : flags) {
        if (!newer && c.Newer)
            continue;
        // A list shares one widget among many flags, told apart by item text, while a check box
        // stands for a single flag.
        if (auto *list = qobject_cast<QListWidget *>(c.Control))
            SetCheck(list, QString::fromLatin1(c.Item), record.*c.Field);
        else
            static_cast<QCheckBox *>(c.Control)->setChecked(record.*c.Field);
    }
}

// Reads every control, whatever the server version (a 4.2 field read on an older one is not
// written).
template <class R>
void ReadFields(TRecordPageValues<R> &v, const QList<TTextControl<R>> &texts, const QList<TFlagControl<R>> &flags)
{
    for (const TTextControl<R> &t : texts) {
        const QString text = ControlText(t.Control);
        // The caption goes along so that a refusal can name the field. Names lose the blanks
        // around them: " Age " is read as "Age".
        v.Fields.*t.Field = ServerTextOf(t.Trimmed ? text.trimmed() : text, t.Caption);
    }
    for (const TFlagControl<R> &c : flags) {
        if (auto *list = qobject_cast<const QListWidget *>(c.Control)) {
            // Newer items may not exist, and then the model's flag has to survive. The other items
            // are created in BuildPages, so a plain Checked is enough for them.
            if (c.Newer)
                ReadCheck(v, list, QString::fromLatin1(c.Item), c.Field);
            else
                v.Fields.*c.Field = Checked(list, QString::fromLatin1(c.Item));
        } else
            v.Fields.*c.Field = static_cast<const QCheckBox *>(c.Control)->isChecked();
    }
}

} // namespace

// The controls by their form names.
struct TClassEditor::TPages
{
    // Class "Basic"
    QLineEdit *CNameEdit, *SuperEdit, *CodeIncEdit, *GenIncEdit, *CompileAfterEdit;
    QPlainTextEdit *CDescriptionMemo;
    QComboBox *isProcedureBlock, *isSystem, *isFinal, *IsClassType, *IsAbstract, *IsNoContext;
    // The entries double as keys: ClassFlags finds them by text, so an item renamed in BuildPages
    // has to be renamed in the table as well.
    QListWidget *ClassChecks;
    // Like Panel11, Panel15, Panel19, Panel25, Panel32 and pnlLanguagePlace, a group whose
    // visibility ConfigureControls ties to Versions.Newer().
    QWidget *Panel26;
    QLineEdit *edImport, *edTimeCreated, *edTimeChanged;
    QComboBox *cbClassLanguage, *cbClassSoapBodyUse, *cbClassSoapBindingStyle;
    QTreeWidget *treeHierarchy;
    // Class "SQL"
    QLineEdit *edtTableName, *edtRecordName, *edtTableOwner, *edtClassSQLRoutinePrefix;
    QCheckBox *cbAllowDDL, *cbInternalID;
    QWidget *Panel15;
    QComboBox *cbClientDataType, *cbClassODBCType;
    TCodeEditor *edtClassViewQuery;
    // Class "Index", "Foreign Keys", "Projections", "Storage"
    QTreeWidget *IndicesList, *listTriggers, *ForeignKeysList, *ProjectionsList;
    // The class type and the current storage are handed to TStoragePage as well, which works on
    // these same two widgets.
    TRadioGroup *rgClassType;
    QComboBox *cmbStorage;
    // Property
    QLineEdit *PNameEdit, *InitValueEdit, *edPropSequenceNumber, *edPropUDLTexts;
    QComboBox *TypeCB, *CollectionCB, *cmbCardinality, *cmbInverse;
    QPlainTextEdit *DescriptionMemo;
    QListWidget *ChracteristicsLB;
    QCheckBox *cbRelationship;
    QLabel *CardinalityLabel, *InverseLabel, *PropertyLabel;
    QTreeWidget *ParamsView;
    QWidget *Panel25;
    QLineEdit *edtSQLFieldName, *edtColumnNumber, *edtSQLListDelimiter, *edtSQLComputeOnChange;
    QComboBox *cbSQLListType, *cbSQLCollation;
    QCheckBox *cbSQLComputed;
    QPlainTextEdit *memoCFCode;
    QWidget *Panel19;
    // Method
    QLineEdit *MNameEdit, *ParamsEdit, *edtGenerateAfter, *edtPlaceAfter, *edtSQLName, *edClientName, *edPublicList,
        *edSequenceNumber;
    QComboBox *ReturnTypeCB, *CodeModeCB, *isProcedureBlockMethod, *isClassMethod, *isClientMethod, *cbMethodLang,
        *edSoapBindingStyle, *edSoapBodyUse;
    QPlainTextEdit *MDescriptionMemo;
    QListWidget *ChecksLB;
    QWidget *Panel11, *pnlLanguagePlace;
    QLabel *lblPrototype;
    // Parameter
    QLineEdit *ParamNameEdit, *ValueEdit, *edtParamConstraint, *edParamSequenceNumber;
    QCheckBox *FinalCB;
    QPlainTextEdit *ParamDMemo;
    QComboBox *cbParamFlags, *cbParamType;
    QWidget *Panel32;
    // Query
    QLineEdit *QNameEdit, *QParamsEdit, *IDColumnEdit, *RowSpecEdit, *SQLViewEdit, *edtQuerySQLName;
    QComboBox *QueryTypeCB;
    QPlainTextEdit *QDescription;
    QCheckBox *SQLViewCB, *SQLStoredProcCB;
    QGroupBox *ProjectionBox;
    TCodeEditor *QueryEditor;
    // XData
    QLineEdit *XDataName, *XMLNamespaceXData, *SchemaSpecXData;
    QPlainTextEdit *XDataDescription;
    QComboBox *MimeTypeXdata, *InternalXData, *DeprecatedXData;
    QPushButton *LoadXDataContent, *LoadXDataBinContent;
    // Member lists
    QTreeWidget *PropsView, *MethodsView, *ParamView, *QueryView;
    // Highlighters
    QsciLexer *CodeObjectScript = nullptr, *CodeBasic = nullptr, *CodeJavaScript = nullptr;
    // Filled on demand by GetMimeSintax, one highlighter per syntax. TClassEditor is the parent of
    // all of them, so an entry stays valid as long as the editor object does.
    QMap<TXDataSyntax, QsciLexer *> XDataLexers;
    // Pages by object name, the lookup behind Page; an unknown name gives null.
    QMap<QString, QWidget *> ByName;

    // Which field of its page's record each control shows (the rest each page shows itself).
    using H = TCacheClassHeader;
    // The list is built anew on each call from the control pointers, so it must not be asked for
    // before BuildPages has set them. The last true in an entry marks a field for newer servers.
    // The class name, the times, the class type and the storage are not listed; ShowClassDetails
    // and CollectClassValues handle them by hand.
    QList<TTextControl<H>> ClassTexts() const
    {
        using A = TShownAs;
        return {
            {SuperEdit, &H::Super, tr("Super")},
            {CodeIncEdit, &H::IncludeCode, tr("Include Code")},
            {GenIncEdit, &H::IncludeGenerator, tr("Include Generator")},
            {CompileAfterEdit, &H::CompileAfter, tr("Compile After")},
            {CDescriptionMemo, &H::Description, tr("The description")},
            {isProcedureBlock, &H::ProcedureBlockKeyword, tr("Procedure Block"), A::Keyword},
            {isSystem, &H::SystemKeyword, tr("System"), A::Keyword},
            {isFinal, &H::FinalKeyword, tr("Final"), A::Keyword},
            {IsClassType, &H::ClassType, tr("Class Type"), A::Keyword},
            {IsAbstract, &H::AbstractKeyword, tr("Abstract"), A::Keyword},
            {IsNoContext, &H::NoContextKeyword, tr("No Context"), A::Keyword},
            {edtTableName, &H::SqlTableName, tr("SQL Table Name")},
            {edtRecordName, &H::SqlRowIdName, tr("SQL Row ID Name")},
            {edtTableOwner, &H::Owner, tr("Owner")},
            {cbClassLanguage, &H::Language, tr("Language"), A::Choice, true},
            {cbClientDataType, &H::ClientDataType, tr("Client Data Type"), A::Choice, true},
            {edtClassSQLRoutinePrefix, &H::SqlRoutinePrefix, tr("SQL Routine Prefix"), A::Text, true},
            {cbClassODBCType, &H::OdbcType, tr("ODBC Type"), A::Choice, true},
            {edtClassViewQuery, &H::ViewQuery, tr("View Query"), A::Text, true},
            {edImport, &H::Import, tr("Import"), A::Text, true},
            {cbClassSoapBodyUse, &H::SoapBodyUse, tr("SOAP Body Use"), A::Choice, true},
            {cbClassSoapBindingStyle, &H::SoapBindingStyle, tr("SOAP Binding Style"), A::Choice, true},
        };
    }
    // The strings must equal the check list's item texts exactly, since a mismatch would read as
    // unchecked. The entries marked true belong to items that ConfigureControls adds for newer
    // servers.
    QList<TFlagControl<H>> ClassFlags() const
    {
        return {
            {ClassChecks, &H::Abstract, "Abstract"},
            {ClassChecks, &H::DataType, "Datatype"},
            {ClassChecks, &H::Final, "Final"},
            {ClassChecks, &H::System, "System"},
            {ClassChecks, &H::Hidden, "Hidden"},
            {ClassChecks, &H::NoContext, "No Context", true},
            {ClassChecks, &H::Dynamic, "Dynamic", true},
            {ClassChecks, &H::ProcedureBlock, "Procedure Block", true},
            {cbAllowDDL, &H::DdlAllowed},
            {cbInternalID, &H::SqlRowIdPrivate},
        };
    }

    using P = TCacheProperty;
    // The three relationship labels are listed although nobody can type into them: reading returns
    // the text that was shown, so they pass through unchanged. The collection, the parameters and
    // the sequence number are handled outside the table.
    QList<TTextControl<P>> PropertyTexts() const
    {
        using A = TShownAs;
        return {
            {PNameEdit, &P::Name, tr("The property name"), A::Text, false, true},
            {TypeCB, &P::Type, tr("Type"), A::EditText, false, true},
            {InitValueEdit, &P::InitialExpression, tr("Initial Value")},
            {DescriptionMemo, &P::Description, tr("The description")},
            {CardinalityLabel, &P::RelationshipCardinalityText, tr("Cardinality")},
            {InverseLabel, &P::RelationshipInverseText, tr("Inverse")},
            {PropertyLabel, &P::RelationshipPropertyText, tr("Property")},
            {edtSQLFieldName, &P::SqlFieldName, tr("SQL Field Name")},
            {edtColumnNumber, &P::SqlColumnNumber, tr("Column Number")},
            {cbSQLListType, &P::SqlListType, tr("SQL List Type"), A::Choice},
            {edtSQLListDelimiter, &P::SqlListDelimiter, tr("SQL List Delimiter")},
            {memoCFCode, &P::SqlComputeCode, tr("SQL Compute Code")},
            {cmbCardinality, &P::Cardinality, tr("Cardinality"), A::Choice},
            {cmbInverse, &P::Inverse, tr("Inverse"), A::EditText},
            {cbSQLCollation, &P::SqlCollation, tr("SQL Collation"), A::Choice, true},
            {edtSQLComputeOnChange, &P::SqlComputeOnChange, tr("SQL Compute On Change"), A::Text, true},
        };
    }
    // "ReadOnly" and "Internal" get their items from major version 5 on, a narrower condition than
    // the newer mark. On a newer server below 5 ReadCheck finds no item and leaves the model's
    // flag.
    QList<TFlagControl<P>> PropertyFlags() const
    {
        return {
            {ChracteristicsLB, &P::Private, "Private"},
            {ChracteristicsLB, &P::Calculated, "Calculated"},
            {ChracteristicsLB, &P::Required, "Required"},
            {ChracteristicsLB, &P::Final, "Final"},
            {ChracteristicsLB, &P::MultiDimensional, "Multi Dimensional"},
            {ChracteristicsLB, &P::Transient, "Transient"},
            {ChracteristicsLB, &P::NotInheritable, "Not Inheritable", true},
            {ChracteristicsLB, &P::ReadOnly, "ReadOnly", true},
            {ChracteristicsLB, &P::Internal, "Internal", true},
            {cbSQLComputed, &P::SqlComputed},
            {cbRelationship, &P::Relationship},
        };
    }

    using M = TCacheMethod;
    // The code lines, the method kind, the client keyword and the sequence number are missing here
    // on purpose of the flow: CollectMethodValues reads them one by one, the code after comparing
    // it with what was shown.
    QList<TTextControl<M>> MethodTexts() const
    {
        using A = TShownAs;
        return {
            {MNameEdit, &M::Name, tr("The method name"), A::Text, false, true},
            {ReturnTypeCB, &M::ReturnType, tr("Return Type"), A::EditText, false, true},
            {MDescriptionMemo, &M::Description, tr("The description")},
            {ParamsEdit, &M::FormalSpec, tr("Arguments")},
            {CodeModeCB, &M::CodeMode, tr("Code Mode"), A::Choice},
            {isProcedureBlockMethod, &M::ProcedureBlock, tr("Procedure Block"), A::Choice},
            {cbMethodLang, &M::Language, tr("Language"), A::Choice, true},
            {edtSQLName, &M::SqlName, tr("SQL Name"), A::Text, true},
            {edtGenerateAfter, &M::GenerateAfter, tr("Generate After"), A::Text, true},
            {edtPlaceAfter, &M::PlaceAfter, tr("Place After"), A::Text, true},
            {edClientName, &M::ClientName, tr("Client Name"), A::Text, true},
            {edPublicList, &M::PublicList, tr("Public List"), A::Text, true},
            {edSoapBindingStyle, &M::SoapBindingStyle, tr("SOAP Binding Style"), A::Choice, true},
            {edSoapBodyUse, &M::SoapBodyUse, tr("SOAP Body Use"), A::Choice, true},
        };
    }
    // The first three items come from BuildPages and always exist; the five marked true are added
    // by ConfigureControls.
    QList<TFlagControl<M>> MethodFlags() const
    {
        return {
            {ChecksLB, &M::Private, "Private"},
            {ChecksLB, &M::Final, "Final"},
            {ChecksLB, &M::SqlProc, "SQL Stored Procedure"},
            {ChecksLB, &M::NotForProperty, "Not For Property", true},
            {ChecksLB, &M::NotInheritable, "Not Inheritable", true},
            {ChecksLB, &M::Abstract, "Abstract Method", true},
            {ChecksLB, &M::WebMethod, "Web Method", true},
            {ChecksLB, &M::Internal, "Internal", true},
        };
    }

    using R = TCacheParameter;
    // Flags and Type are shown as keywords, so a stored value outside the offered items still
    // appears and is read back as it was.
    QList<TTextControl<R>> ParameterTexts() const
    {
        using A = TShownAs;
        return {
            {ParamNameEdit, &R::Name, tr("The parameter name"), A::Text, false, true},
            {ValueEdit, &R::Default, tr("Default Value")},
            {ParamDMemo, &R::Description, tr("The description")},
            {edtParamConstraint, &R::Constraint, tr("Constraint")},
            {cbParamFlags, &R::Flags, tr("Flags"), A::Keyword},
            {cbParamType, &R::Type, tr("Type"), A::Keyword},
        };
    }
    QList<TFlagControl<R>> ParameterFlags() const { return {{FinalCB, &R::Final}}; }

    using Q = TCacheQuery;
    // The query type box has no items of its own, hence EditText: the stored type is put in
    // directly without looking for an item.
    QList<TTextControl<Q>> QueryTexts() const
    {
        using A = TShownAs;
        return {
            {QNameEdit, &Q::Name, tr("The query name"), A::Text, false, true},
            {QParamsEdit, &Q::FormalSpec, tr("Arguments")},
            {QueryTypeCB, &Q::Type, tr("Type"), A::EditText},
            {QDescription, &Q::Description, tr("The description")},
            {SQLViewEdit, &Q::SqlViewName, tr("SQL View Name")},
            {QueryEditor, &Q::SqlQuery, tr("The query text")},
            {edtQuerySQLName, &Q::SqlName, tr("SQL Name"), A::Text, true},
        };
    }
    QList<TFlagControl<Q>> QueryFlags() const { return {{SQLViewCB, &Q::SqlView}, {SQLStoredProcCB, &Q::SqlProc}}; }

    using X = TCacheXData;
    // The content and the Internal and Deprecated boxes are not in the table, since the content
    // needs its line ends converted and compared first.
    QList<TTextControl<X>> XDataTexts() const
    {
        using A = TShownAs;
        return {
            {XDataName, &X::Name, tr("The XData name"), A::Text, false, true},
            {XDataDescription, &X::Description, tr("The description")},
            {MimeTypeXdata, &X::MimeType, tr("MIME Type"), A::EditText},
            {XMLNamespaceXData, &X::XMLNamespace, tr("XML Namespace")},
            {SchemaSpecXData, &X::SchemaSpec, tr("Schema Spec")},
        };
    }

private:
    // Looks the captions up in TClassEditor's translation context; this struct is no QObject and
    // has no context of its own.
    static QString tr(const char *text) { return TClassEditor::tr(text); }
};

TClassEditor::TClassEditor(QTabWidget *Pages, TMConnect *Connection, QObject *parent)
    : QObject(parent), P(std::make_unique<TPages>()), FPageControl(Pages), FConnection(Connection)
{
    // Defaults for the hooks, set before the pages are built; the owner may replace them
    // afterwards, and the calls further down check ShowMessage, PickNames and ChooseXDataFile for
    // being set.
    ShowMessage = [](const QString &text, bool error) {
        ShowMessageDialog(text, QMessageBox::Ok, error ? TMsgDlgType::mtError : TMsgDlgType::mtInformation);
    };
    AskSaveChanges = [] {
        const int answer =
            ShowMessageDialog(QStringLiteral("Save changes you made?"),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, TMsgDlgType::mtConfirmation);
        // Whatever is neither Yes nor No counts as Cancel, so dismissing the box does not throw
        // the changes away.
        return answer == QMessageBox::Yes ? TPaneState::TAnswer::Yes
            : answer == QMessageBox::No   ? TPaneState::TAnswer::No
                                          : TPaneState::TAnswer::Cancel;
    };
    // The chosen list goes both ways: it comes in with the names picked so far and is replaced
    // when the dialog is accepted. After a cancel it is untouched and the result is false.
    PickNames = [](const QString &title, const QList<QByteArray> &offered, QList<QByteArray> &chosen) {
        QStringList left, right;
        for (const QByteArray &n : offered)
            left << U(n);
        for (const QByteArray &n : chosen)
            right << U(n);
        TDualListDialog dialog(title, left, right, QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        chosen.clear();
        for (const QString &n : dialog.Chosen())
            chosen << FromUnicode(n);
        return true;
    };
    ChooseXDataFile = [] { return QFileDialog::getOpenFileName(QApplication::activeWindow()); };
    // The pages have to exist first, because the configuration works on their controls and on the
    // storage page. It starts from the default versions and can be repeated once the server's are
    // known.
    BuildPages(Pages);
    ConfigureEditorPages(FVersions);
}

TClassEditor::~TClassEditor()
{
    // The highlighters are this object's; pages that outlive it keep no pointer to them.
    if (FPageControl)
        for (TCodeEditor *editor : {FCodeEditor, FXDataEditor, P->QueryEditor, P->edtClassViewQuery})
            editor->setLexer(nullptr);
}

QWidget *TClassEditor::Page(const QString &Name) const { return P->ByName.value(Name); }

// A null page, or one without the property, gives 0, which is also the tag of the class pages.
int TClassEditor::PageTag(const QWidget *Page) { return Page ? Page->property(kTagProperty).toInt() : 0; }

QsciLexer *TClassEditor::ObjectScriptLexer() const { return P->CodeObjectScript; }
QsciLexer *TClassEditor::BasicLexer() const { return P->CodeBasic; }
// Null while the content's MIME type has no highlighter.
QsciLexer *TClassEditor::XDataLexer() const { return FXDataEditor->lexer(); }

void TClassEditor::OnValueChanged()
{
    // The single gate for all the controls' change signals. Filling a page raises many of them,
    // and without this check merely showing a class would mark it as edited.
    if (FPane.Filling())
        return;
    FPane.ValueChanged();
    emit ValueChanged();
}

// Makes the tabs in the order they appear: pages of different kinds are mixed, and ShowPagesByTag
// later shows those with one tag. Tag 0 marks class pages, 1 to 4 property, method, parameter and
// query, 10 to 13 the member lists. The first page of a tag is the one brought to the front, so
// its "Basic" page has to come before its others.
void TClassEditor::BuildPages(QTabWidget *Pages)
{
    auto changed = [this] { OnValueChanged(); };
    // Every tab is made here, which guarantees that each gets its tag and its entry in ByName.
    auto page = [&](const char *name, const char *caption, int tag) {
        auto *w = new QWidget(Pages);
        w->setObjectName(QString::fromLatin1(name));
        w->setProperty(kTagProperty, tag);
        Pages->addTab(w, QString::fromLatin1(caption));
        P->ByName.insert(w->objectName(), w);
        return w;
    };
    // A page whose many rows scroll rather than squeeze on a low window: the rows go into the
    // returned widget.
    auto scrolled = [&](QWidget *tab, const char *scrollName) {
        auto *scroll = new QScrollArea(tab);
        scroll->setObjectName(QString::fromLatin1(scrollName));
        // Lets the inner widget follow the width of the tab, so that just the height scrolls when
        // the rows do not fit.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *rows = new QWidget;
        scroll->setWidget(rows);
        auto *tabLayout = new QVBoxLayout(tab);
        tabLayout->setContentsMargins(0, 0, 0, 0);
        tabLayout->addWidget(scroll);
        return rows;
    };
    auto newEditor = [&](QWidget *parent, const char *name, const QString &caption) {
        auto *editor = new TCodeEditor(parent);
        editor->setObjectName(QString::fromLatin1(name));
        editor->setAccessibleName(caption);
        // Raised by setText as well as by typing, so loading text relies on the Filling check in
        // OnValueChanged.
        connect(editor, &QsciScintilla::textChanged, this, changed);
        return editor;
    };
    auto &p = *P;

    // Property "Basic"
    {
        TPageBuilder b(scrolled(page("tsProperty", "Basic", 1), "sbPropertyBasic"), changed);
        p.PNameEdit = b.Edit("PNameEdit", tr("Name:"));
        p.TypeCB = b.Combo("TypeCB", tr("Type:"), {}, true);
        // The order of the items is the stored collection number: ShowPropertyDetails sets the
        // index from the field and CollectPropertyValues writes the index back. Sorting or
        // inserting items would change what is saved.
        p.CollectionCB = b.Combo("CollectionCB", tr("Collection:"),
                                 {"Array", "Binary Stream", "Character Stream", "List", "Single Value"}, false);
        p.InitValueEdit = b.Edit("InitValueEdit", tr("Initial Value:"));
        p.DescriptionMemo = b.Memo("DescriptionMemo", tr("Description:"));
        p.ChracteristicsLB =
            b.CheckList("ChracteristicsLB", tr("Characteristics:"),
                        {"Private", "Calculated", "Required", "Final", "Multi Dimensional", "Transient"});
        QWidget *rel = b.Panel("RelationshipBox", tr("Relationship"));
        // A second builder lays its rows out inside the panel, while b goes on adding rows to the
        // page.
        TPageBuilder r(rel, changed);
        p.cbRelationship = r.Check("cbRelationship", tr("Relationship"));
        p.cmbCardinality = r.Combo("cmbCardinality", tr("Cardinality:"), {"one", "many", "parent", "children"}, false);
        p.cmbInverse = r.Combo("cmbInverse", tr("Inverse:"), {}, true);
        p.CardinalityLabel = new QLabel(rel);
        p.CardinalityLabel->setObjectName("CardinalityLabel");
        p.InverseLabel = new QLabel(rel);
        p.InverseLabel->setObjectName("InverseLabel");
        p.PropertyLabel = new QLabel(rel);
        p.PropertyLabel->setObjectName("PropertyLabel");
        r.Form()->addRow(p.CardinalityLabel);
        r.Form()->addRow(p.InverseLabel);
        r.Form()->addRow(p.PropertyLabel);
        p.ParamsView = b.List("ParamsView", tr("Parameters:"), {tr("Parameter"), tr("Value")});
        p.Panel25 = b.Panel("Panel25", QString());
        TPageBuilder n(p.Panel25, changed);
        p.edPropSequenceNumber = n.Edit("edPropSequenceNumber", tr("Sequence Number:"));
        p.edPropUDLTexts = n.Edit("edPropUDLTexts", tr("UDL Texts:"), true);
        // Follows typing as well as choosing, since a type can be entered by hand. While the pane
        // fills, ShowPropertyDetails sets the dependent controls itself.
        connect(p.TypeCB, &QComboBox::currentTextChanged, this, [this](const QString &text) {
            if (FPane.Filling())
                return;
            SetRelationshipControlsEnabled(FromUnicode(text));
            // A relationship excludes a collection, but just while its box is enabled: with the
            // box checked and then disabled by a type that is not persistent, the collection can
            // be chosen again.
            P->CollectionCB->setEnabled(!(P->cbRelationship->isChecked() && P->cbRelationship->isEnabled()));
        });
        connect(p.cbRelationship, &QCheckBox::clicked, this,
                [this] { P->CollectionCB->setEnabled(!P->cbRelationship->isChecked()); });
        // The double click only announces the parameter. The value is changed when the receiver
        // calls SetPropertyParameter.
        connect(p.ParamsView, &QTreeWidget::itemDoubleClicked, this,
                [this](QTreeWidgetItem *item) { emit PropertyParameterActivated(FromUnicode(item->text(0))); });
    }
    // Method "Basic"
    {
        TPageBuilder b(scrolled(page("tsMethod", "Basic", 2), "sbMethodBasic"), changed);
        p.MNameEdit = b.Edit("MNameEdit", tr("Name:"));
        p.ReturnTypeCB = b.Combo("ReturnTypeCB", tr("Return Type:"), {}, true);
        p.ParamsEdit = b.Edit("ParamsEdit", tr("Arguments:"));
        // Left empty because the modes depend on the server version; ConfigureControls fills them
        // in.
        p.CodeModeCB = b.Combo("CodeModeCB", tr("Code Mode:"), {}, false);
        p.ChecksLB = b.CheckList("ChecksLB", tr("Characteristics:"), {"Private", "Final", "SQL Stored Procedure"});
        p.isProcedureBlockMethod = b.Combo("isProcedureBlockMethod", tr("Procedure Block:"),
                                           {"", "ProcedureBlock", "Not ProcedureBlock"}, false);
        p.isClassMethod = b.Combo("isClassMethod", tr("Method Kind:"), {"ClassMethod", "Method"}, false);
        p.isClientMethod = b.Combo("isClientMethod", tr("Client Method:"), {"", "ClientMethod"}, false);
        p.pnlLanguagePlace = b.Panel("pnlLanguagePlace", QString());
        TPageBuilder l(p.pnlLanguagePlace, changed);
        p.cbMethodLang =
            l.Combo("cbMethodLang", tr("Language:"), {"cache", "basic", "java", "javascript", "tsql"}, true);
        p.Panel11 = b.Panel("Panel11", QString());
        TPageBuilder n(p.Panel11, changed);
        // Makes a line edit with a "..." button behind it in one row. The label's buddy is the
        // edit and not the row around it, so the mnemonic leads to the text. The button runs the
        // given member function on that edit, which lets one picker serve several fields.
        auto picker = [&](const char *name, const QString &caption, const char *button, auto run) {
            auto *row = new QWidget(p.Panel11);
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            auto *edit = new QLineEdit(row);
            auto *pick = new QPushButton(QStringLiteral("..."), row);
            pick->setObjectName(QString::fromLatin1(button));
            pick->setAccessibleName(tr("Choose %1").arg(AccessibleCaption(caption)));
            h->addWidget(edit);
            h->addWidget(pick);
            n.Named(edit, name, caption);
            auto *label = new QLabel(caption, p.Panel11);
            label->setBuddy(edit);
            n.Form()->addRow(label, row);
            connect(edit, &QLineEdit::textEdited, this, changed);
            connect(pick, &QPushButton::clicked, this, [this, edit, run] { (this->*run)(edit); });
            return edit;
        };
        p.edtGenerateAfter =
            picker("edtGenerateAfter", tr("Generate After:"), "edtGenerateAfterButton", &TClassEditor::PickMethodNames);
        p.edtPlaceAfter =
            picker("edtPlaceAfter", tr("Place After:"), "edtPlaceAfterButton", &TClassEditor::PickMethodNames);
        p.edtSQLName = n.Edit("edtSQLName", tr("SQL Name:"));
        p.edClientName = n.Edit("edClientName", tr("Client Name:"));
        p.edPublicList = n.Edit("edPublicList", tr("Public List:"));
        p.edSequenceNumber = n.Edit("edSequenceNumber", tr("Sequence Number:"));
        p.edSoapBindingStyle = n.Combo("edSoapBindingStyle", tr("SOAP Binding Style:"), {"", "document", "rpc"}, false);
        p.edSoapBodyUse = n.Combo("edSoapBodyUse", tr("SOAP Body Use:"), {"", "literal", "encoded"}, false);
        p.MDescriptionMemo = b.Memo("MDescriptionMemo", tr("Description:"));
        // Raised by the user's choice alone, so showing a method does not overwrite its stored
        // client keyword. Index 0 is the empty item and 1 is "ClientMethod": choosing "basic"
        // clears the keyword, choosing "java" sets it.
        connect(p.cbMethodLang, &QComboBox::activated, this, [this] {
            const QString language = P->cbMethodLang->currentText();
            P->isClientMethod->setCurrentIndex(language == "cache" || language == "basic" ? 0 : 1);
            FollowMethodLanguage();
        });
    }
    // Parameter "Basic"
    {
        TPageBuilder b(page("tsParameter", "Basic", 3), changed);
        p.ParamNameEdit = b.Edit("ParamNameEdit", tr("Name:"));
        p.FinalCB = b.Check("FinalCB", tr("Final"));
        p.ValueEdit = b.Edit("ValueEdit", tr("Default Value:"));
        p.ParamDMemo = b.Memo("ParamDMemo", tr("Description:"));
        p.Panel32 = b.Panel("Panel32", QString());
        TPageBuilder n(p.Panel32, changed);
        p.edParamSequenceNumber = n.Edit("edParamSequenceNumber", tr("Sequence Number:"));
        p.edtParamConstraint = n.Edit("edtParamConstraint", tr("Constraint:"));
        p.cbParamFlags = n.Combo("cbParamFlags", tr("Flags:"), {"ENUM", "LIST", "EDIT", "EMPTY", "SYS"}, true);
        p.cbParamType = n.Combo(
            "cbParamType", tr("Type:"),
            {"BOOLEAN", "CLASSNAME", "CONFIGVALUE", "COSCODE", "COSEXPRESSION", "INTEGER", "SQL", "STRING"}, true);
    }
    // Class "Basic"
    {
        TPageBuilder b(scrolled(page("tsClass", "Basic", 0), "sbClassBasic"), changed);
        p.CNameEdit = b.Edit("CNameEdit", tr("Name:"));
        p.SuperEdit = b.Edit("SuperEdit", tr("Super:"));
        p.CodeIncEdit = b.Edit("CodeIncEdit", tr("Include Code:"));
        p.GenIncEdit = b.Edit("GenIncEdit", tr("Include Generator:"));
        p.CompileAfterEdit = b.Edit("CompileAfterEdit", tr("Compile After:"));
        p.CDescriptionMemo = b.Memo("CDescriptionMemo", tr("Description:"));
        // Builds the three states of a keyword: not given, given and negated. For "Final" the
        // items are "", "Final" and "Not Final".
        auto keyword = [&](const char *name, const QString &caption, const char *word) {
            const QString w = QString::fromLatin1(word);
            return b.Combo(name, caption, {QString(), w, QStringLiteral("Not ") + w}, true);
        };
        p.isProcedureBlock = keyword("isProcedureBlock", tr("Procedure Block:"), "ProcedureBlock");
        p.isSystem = keyword("isSystem", tr("System:"), "System");
        p.isFinal = keyword("isFinal", tr("Final:"), "Final");
        p.IsClassType =
            b.Combo("IsClassType", tr("Class Type:"), {"", "datatype", "persistent", "serial", "view"}, true);
        p.IsAbstract = keyword("IsAbstract", tr("Abstract:"), "Abstract");
        p.IsNoContext = keyword("IsNoContext", tr("No Context:"), "NoContext");
        p.ClassChecks =
            b.CheckList("ClassChecks", tr("Characteristics:"), {"Abstract", "Datatype", "Final", "System", "Hidden"});
        p.Panel26 = b.Panel("Panel26", QString());
        TPageBuilder n(p.Panel26, changed);
        p.edImport = n.Edit("edImport", tr("Import:"));
        // Filled by ShowClassDetails from the server's time stamps; read-only boxes report no
        // change.
        p.edTimeCreated = n.Edit("edTimeCreated", tr("Created:"), true);
        p.edTimeChanged = n.Edit("edTimeChanged", tr("Changed:"), true);
        p.cbClassLanguage =
            n.Combo("cbClassLanguage", tr("Language:"), {"cache", "basic", "java", "javascript", "tsql"}, false);
        p.cbClassSoapBodyUse = n.Combo("cbClassSoapBodyUse", tr("SOAP Body Use:"), {"", "literal", "encoded"}, false);
        p.cbClassSoapBindingStyle =
            n.Combo("cbClassSoapBindingStyle", tr("SOAP Binding Style:"), {"", "document", "rpc"}, false);
        p.treeHierarchy = b.List("treeHierarchy", tr("Hierarchy:"), {tr("Class")});
    }
    // Property "SQL"
    {
        TPageBuilder b(page("PSQLSheet", "SQL", 1), changed);
        p.edtSQLFieldName = b.Edit("edtSQLFieldName", tr("SQL Field Name:"));
        p.edtColumnNumber = b.Edit("edtColumnNumber", tr("Column Number:"));
        p.cbSQLListType = b.Combo("cbSQLListType", tr("SQL List Type:"), {"list", "delimited", "subnode"}, false);
        p.edtSQLListDelimiter = b.Edit("edtSQLListDelimiter", tr("SQL List Delimiter:"));
        p.cbSQLComputed = b.Check("cbSQLComputed", tr("SQL Computed"));
        p.memoCFCode = b.Memo("memoCFCode", tr("SQL Compute Code:"));
        p.Panel19 = b.Panel("Panel19", QString());
        TPageBuilder n(p.Panel19, changed);
        p.cbSQLCollation = n.Combo("cbSQLCollation", tr("SQL Collation:"),
                                   {"", "ALPHAUP", "EXACT", "MINUS", "MVR", "PLUS", "SPACE", "SQLSTRING", "SQLUPPER",
                                    "STRING", "TRUNCATE", "UPPER"},
                                   false);
        p.edtSQLComputeOnChange = n.Edit("edtSQLComputeOnChange", tr("SQL Compute On Change:"));
        auto *pick = new QPushButton(QStringLiteral("..."), p.Panel19);
        pick->setObjectName("edtSQLComputeOnChangeButton");
        pick->setAccessibleName(tr("Choose SQL Compute On Change"));
        n.Form()->addRow(QString(), pick);
        // The picker writes into the compute-on-change box with the names of the class's
        // properties.
        connect(pick, &QPushButton::clicked, this, [this] { PickPropertyNames(P->edtSQLComputeOnChange); });
        connect(p.cbSQLListType, &QComboBox::currentIndexChanged, this,
                [this](int index) { P->edtSQLListDelimiter->setEnabled(index == 2); });
    }
    // Method "Code"
    {
        QWidget *w = page("tsMethodCode", "Code", 2);
        auto *v = new QVBoxLayout(w);
        p.lblPrototype = new QLabel(w);
        p.lblPrototype->setObjectName("lblPrototype");
        p.lblPrototype->setTextInteractionFlags(Qt::TextSelectableByMouse);
        FCodeEditor = newEditor(w, "CodeEditor", tr("Method code"));
        TEditorInsight::Install(FCodeEditor, TEditorInsight::ClassMethodEditor);
        // Tabs stay tabs, shown three columns wide.
        FCodeEditor->setTabWidth(3);
        FCodeEditor->setIndentationsUseTabs(true);
        v->addWidget(p.lblPrototype);
        v->addWidget(FCodeEditor);
        // The three highlighters are created once and swapped by FollowMethodLanguage. Their
        // parent is this object and not the editor widget, so the destructor has to detach them.
        p.CodeObjectScript = new TObjectScriptLexer(this);
        p.CodeBasic = new TBasicLexer(this);
        p.CodeJavaScript = new QsciLexerJavaScript(this);
        SetLexer(FCodeEditor, p.CodeObjectScript);
    }
    // Member lists
    auto memberList = [&](const char *pageName, const char *caption, int tag, const char *name) {
        // Builds one page for a group of members. The four lists share FListItems and FListKind,
        // which describe the list shown last.
        QWidget *w = page(pageName, caption, tag);
        auto *v = new QVBoxLayout(w);
        auto *list = new QTreeWidget(w);
        list->setObjectName(QString::fromLatin1(name));
        list->setAccessibleName(QString::fromLatin1(caption));
        list->setHeaderLabels({tr("Name"), tr("Summary")});
        list->setRootIsDecorated(false);
        v->addWidget(list);
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this, list](QTreeWidgetItem *item) {
            // The row number is the index into FListItems, as ShowMemberList adds both in the same
            // order. The bounds check covers a row that has no entry.
            const int row = list->indexOfTopLevelItem(item);
            if (row >= 0 && row < FListItems.size())
                emit MemberListActivated(FListItems[row]);
        });
        // Several rows at once for Delete; a name is edited in place with F2 or a second click.
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
        // Changes by code raise this too, and also for the summary column. Names are in column 0;
        // MemberListItemEdited sorts out the rest.
        connect(list, &QTreeWidget::itemChanged, this, [this, list](QTreeWidgetItem *item, int column) {
            if (column == 0)
                MemberListItemEdited(list, item);
        });
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint &pos) {
            QMenu menu(list);
            QAction *add = menu.addAction(QStringLiteral("Новый"));
            add->setObjectName(QStringLiteral("pmiNew"));
            // An unset hook disables its entry, so the calls below cannot reach an empty function.
            add->setEnabled(bool(NewMember));
            QAction *remove = menu.addAction(QStringLiteral("Удалить"));
            remove->setObjectName(QStringLiteral("pmiDelete"));
            remove->setEnabled(bool(DeleteMembers) && !list->selectedItems().isEmpty());
            // Null when the menu is dismissed, which matches neither action.
            QAction *chosen = menu.exec(list->viewport()->mapToGlobal(pos));
            if (chosen == add)
                NewMember(TClassNodeKind(FListKind - 9));
            else if (chosen == remove)
                DeleteSelectedMembers();
        });
        return list;
    };
    p.PropsView = memberList("PropsSheet", "Properties", 10, "PropsView");
    p.MethodsView = memberList("MethodsSheet", "Methods", 11, "MethodsView");
    // Query "Basic"
    {
        TPageBuilder b(page("tsQuery", "Basic", 4), changed);
        p.QNameEdit = b.Edit("QNameEdit", tr("Name:"));
        p.QParamsEdit = b.Edit("QParamsEdit", tr("Arguments:"));
        p.QueryTypeCB = b.Combo("QueryTypeCB", tr("Type:"), {}, true);
        p.IDColumnEdit = b.Edit("IDColumnEdit", tr("ID Column:"));
        p.RowSpecEdit = b.Edit("RowSpecEdit", tr("Row Specification:"));
        p.QDescription = b.Memo("QDescription", tr("Description:"));
        // Panel returns a plain QWidget pointer but creates a QGroupBox, so the cast holds.
        p.ProjectionBox = static_cast<QGroupBox *>(b.Panel("ProjectionBox", tr("Projection")));
        TPageBuilder n(p.ProjectionBox, changed);
        p.SQLViewCB = n.Check("SQLViewCB", tr("SQL View"));
        p.SQLViewEdit = n.Edit("SQLViewEdit", tr("SQL View Name:"));
        p.SQLStoredProcCB = n.Check("SQLStoredProcCB", tr("SQL Stored Procedure"));
        p.edtQuerySQLName = n.Edit("edtQuerySQLName", tr("SQL Name:"));
    }
    // Query "Query Text"
    {
        QWidget *w = page("QTextSheet", "Query Text", 4);
        auto *v = new QVBoxLayout(w);
        p.QueryEditor = newEditor(w, "QueryEditor", tr("Query text"));
        SetLexer(p.QueryEditor, new QsciLexerSQL(this));
        v->addWidget(p.QueryEditor);
    }
    p.ParamView = memberList("ParametersSheet", "Parameters", 12, "ParamView");
    p.QueryView = memberList("QueriesSheet", "Queries", 13, "QueryView");
    // Class "Index"
    {
        TPageBuilder b(page("tsClassIndex", "Index", 0), changed);
        p.IndicesList = b.List("IndicesList", tr("Indices:"), {tr("Name"), tr("Properties")});
        p.listTriggers = b.List("listTriggers", tr("SQL Triggers:"), {tr("Name"), tr("Event"), tr("Time")});
    }
    {
        TPageBuilder b(page("tsClassForeignKeys", "Foreign Keys", 0), changed);
        p.ForeignKeysList = b.List("ForeignKeysList", tr("Foreign Keys:"), {tr("Name"), tr("Properties")});
    }
    {
        TPageBuilder b(page("tsProjections", "Projections", 0), changed);
        p.ProjectionsList = b.List("ProjectionsList", tr("Projections:"), {tr("Name"), tr("Type")});
    }
    // Class "SQL"
    {
        TPageBuilder b(page("ClassSQLSheet", "SQL", 0), changed);
        p.edtTableName = b.Edit("edtTableName", tr("SQL Table Name:"));
        p.cbAllowDDL = b.Check("cbAllowDDL", tr("DDL Allowed"));
        p.edtRecordName = b.Edit("edtRecordName", tr("SQL Row ID Name:"));
        p.cbInternalID = b.Check("cbInternalID", tr("SQL Row ID Private"));
        p.edtTableOwner = b.Edit("edtTableOwner", tr("Owner:"));
        p.Panel15 = b.Panel("Panel15", QString());
        TPageBuilder n(p.Panel15, changed);
        const QStringList odbcTypes = {"BIGINT",        "BIT",         "DATE",    "DOUBLE",    "INTEGER",
                                       "LONGVARBINARY", "LONGVARCHAR", "NUMERIC", "RESULTSET", "SMALLINT",
                                       "TIME",          "TIMESTAMP",   "TINYINT", "VARBINARY", "VARCHAR"};
        p.cbClientDataType = n.Combo("cbClientDataType", tr("Client Data Type:"), odbcTypes, false);
        p.edtClassSQLRoutinePrefix = n.Edit("edtClassSQLRoutinePrefix", tr("SQL Routine Prefix:"));
        p.cbClassODBCType = n.Combo("cbClassODBCType", tr("ODBC Type:"), odbcTypes, false);
        p.edtClassViewQuery = newEditor(p.Panel15, "edtClassViewQuery", tr("View Query"));
        p.edtClassViewQuery->setMinimumHeight(80);
        SetLexer(p.edtClassViewQuery, new QsciLexerSQL(this));
        auto *label = new QLabel(tr("View Query:"), p.Panel15);
        label->setBuddy(p.edtClassViewQuery);
        n.Form()->addRow(label, p.edtClassViewQuery);
    }
    // Class "Storage": the class type and the current storage (the storage list is its own part).
    {
        QWidget *w = page("shStorage", "Storage", 0);
        TPageBuilder b(w, changed);
        // Starts without items, since the class types offered depend on the version and come from
        // ConfigureControls.
        p.rgClassType = new TRadioGroup(tr(" Class Type "), {}, w);
        p.rgClassType->setObjectName("rgClassType");
        p.rgClassType->setAccessibleName(tr("Class Type"));
        b.Form()->addRow(p.rgClassType);
        connect(p.rgClassType, &TRadioGroup::ItemIndexChanged, this, changed);
        p.cmbStorage = b.Combo("cmbStorage", tr("Current Storage:"), {}, false);
        FStoragePage = new TStoragePage(w, p.rgClassType, p.cmbStorage, this);
        // The lookup is put together on each request, so hooks and versions set after construction
        // are taken into account.
        FStoragePage->ClassLookup = [this] {
            TStorageClassLookup lookup;
            lookup.Major = FVersions.Major;
            // The name is completed for the server version before the search. With no hook the
            // function stays empty and the storage page gets a lookup that cannot search.
            if (FHooks.FindLoadedClass)
                lookup.FindLoadedClass = [this](const QByteArray &name) {
                    return FHooks.FindLoadedClass(FullClassName(name, FVersions.Major));
                };
            if (OpenClassWithSupers)
                lookup.OpenClass = [this](TCacheClass &c) { OpenClassWithSupers(c.Name); };
            return lookup;
        };
        FStoragePage->IsCurrentObjectLocked = [this] { return IsCurrentObjectLocked && IsCurrentObjectLocked(); };
        // Two different reports: ClassModified is passed on with the class as StoragesChanged,
        // while PaneChanged, below, marks the page as holding edits that are still to be applied.
        connect(FStoragePage, &TStoragePage::ClassModified, this,
                [this] { emit StoragesChanged(FStoragePage->Class()); });
        connect(FStoragePage, &TStoragePage::PaneChanged, this, [this] {
            FPane.SetPaneChanged(true);
            emit ValueChanged();
        });
    }
    // XData "Basic": its tab is shown separately.
    {
        // Carries tag 0 like the class pages, so ShowPagesByTag has to hide it by name and show it
        // again for an XData node.
        TPageBuilder b(page("tsXData", "Basic", 0), changed);
        p.XDataName = b.Edit("XDataName", tr("Name:"));
        p.XDataDescription = b.Memo("XDataDescription", tr("Description:"));
        p.MimeTypeXdata = b.Combo("MimeTypeXdata", tr("MIME Type:"), XDataMimeTypes(), true);
        p.XMLNamespaceXData = b.Edit("XMLNamespaceXData", tr("XML Namespace:"));
        p.SchemaSpecXData = b.Edit("SchemaSpecXData", tr("Schema Spec:"));
        p.InternalXData = b.Combo("InternalXData", tr("Internal:"), {"", "Internal", "Not Internal"}, false);
        p.DeprecatedXData = b.Combo("DeprecatedXData", tr("Deprecated:"), {"", "Deprecated", "Not Deprecated"}, false);
        auto *buttons = new QWidget(P->ByName.value("tsXData"));
        auto *h = new QHBoxLayout(buttons);
        h->setContentsMargins(0, 0, 0, 0);
        p.LoadXDataContent = new QPushButton(tr("Load Text File..."), buttons);
        p.LoadXDataContent->setObjectName("LoadXDataContent");
        p.LoadXDataContent->setToolTip(QStringLiteral("Загрузить текстовой файл"));
        p.LoadXDataBinContent = new QPushButton(tr("Load Binary File..."), buttons);
        p.LoadXDataBinContent->setObjectName("LoadXDataBinContent");
        p.LoadXDataBinContent->setToolTip(QStringLiteral("Загрузить текстовой файл"));
        h->addWidget(p.LoadXDataContent);
        h->addWidget(p.LoadXDataBinContent);
        h->addStretch();
        b.Form()->addRow(buttons);
        FXDataEditor = newEditor(P->ByName.value("tsXData"), "SynEditXData", tr("XData content"));
        TEditorInsight::Install(FXDataEditor, TEditorInsight::XDataEditor);
        FXDataEditor->setMinimumHeight(150);
        auto *label = new QLabel(tr("Content:"), P->ByName.value("tsXData"));
        label->setBuddy(FXDataEditor);
        b.Form()->addRow(label, FXDataEditor);
        connect(p.LoadXDataContent, &QPushButton::clicked, this, &TClassEditor::LoadXDataContent);
        connect(p.LoadXDataBinContent, &QPushButton::clicked, this, &TClassEditor::LoadXDataBinContent);
        // Follows the type as it is typed or chosen. During a fill it stays quiet, and
        // ShowXDataDetails sets the highlighter once at its end.
        connect(p.MimeTypeXdata, &QComboBox::currentTextChanged, this, [this] {
            if (!FPane.Filling())
                GetMimeSintax();
        });
    }
}

void TClassEditor::ConfigureEditorPages(const TPageVersions &Versions)
{
    // Stored before the controls are configured, because the show and collect methods and the
    // storage lookup read the version from this field.
    FVersions = Versions;
    FStoragePage->SetVersions(Versions.Major, Versions.Version);
    // Refilling the lists is no edit of the user's: the pages keep whatever mark they had.
    const bool changed = FPane.PaneChanged();
    FPane.Fill([&] { ConfigureControls(Versions); });
    FPane.SetPaneChanged(changed);
}

// Safe to repeat: visibility is set afresh, lists are refilled with their choice kept, and check
// items are added when missing. It has to run inside FPane.Fill, as it is called from
// ConfigureEditorPages, or the refilling would count as the user's change.
void TClassEditor::ConfigureControls(const TPageVersions &Versions)
{
    auto &p = *P;
    const bool newer = Versions.Newer();
    for (QWidget *panel : {p.Panel11, p.Panel25, p.Panel32, p.Panel26, p.pnlLanguagePlace, p.Panel15, p.Panel19})
        panel->setVisible(newer);
    // The index is taken before the items are replaced. If it no longer fits, the choice is
    // cleared: "view" is index 4, and an older server's list ends at 3.
    const int classType = p.rgClassType->ItemIndex();
    QStringList types = {"none", "serial", "persistent", "datatype"};
    if (newer)
        types << "view";
    p.rgClassType->SetItems(types);
    p.rgClassType->SetItemIndex(classType < types.size() ? classType : -1);
    // The projection box has a fixed height, larger when the SQL name row is visible.
    p.ProjectionBox->setFixedHeight(newer ? 110 : 82);
    p.edtQuerySQLName->setVisible(newer);
    // A form layout keeps label and field as separate widgets, so hiding the box leaves its label;
    // it is looked up and switched along with it.
    if (QWidget *label = p.ProjectionBox->layout()
            ? qobject_cast<QFormLayout *>(p.ProjectionBox->layout())->labelForField(p.edtQuerySQLName)
            : nullptr)
        label->setVisible(newer);
    if (newer) {
        for (const char *item : {"Dynamic", "No Context", "Procedure Block", "Internal"})
            AddCheckIfMissing(p.ClassChecks, QString::fromLatin1(item));
        AddCheckIfMissing(p.ChracteristicsLB, QStringLiteral("Not Inheritable"));
        for (const char *item : {"Not For Property", "Not Inheritable", "Web Method", "Abstract Method", "Internal"})
            AddCheckIfMissing(p.ChecksLB, QString::fromLatin1(item));
    }
    // Remembered as text and not as an index, because clear drops the choice. A mode that is no
    // longer offered, such as "objectgenerator" below version 5, gives -1 and so no choice.
    const QString codeMode = p.CodeModeCB->currentText();
    p.CodeModeCB->clear();
    p.CodeModeCB->addItems({"code", "expression", "call", "generator"});
    if (Versions.Major >= 5) {
        p.CodeModeCB->addItem(QStringLiteral("objectgenerator"));
        AddCheckIfMissing(p.ChracteristicsLB, QStringLiteral("ReadOnly"));
        AddCheckIfMissing(p.ChracteristicsLB, QStringLiteral("Internal"));
    }
    p.CodeModeCB->setCurrentIndex(p.CodeModeCB->findText(codeMode));
    // Comes last, since the heights depend on the items added above.
    for (QListWidget *list : {p.ClassChecks, p.ChracteristicsLB, p.ChecksLB})
        FitCheckList(list);
}

// Shows the tabs with the given tag and hides the others, then corrects the pages that follow
// rules of their own. The result tells whether the Design page is among those shown.
bool TClassEditor::ShowPagesByTag(int Tag, TCacheClass *CurrentClass)
{
    // For these tags the tabs stay exactly as they are.
    if (Tag >= 6 && Tag <= 9)
        return false;
    QTabWidget *pc = FPageControl;
    if (!pc)
        return false;
    // A page of another tag (or none) in front: the first page of this tag comes to the front
    // before the others change, so that the front never passes through the Design page (which
    // loads a design) nor stays on whichever page Qt picks as the hidden one's neighbour.
    const int front = pc->currentIndex();
    if (front < 0 || !pc->isTabVisible(front) || PageTag(pc->widget(front)) != Tag)
        for (int i = 0; i < pc->count(); ++i) {
            const QString name = pc->widget(i)->objectName();
            // The XData page has the tag of the class pages and has to be excluded by name;
            // otherwise it could come to the front for a class.
            if (PageTag(pc->widget(i)) == Tag && name != QLatin1String("tsDesign")
                && name != QLatin1String("tsXData")) {
                // Made visible before it becomes current, while the old front page is still there;
                // the loop further down hides that one.
                pc->setTabVisible(i, true);
                pc->setCurrentIndex(i);
                break;
            }
        }
    // This may also show the Design and XData pages when their tag matches. They are hidden again
    // below and come back on their own conditions.
    for (int i = pc->count() - 1; i >= 0; --i)
        pc->setTabVisible(i, PageTag(pc->widget(i)) == Tag);
    // A name that no tab has does nothing, so a Design page that was not added needs no special
    // case.
    auto setTab = [pc](const QString &name, bool visible) {
        for (int i = 0; i < pc->count(); ++i)
            if (pc->widget(i)->objectName() == name)
                pc->setTabVisible(i, visible);
    };
    auto tabShown = [pc](const QString &name) {
        for (int i = 0; i < pc->count(); ++i)
            if (pc->widget(i)->objectName() == name)
                return pc->isTabVisible(i);
        return false;
    };
    setTab(QStringLiteral("tsDesign"), false);
    setTab(QStringLiteral("tsXData"), false);
    bool design = false;
    if (Tag <= 100 && Tag != 18 && Tag != 19 && CurrentClass) {
        // The class is asked first, and the IsFormClass hook is consulted when it says no.
        design = CurrentClass->IsForm();
        if (!design && IsFormClass)
            design = IsFormClass(CurrentClass->Name);
    }
    if (Tag == 100)
        design = false;
    setTab(QStringLiteral("tsDesign"), design);
    // Projections depend on the version besides the tag. Where they are offered, the tab follows
    // the Foreign Keys page, which is visible just with the class pages.
    if (!FVersions.ProjectionsShown())
        setTab(QStringLiteral("tsProjections"), false);
    else
        setTab(QStringLiteral("tsProjections"), tabShown(QStringLiteral("tsClassForeignKeys")));
    // An XData node shows its page alone; the XDatas group shows none.
    if (Tag == ckXData - 1) {
        setTab(QStringLiteral("tsXData"), true);
        setTab(QStringLiteral("tsDesign"), false);
        design = false;
    }
    return design;
}

void TClassEditor::ShowMemberPage(int OldKind, int NewKind)
{
    // Moving between two nodes of the same kind keeps the tab the user is on, for example "Code"
    // while stepping through methods. A change of kind goes to that kind's first page.
    if (OldKind == NewKind || !FPageControl)
        return;
    static const QMap<int, QString> first = {{ckClass, "tsClass"},
                                             {ckProperty, "tsProperty"},
                                             {ckMethod, "tsMethod"},
                                             {ckParameter, "tsParameter"},
                                             {ckQuery, "tsQuery"}};
    // A kind that is not in the map yields an empty name and a null page, and the current tab
    // stays.
    if (QWidget *page = Page(first.value(NewKind)))
        FPageControl->setCurrentWidget(page);
}

void TClassEditor::Fill(const std::function<void()> &Fill)
{
    // The override cursor is undone on both ways out, because an exception from the fill would
    // otherwise leave the wait cursor on for the whole application.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        FPane.Fill(Fill);
    } catch (const std::exception &) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

void TClassEditor::ShowClass(TCacheClass *Class)
{
    // Set before the fill, so that code running during it already sees the new target. A null
    // class leaves the controls as they were, and Apply then does nothing because the target has
    // no class.
    FTarget = {ckClass, Class, {}, false};
    Fill([&] {
        if (Class)
            ShowClassDetails(*Class);
    });
}

void TClassEditor::ShowMember(TCacheClass *Class, const TMemberRef &Member, bool Inherited)
{
    // The kind is derived from the member reference itself, so the two cannot disagree.
    FTarget = {MemberKind(Member), Class, Member, Inherited};
    Fill([&] {
        if (!HasMember(Member))
            return;
        // Picks the page by the member's type. The empty variant is no pointer and needs its own
        // case; the last, generic one takes the member types that have no page here.
        std::visit(TOverloaded{[](std::monostate) {}, [this](TCacheProperty *p) { ShowPropertyDetails(*p); },
                               [this](TCacheMethod *m) { ShowMethodDetails(*m); },
                               [this](TCacheParameter *p) { ShowParameterDetails(*p); },
                               [this](TCacheQuery *q) { ShowQueryDetails(*q); },
                               [this](TCacheXData *x) { ShowXDataDetails(*x); }, [](auto *) {}},
                   Member);
    });
}

void TClassEditor::ShowMemberList(TClassNodeKind GroupKind, const QList<TMemberListItem> &Items)
{
    // A list has no member, so Apply finds nothing to write while it is shown. The class comes
    // from the first entry and is null for an empty list.
    FTarget = {GroupKind, Items.isEmpty() ? nullptr : Items.first().Class, {}, false};
    FListKind = GroupKind;
    FListItems = Items;
    QTreeWidget *view = MemberList(GroupKind);
    // Relies on the group kinds being numbered nine above their member kinds; the context menu and
    // DeleteSelectedMembers use the same step.
    const TClassNodeKind memberKind = TClassNodeKind(GroupKind - 9);
    Fill([&] {
        // Repainting is held back until all the rows are in, as a class can have many members.
        view->setUpdatesEnabled(false);
        view->clear();
        for (const TMemberListItem &item : Items) {
            // The text for rows that are no member of this list's kind; for real members it is
            // replaced by their own summary.
            QString summary = QStringLiteral("Double click to see inherited items");
            if (item.Kind == memberKind && HasMember(item.Member))
                std::visit(TOverloaded{[&](TCacheProperty *p) { summary = U(PropertySummary(*p)); },
                                       [&](TCacheMethod *m) { summary = U(m->FormalSpec); },
                                       [&](TCacheParameter *p) { summary = U(p->Default); },
                                       [&](TCacheQuery *q) { summary = U(QuerySummary(*q)); }, [](auto) {}},
                           item.Member);
            // Rows are added in the order of FListItems without skipping any. The double click,
            // rename and delete code find the entry by row number and depend on that.
            auto *row = new QTreeWidgetItem(view, {item.Caption, summary});
            // Own members are renamed in place; query names are not.
            if (item.Kind == memberKind && !item.Inherited && memberKind != ckQuery)
                row->setFlags(row->flags() | Qt::ItemIsEditable);
        }
        view->setUpdatesEnabled(true);
    });
}

QTreeWidget *TClassEditor::MemberList(TClassNodeKind GroupKind) const
{
    // Anything but the first three groups ends up at the query list, so callers have to pass one
    // of the four group kinds.
    return GroupKind == ckPropertiesGroup ? P->PropsView
        : GroupKind == ckMethodsGroup     ? P->MethodsView
        : GroupKind == ckParametersGroup  ? P->ParamView
                                          : P->QueryView;
}

void TClassEditor::MemberListItemEdited(QTreeWidget *List, QTreeWidgetItem *Item)
{
    const int row = List->indexOfTopLevelItem(Item);
    // Ignores changes made while a list is filled and those from a list other than the one shown
    // last, whose rows do not correspond to FListItems.
    if (FPane.Filling() || row < 0 || row >= FListItems.size() || List != MemberList(FListKind))
        return;
    const QString oldName = FListItems[row].Caption;
    const QString newName = Item->text(0).trimmed();
    // Leaving the name as it was, or adding just blanks around it, asks for no rename.
    if (newName == oldName)
        return;
    try {
        // A missing hook is treated like a refusal, so the row is restored and the user told in
        // one place.
        if (!RenameMember)
            throw ETolvanUserError(QStringLiteral("Members are not renamed here."));
        // The hook refuses by throwing. The caption is therefore updated after it returns, and
        // FListItems keeps the old name when the rename fails.
        RenameMember(FListItems[row].Kind, FromUnicode(oldName), FromUnicode(newName));
        FListItems[row].Caption = newName;
    } catch (const std::exception &e) {
        // The member and its row keep their name.
        const QSignalBlocker blocker(List);
        // Signals are blocked here because setting the text raises itemChanged, which would lead
        // back into this method.
        Item->setText(0, oldName);
        // The program's own exceptions carry their message as a QString; for others the bytes of
        // what() are taken in the local encoding.
        const auto *own = dynamic_cast<const ETolvanException *>(&e);
        if (ShowMessage)
            ShowMessage(own ? own->message() : QString::fromLocal8Bit(e.what()), true);
    }
}

void TClassEditor::DeleteSelectedMembers()
{
    QTreeWidget *list = MemberList(FListKind);
    const TClassNodeKind memberKind = TClassNodeKind(FListKind - 9);
    QList<QByteArray> names;
    // Selected rows that are inherited or of another kind are left out without a message. The
    // names are copied before the hook runs, so the list may be refilled during the delete.
    for (int row = 0; row < list->topLevelItemCount() && row < FListItems.size(); ++row)
        if (list->topLevelItem(row)->isSelected() && FListItems[row].Kind == memberKind && !FListItems[row].Inherited)
            names << FromUnicode(FListItems[row].Caption);
    if (!names.isEmpty() && DeleteMembers)
        DeleteMembers(memberKind, names);
}

void TClassEditor::Clear()
{
    // Forgets the target, so a later Apply has nothing to write to. The controls keep their
    // contents until the next Show call.
    FTarget = {};
    FPane.SetPaneChanged(false);
}

void TClassEditor::Apply()
{
    // Apply runs in three steps: it checks that the target can be edited, collects and writes the
    // values within FPane.Apply, then refreshes what depends on the saved method and announces the
    // result.
    const TClassNodeKind kind = FTarget.Kind;
    const bool editable = kind == ckClass || kind == ckProperty || kind == ckMethod || kind == ckParameter
        || kind == ckQuery || kind == ckXData;
    if (!FTarget.Class || !editable || (kind != ckClass && !HasMember(FTarget.Member)))
        return; // the member lists hold nothing to apply
    // The applier is given this copy, which goes back into FTarget afterwards, so a change
    // ApplyMember makes to it is not lost.
    TPageTarget target = FTarget;
    // Every value is read (and converted to server text) before anything is written.
    FPane.Apply([&] {
        TPageApplier applier(FVersions, FHooks);
        switch (target.Kind) {
        case ckClass:
            // The collecting call is an argument and so finishes before ApplyClass starts. If a
            // text is refused there, the class has not been touched.
            applier.ApplyClass(*target.Class, CollectClassValues(*target.Class));
            break;
        case ckProperty:
            applier.ApplyMember(target, CollectPropertyValues(*MemberAs<TCacheProperty>(target.Member)));
            break;
        case ckMethod:
            applier.ApplyMember(target, CollectMethodValues(*MemberAs<TCacheMethod>(target.Member)));
            break;
        case ckParameter:
            applier.ApplyMember(target, CollectParameterValues(*MemberAs<TCacheParameter>(target.Member)));
            break;
        case ckQuery:
            applier.ApplyMember(target, CollectQueryValues(*MemberAs<TCacheQuery>(target.Member)));
            break;
        case ckXData:
            applier.ApplyMember(target, CollectXDataValues(*MemberAs<TCacheXData>(target.Member)));
            break;
        default:
            return;
        }
    });
    FTarget = target;
    if (FTarget.Kind == ckMethod) {
        // The code just written becomes the new basis for comparison; otherwise the next Apply
        // would still take the method's code as edited.
        FShownCode = FCodeEditor->text();
        // The name, arguments or return type may have changed, so the prototype line is built
        // again from the saved method.
        P->lblPrototype->setText(U(MethodPrototype(*MemberAs<TCacheMethod>(FTarget.Member), FVersions.Major)));
    }
    // Marking the class modified is the main window's (it runs the first-change hook).
    emit Applied(FTarget);
}

// FPane.Leave decides what happens and gets the four steps it may need: asking, applying,
// discarding and reporting a failure. Its result is passed on unchanged.
bool TClassEditor::ConfirmLeave(bool AskFirst)
{
    return FPane.Leave(
        AskFirst, AskSaveChanges, [this] { Apply(); },
        [this] {
            // Discard: the pages show the model again.
            const TPageTarget target = FTarget;
            // Works on a copy because the Show methods assign FTarget while their arguments are
            // still in use.
            if (target.Kind == ckClass)
                ShowClass(target.Class);
            else if (HasMember(target.Member))
                ShowMember(target.Class, target.Member, target.Inherited);
            // Clears the mark explicitly, which also covers a target for which nothing was shown
            // again.
            FPane.SetPaneChanged(false);
        },
        [this](const QString &message) {
            if (ShowMessage)
                ShowMessage(message, true);
        });
}

// ---------------------------------------------------------------- class pages

void TClassEditor::ShowClassDetails(TCacheClass &Class)
{
    auto &p = *P;
    // The values come from the record made for the pages and not straight from the class;
    // CollectClassValues starts from the same record, so showing and saving agree on each field.
    const TClassPageValues v = ShowClassValues(Class);
    const auto &f = v.Fields;
    p.CNameEdit->setText(U(v.Name));
    ShowFields(f, p.ClassTexts(), p.ClassFlags(), FVersions.Newer());
    if (FVersions.Newer()) {
        // The server's day and second count is shown in the user's short date format. An empty
        // stamp stays an empty box and is not converted.
        auto time = [](const QByteArray &h) {
            return h.isEmpty()
                ? QString()
                : QLocale().toString(DateTimeToQDateTime(HorologTextToDateTime(h)), QLocale::ShortFormat);
        };
        p.edTimeCreated->setText(time(f.TimeCreated));
        p.edTimeChanged->setText(time(f.TimeChanged));
    }
    // Storage page: the class type and the storages.
    p.rgClassType->SetItemIndex(v.ClassTypeIndex < p.rgClassType->Count() ? v.ClassTypeIndex : -1);
    FStoragePage->Show(&Class);
    // Lists.
    p.listTriggers->clear();
    for (const TCacheTrigger &t : Class.Triggers)
        new QTreeWidgetItem(p.listTriggers, {U(t.Name), U(t.Event), U(t.Time)});
    p.IndicesList->clear();
    for (const TCacheIndex &i : Class.Indices)
        new QTreeWidgetItem(p.IndicesList, {U(i.Name), U(i.Properties)});
    p.ForeignKeysList->clear();
    for (const TForeignKey &k : Class.ForeignKeys)
        new QTreeWidgetItem(p.ForeignKeysList, {U(k.Name), U(k.Properties)});
    p.ProjectionsList->clear();
    // The list has been cleared just before, so below version 5.0 it stays empty rather than
    // showing the previous class's projections.
    if (FVersions.Version.AtLeast(5, 0))
        for (const TCacheProjection &j : Class.Projections)
            new QTreeWidgetItem(p.ProjectionsList, {U(j.Name), U(j.Type)});
}

TClassPageValues TClassEditor::CollectClassValues(const TCacheClass &Class) const
{
    auto &p = *P;
    // Starts from the model's current values, so fields that have no control, such as the time
    // stamps, come through unchanged.
    TClassPageValues v = ShowClassValues(Class);
    auto &f = v.Fields;
    v.Name = ServerTextOf(p.CNameEdit->text().trimmed(), tr("The class name"));
    ReadFields(v, p.ClassTexts(), p.ClassFlags());
    // With no button chosen the index is -1, which is raised to 0, the "none" type.
    v.ClassTypeIndex = qMax(0, p.rgClassType->ItemIndex());
    // The storage is not in the field table because the box belongs to the storage page, so its
    // text is read here.
    f.StorageStrategy = ServerTextOf(p.cmbStorage->currentText(), tr("Current Storage"));
    return v;
}

// ---------------------------------------------------------------- property pages

void TClassEditor::ShowPropertyDetails(const TCacheProperty &Property)
{
    auto &p = *P;
    const TPropertyPageValues v = ShowPropertyValues(Property, FVersions);
    const auto &f = v.Fields;
    ShowFields(f, p.PropertyTexts(), p.PropertyFlags(), FVersions.Newer());
    // Numbers outside the known collections show as no choice; they cannot be used as an index.
    p.CollectionCB->setCurrentIndex(f.Collection >= 0 && f.Collection <= pcNone ? f.Collection : -1);
    p.edtSQLListDelimiter->setEnabled(p.cbSQLListType->currentIndex() == 2);
    // All three are switched on first because SetRelationshipControlsEnabled changes nothing when
    // the type is not loaded. The disabled state of the previous property would remain otherwise.
    for (QWidget *w : {static_cast<QWidget *>(p.cbRelationship), static_cast<QWidget *>(p.cmbCardinality),
                       static_cast<QWidget *>(p.cmbInverse)})
        w->setEnabled(true);
    SetRelationshipControlsEnabled(Property.Type);
    p.CollectionCB->setEnabled(!Property.Relationship);
    if (!Property.Type.isEmpty())
        FillPropertyParameters(Property);
    else {
        // The rows have to go along with the view: CollectPropertyValues builds the saved
        // parameters from them, and leftovers would be the previous property's.
        FParameterRows.clear();
        FPropertyTypeClass = nullptr;
        p.ParamsView->clear();
    }
    if (FVersions.Newer()) {
        p.edPropSequenceNumber->setText(U(v.SequenceNumber));
        // Tells whether there are UDL texts, not what they contain.
        p.edPropUDLTexts->setText(v.HasUDLTexts ? QStringLiteral("[UDLTexts]") : QStringLiteral("[None]"));
    }
}

void TClassEditor::FillPropertyParameters(const TCacheProperty &Property)
{
    auto &p = *P;
    // The type may be written in short form, so it is completed with the server version and the
    // class that owns the property.
    const QByteArray typeName = QualifyClassName(Property.Type, FVersions.Major, NameWithoutExt(Property.ClassName));
    // Cleared before anything that can fail, so that after an error the page shows no parameters
    // rather than those of another type.
    FParameterRows.clear();
    FPropertyTypeClass = nullptr;
    p.ParamsView->clear();
    TCacheClass *typeClass = nullptr;
    try {
        // The type's class and those it inherits from are opened first, so that the search among
        // the loaded classes can find it.
        if (OpenClassWithSupers)
            OpenClassWithSupers(typeName);
        if (FHooks.FindLoadedClass)
            typeClass = FHooks.FindLoadedClass(typeName);
    } catch (const std::exception &e) {
        const auto *tolvan = dynamic_cast<const ETolvanException *>(&e);
        if (ShowMessage)
            ShowMessage(tolvan ? tolvan->message() : QString::fromLocal8Bit(e.what()), true);
        // The error was reported and goes no further, so the rest of the property page is still
        // filled.
        return;
    }
    if (!typeClass) {
        // A missing type class is told as information, not as an error, and the parameter list
        // stays empty.
        if (ShowMessage)
            ShowMessage(QStringLiteral("Класс \"") + U(typeName) + QStringLiteral("\" отсутствует в БД"), false);
        return;
    }
    FPropertyTypeClass = typeClass;
    // Merges the parameters the type offers with the values the property sets. The tree below has
    // one item per row in the same order, which SetPropertyParameter uses.
    FParameterRows = PropertyParameterRows(*typeClass, Property.Parameters);
    p.ParamsView->setUpdatesEnabled(false);
    for (const TPropertyParameterRow &row : FParameterRows) {
        auto *item = new QTreeWidgetItem(p.ParamsView, {U(row.Name), U(row.Value)});
        // The icon marks a parameter that the property sets itself; the same flag is kept in
        // UserRole for code to read.
        if (row.Set)
            item->setIcon(0, p.ParamsView->style()->standardIcon(QStyle::SP_DialogApplyButton));
        item->setData(0, Qt::UserRole, row.Set);
    }
    p.ParamsView->setUpdatesEnabled(true);
}

// Changes the row and its tree item, found by the same index, but not the property: the value is
// saved by the next Apply through CollectPropertyValues. An unknown name changes nothing and gives
// false.
bool TClassEditor::SetPropertyParameter(const QByteArray &Name, const QByteArray &Value, bool Set)
{
    for (int i = 0; i < FParameterRows.size(); ++i) {
        if (FParameterRows[i].Name != Name)
            continue;
        FParameterRows[i].Value = Value;
        FParameterRows[i].Set = Set;
        if (QTreeWidgetItem *item = P->ParamsView->topLevelItem(i)) {
            item->setText(1, U(Value));
            item->setIcon(0, Set ? P->ParamsView->style()->standardIcon(QStyle::SP_DialogApplyButton) : QIcon());
            item->setData(0, Qt::UserRole, Set);
        }
        // Called directly, since no control has raised a signal for this change.
        OnValueChanged();
        return true;
    }
    return false;
}

void TClassEditor::SetRelationshipControlsEnabled(const QByteArray &TypeName)
{
    TCacheClass *type = FHooks.FindLoadedClass ? FHooks.FindLoadedClass(TypeName) : nullptr;
    // An unknown type, for instance a name still being typed, leaves the controls as they are
    // instead of flickering between states.
    if (!type)
        return;
    for (QWidget *w : {static_cast<QWidget *>(P->cbRelationship), static_cast<QWidget *>(P->cmbCardinality),
                       static_cast<QWidget *>(P->cmbInverse)})
        w->setEnabled(type->Persistent);
}

TPropertyPageValues TClassEditor::CollectPropertyValues(const TCacheProperty &Property) const
{
    auto &p = *P;
    // The shown values are the starting point, so what has no control keeps the model's value.
    TPropertyPageValues v = ShowPropertyValues(Property, FVersions);
    auto &f = v.Fields;
    ReadFields(v, p.PropertyTexts(), p.PropertyFlags());
    // The box holds no "unknown" state to save; no choice is stored as pcNone.
    f.Collection = p.CollectionCB->currentIndex() < 0 ? pcNone : p.CollectionCB->currentIndex();
    // The rows on the page and the property's own parameters go in together, so the result starts
    // from both what was edited and what was there.
    f.Parameters = PropertyParameterLines(FParameterRows, Property.Parameters);
    v.SequenceNumber = ServerTextOf(p.edPropSequenceNumber->text(), tr("Sequence Number"));
    return v;
}

// ---------------------------------------------------------------- method pages

void TClassEditor::ShowMethodDetails(const TCacheMethod &Method)
{
    auto &p = *P;
    const TMethodPageValues v = ShowMethodValues(Method, FVersions);
    const auto &f = v.Fields;
    ShowFields(f, p.MethodTexts(), p.MethodFlags(), FVersions.Newer());
    // The code is outside the field table because the record holds it as separate lines.
    QStringList lines;
    for (const QByteArray &line : f.Code)
        lines << U(line);
    FCodeEditor->SetLines(lines);
    // Read back from the editor instead of joining the lines, since the editor may return them
    // differently. CollectMethodValues can then compare like with like.
    FShownCode = FCodeEditor->text();
    SelectItem(p.isClassMethod, v.ClassMethod);
    SelectItem(p.isClientMethod, v.ClientMethod);
    p.lblPrototype->setText(U(MethodPrototype(Method, FVersions.Major)));
    if (FVersions.Newer())
        p.edSequenceNumber->setText(U(v.SequenceNumber));
    // Setting the language box from code does not raise activated, so the highlighter has to be
    // chosen here.
    FollowMethodLanguage();
}

TMethodPageValues TClassEditor::CollectMethodValues(const TCacheMethod &Method) const
{
    auto &p = *P;
    TMethodPageValues v = ShowMethodValues(Method, FVersions);
    auto &f = v.Fields;
    ReadFields(v, p.MethodTexts(), p.MethodFlags());
    // An unchanged method's code is saved as it was shown (its lines as they came, tabs as three
    // blanks), not as the editor hands its lines back.
    if (FCodeEditor->text() != FShownCode) {
        f.Code.clear();
        // An emptied editor gives no lines at all; its line list could otherwise contribute one
        // empty line.
        if (!FCodeEditor->text().isEmpty())
            for (const QString &line : FCodeEditor->Lines())
                f.Code.append(ServerTextOf(line, tr("The method code")));
    }
    // The two boxes show words, "ClassMethod" or "Method" and "ClientMethod" or nothing, and those
    // words are what the record takes.
    v.ClassMethod = ServerTextOf(p.isClassMethod->currentText(), tr("Method Kind"));
    v.ClientMethod = ServerTextOf(p.isClientMethod->currentText(), tr("Client Method"));
    v.SequenceNumber = ServerTextOf(p.edSequenceNumber->text(), tr("Sequence Number"));
    return v;
}

void TClassEditor::FollowMethodLanguage()
{
    const QString language = P->cbMethodLang->currentText();
    // An empty language is treated as "cache". For a language without a branch here the current
    // highlighter stays in place.
    if (language.isEmpty() || language == QLatin1String("cache"))
        SetLexer(FCodeEditor, P->CodeObjectScript);
    else if (language == QLatin1String("basic"))
        SetLexer(FCodeEditor, P->CodeBasic);
    else if (language == QLatin1String("javascript"))
        SetLexer(FCodeEditor, P->CodeJavaScript);
}

void TClassEditor::SetLexer(TCodeEditor *Editor, QsciLexer *Lexer)
{
    // Called after each shown method, so the common case of an unchanged highlighter costs
    // nothing.
    if (Editor->lexer() == Lexer)
        return;
    // Changing the highlighter is no edit.
    const bool blocked = Editor->blockSignals(true);
    Editor->setLexer(Lexer);
    // The two families take the font in different ways. In both cases the editor's own font is
    // used, so changing the highlighter does not change the look of the text.
    if (auto *own = qobject_cast<TTokenLexer *>(Lexer))
        own->ApplyBaseFont(Editor->font());
    else if (Lexer)
        Lexer->setFont(Editor->font());
    // Set again after the change of highlighter, so the columns shown for a tab stay at three.
    Editor->setTabWidth(3);
    // Puts back the state found before, which may have been blocked by a caller already.
    Editor->blockSignals(blocked);
}

void TClassEditor::PickInto(QLineEdit *Edit, const QString &Title, const QList<QByteArray> &AllNames)
{
    // There is nothing to pick for without a class, and no way to ask without the hook.
    if (!FTarget.Class || !PickNames)
        return;
    QList<QByteArray> offered, chosen;
    // Divides the names by what the box contains: those already in it go to the chosen side, the
    // others are offered.
    SplitPickerLists(FromUnicode(Edit->text()), AllNames, offered, chosen);
    if (!PickNames(Title, offered, chosen))
        return;
    // Asked after the dialog, just before the change; when the object is locked the picked names
    // are dropped.
    if (IsCurrentObjectLocked && IsCurrentObjectLocked())
        return;
    // The names are stored as one text with commas and no blanks: "A" and "B" give "A,B".
    Edit->setText(U(chosen.join(',')));
    // setText does not raise textEdited, so the change is reported by hand.
    OnValueChanged();
}

// Offers the methods of the whole class, the one being edited included. Without a class the list
// is empty and PickInto returns at once.
void TClassEditor::PickMethodNames(QLineEdit *Edit)
{
    QList<QByteArray> names;
    if (FTarget.Class)
        for (const TCacheMethod &m : FTarget.Class->Methods)
            names << m.Name;
    PickInto(Edit, QStringLiteral("Selects methods"), names);
}

// The same for properties; it serves the compute-on-change field on the property's SQL page.
void TClassEditor::PickPropertyNames(QLineEdit *Edit)
{
    QList<QByteArray> names;
    if (FTarget.Class)
        for (const TCacheProperty &p : FTarget.Class->Properties)
            names << p.Name;
    PickInto(Edit, QStringLiteral("Selects properties"), names);
}

// ---------------------------------------------------------------- parameter and query pages

void TClassEditor::ShowParameterDetails(const TCacheParameter &Parameter)
{
    auto &p = *P;
    // The sequence number travels beside the record's fields and is shown separately, on newer
    // servers alone.
    const TParameterPageValues v = ShowParameterValues(Parameter);
    ShowFields(v.Fields, p.ParameterTexts(), p.ParameterFlags(), FVersions.Newer());
    if (FVersions.Newer())
        p.edParamSequenceNumber->setText(U(v.SequenceNumber));
}

TParameterPageValues TClassEditor::CollectParameterValues(const TCacheParameter &Parameter) const
{
    auto &p = *P;
    // Begins with the model's values and lets the controls overwrite them, like the other Collect
    // methods.
    TParameterPageValues v = ShowParameterValues(Parameter);
    ReadFields(v, p.ParameterTexts(), p.ParameterFlags());
    v.SequenceNumber = ServerTextOf(p.edParamSequenceNumber->text(), tr("Sequence Number"));
    return v;
}

void TClassEditor::ShowQueryDetails(const TCacheQuery &Query)
{
    auto &p = *P;
    const TQueryPageValues v = ShowQueryValues(Query);
    // Leaves the box without items, so that the type shown afterwards is purely the edit text from
    // the query.
    p.QueryTypeCB->clear();
    ShowFields(v.Fields, p.QueryTexts(), p.QueryFlags(), FVersions.Newer());
    // The ID column and the row specification are not fields of the query record the table covers,
    // so they are moved by hand here and in CollectQueryValues.
    p.IDColumnEdit->setText(U(v.ContainId));
    p.RowSpecEdit->setText(U(v.RowSpec));
}

TQueryPageValues TClassEditor::CollectQueryValues(const TCacheQuery &Query) const
{
    auto &p = *P;
    TQueryPageValues v = ShowQueryValues(Query);
    ReadFields(v, p.QueryTexts(), p.QueryFlags());
    // Read after the table's fields and with their own captions, so a refused text can be traced
    // to its box.
    v.ContainId = ServerTextOf(p.IDColumnEdit->text(), tr("ID Column"));
    v.RowSpec = ServerTextOf(p.RowSpecEdit->text(), tr("Row Specification"));
    return v;
}

// ---------------------------------------------------------------- XData page

void TClassEditor::ShowXDataDetails(const TCacheXData &XData)
{
    auto &p = *P;
    const TXDataPageValues v = ShowXDataValues(XData);
    const auto &f = v.Fields;
    ShowFields(f, p.XDataTexts(), {}, FVersions.Newer());
    // These boxes offer the keyword, its negation or nothing, and are set by exact match with the
    // value.
    SelectItem(p.InternalXData, v.Internal);
    SelectItem(p.DeprecatedXData, v.Deprecated);
    QString data = U(f.Data);
    // The editor gets plain line feeds, so "a\r\nb" is shown as "a\nb"; CollectXDataValues joins
    // edited lines with CR LF again.
    data.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    FXDataEditor->setText(data);
    // The text as the editor returns it, kept to recognise an unchanged content later.
    FShownXData = FXDataEditor->text();
    // The MIME type's own handler was silent during the fill, so the highlighter is set here,
    // after both type and content are in place.
    GetMimeSintax();
}

TXDataPageValues TClassEditor::CollectXDataValues(const TCacheXData &XData) const
{
    auto &p = *P;
    TXDataPageValues v = ShowXDataValues(XData);
    auto &f = v.Fields;
    ReadFields(v, p.XDataTexts(), {});
    // Both keywords are saved as their text, with the empty item meaning that the keyword is not
    // given.
    v.Internal = ServerTextOf(p.InternalXData->currentText(), tr("Internal"));
    v.Deprecated = ServerTextOf(p.DeprecatedXData->currentText(), tr("Deprecated"));
    // An unchanged text is written back exactly as it came.
    if (FXDataEditor->text() != FShownXData)
        f.Data = ServerTextOf(FXDataEditor->Lines().join(QStringLiteral("\r\n")), tr("The XData content"));
    return v;
}

// Chooses the highlighter from the MIME type's text, creating it the first time a syntax is needed
// and taking it from the map afterwards. A type without a syntax gives null, which removes the
// highlighting.
void TClassEditor::GetMimeSintax()
{
    const TXDataSyntax syntax = XDataSyntaxOf(P->MimeTypeXdata->currentText());
    QsciLexer *lexer = nullptr;
    if (syntax != TXDataSyntax::None) {
        // value gives null for a syntax not met before, and that is the sign to create it.
        lexer = P->XDataLexers.value(syntax);
        if (!lexer) {
            switch (syntax) {
            case TXDataSyntax::ObjectScript:
                lexer = new TObjectScriptLexer(this);
                break;
            case TXDataSyntax::Html:
                lexer = new QsciLexerHTML(this);
                break;
            case TXDataSyntax::Css:
                lexer = new QsciLexerCSS(this);
                break;
            case TXDataSyntax::Xml:
                lexer = new QsciLexerXML(this);
                break;
            case TXDataSyntax::JavaScript:
                lexer = new QsciLexerJavaScript(this);
                break;
            case TXDataSyntax::Python:
                lexer = new QsciLexerPython(this);
                break;
            case TXDataSyntax::Php:
                lexer = new QsciLexerHTML(this);
                break; // PHP inside HTML
            case TXDataSyntax::Batch:
                lexer = new QsciLexerBatch(this);
                break;
            case TXDataSyntax::Perl:
                lexer = new QsciLexerPerl(this);
                break;
            case TXDataSyntax::Cpp:
                lexer = new QsciLexerCPP(this);
                break;
            case TXDataSyntax::Pascal:
                lexer = new QsciLexerPascal(this);
                break;
            case TXDataSyntax::None:
                break;
            }
            // Kept for the next XData block of the same syntax; without this each change of type
            // would leave another highlighter behind until the editor object goes.
            P->XDataLexers.insert(syntax, lexer);
        }
    }
    // SetLexer blocks the signals around the change, so a new highlighter alone does not mark the
    // block as edited.
    SetLexer(FXDataEditor, lexer);
}

void TClassEditor::LoadXDataContent()
{
    // A missing hook behaves like a cancelled dialog: the file name is empty and nothing happens.
    const QString fileName = ChooseXDataFile ? ChooseXDataFile() : QString();
    if (fileName.isEmpty())
        return;
    // The file is read before the editor is touched, so an exception while reading leaves the
    // content alone.
    const QString text = ReadXDataTextFile(fileName);
    // Replaces the whole content, whereas loading a binary file appends to it.
    FXDataEditor->setText(text);
    // Marks the page even when the file's text equals the old content and the editor reports no
    // change.
    OnValueChanged();
    GetMimeSintax();
}

void TClassEditor::LoadXDataBinContent()
{
    const QString fileName = ChooseXDataFile ? ChooseXDataFile() : QString();
    if (fileName.isEmpty())
        return;
    // Checked before the file is opened, because the encoding needs the server.
    if (!FConnection)
        throw ETolvanUserError(QStringLiteral("A binary file is encoded by the server: connect first."));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ETolvanUserError(QStringLiteral("Cannot read the file %1: %2").arg(fileName, file.errorString()));
    // The whole file is held in memory and passed on in one piece; the encoded lines come back
    // through the callback.
    const QByteArray bytes = file.readAll();
    // Encoded whole before anything changes: a failure leaves the block as it was.
    QStringList lines;
    EncodeBinaryXData(*FConnection, bytes, [&lines](const QByteArray &line) { lines << QString::fromLatin1(line); });
    // From here on nothing asks the server any more. The type is set first, so the encoded lines
    // are saved under the matching MIME type.
    P->MimeTypeXdata->setEditText(QStringLiteral("Cache"));
    OnValueChanged();
    QString text = FXDataEditor->text();
    for (const QString &line : lines) {
        // A line feed is added just where one is missing: with "a" in the editor, the lines "x"
        // and "y" give "a\nx\ny", and an empty editor gets no blank first line.
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
        text += line;
    }
    // The text is put together first and set once, which keeps the editor from restyling after
    // every line.
    FXDataEditor->setText(text);
    GetMimeSintax();
}
