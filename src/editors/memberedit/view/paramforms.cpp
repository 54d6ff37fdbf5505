/*
 * Runs three dialogs that turn stored byte strings into widget content and back, with CR LF line
 * ends on the stored side of multi-line values. The override dialog needs its calls in order:
 * SetupEditor picks one of eight editors, SetValue fills it, and GetValue is read together with
 * Overridden. The projection and UDL text dialogs write edits straight into their own FProjection
 * or FTexts, so their OK button only has to accept. Some change signals also fire while code fills
 * the widgets, and FFilling is raised during those fills so that loading a record is not stored as
 * an edit.
 */
#include "editors/memberedit/view/paramforms.h"

#include "classmodel/cacheclass.h"

#include "editors/lexers/objectscriptlexer.h"
#include "editors/memberedit/memberrecords.h"
#include "editors/memberedit/view/dialogparts.h"
#include "platform/gui/codeeditor.h"
#include "platform/gui/controlhelpers.h"
#include "platform/gui/messageboxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <Qsci/qscilexersql.h>

#include <limits>

using namespace dialogparts;

namespace {

QString Lf(const QByteArray &server) { return U(server).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
// Reverse of Lf for text going back to storage; the parameter is taken by value because replace
// changes it in place.
QByteArray CrLf(QString text)
{
    // Existing CR LF pairs are folded to LF first, otherwise their LF would be expanded again into
    // CR CR LF. For example "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
    return S(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\n', QStringLiteral("\r\n")));
}

} // namespace

// ---- Override

TOverrideForm::TOverrideForm(const QString &ParameterName, bool Overridden, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OverrideForm"));
    setWindowTitle(QStringLiteral("Value of '%1'").arg(ParameterName));
    auto *v = new QVBoxLayout(this);
    OverrideCB = Named(new QCheckBox(QStringLiteral("Override value with:"), this), QStringLiteral("OverrideCB"),
                       QStringLiteral("Override value with"));
    OverrideCB->setChecked(Overridden);
    v->addWidget(OverrideCB);
    FStack = new QStackedWidget(this);
    v->addWidget(FStack, 1);
    const QString value = QStringLiteral("Value");
    ValueEditString = Named(new QLineEdit(FStack), QStringLiteral("ValueEditString"), value);
    ValueEditText = Named(new QPlainTextEdit(FStack), QStringLiteral("ValueEditText"), value);
    ValueEditBool = Named(new QComboBox(FStack), QStringLiteral("ValueEditBool"), value);
    ValueEditBool->addItems({QStringLiteral("true"), QStringLiteral("false")});
    ValueEditInteger = Named(new QSpinBox(FStack), QStringLiteral("ValueEditInteger"), value);
    // A spin box starts with the range 0 to 99 and setValue clamps to the range, so without this a
    // stored -1 would show as 0 and 500 as 99.
    ValueEditInteger->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    ValueEditNumber = Named(new QLineEdit(FStack), QStringLiteral("ValueEditNumber"), value);
    auto *decimal = new QDoubleValidator(ValueEditNumber);
    // The C locale fixes the decimal separator to a point whatever the user's system settings are,
    // and standard notation rules out exponents such as 1e5.
    decimal->setLocale(QLocale::c());
    decimal->setNotation(QDoubleValidator::StandardNotation);
    ValueEditNumber->setValidator(decimal);
    ValueEditCOS = Named(new TCodeEditor(FStack), QStringLiteral("ValueEditCOS"), value);
    ValueEditCOS->setLexer(new TObjectScriptLexer(ValueEditCOS));
    ValueEditSQL = Named(new TCodeEditor(FStack), QStringLiteral("ValueEditSQL"), value);
    ValueEditSQL->setLexer(new QsciLexerSQL(ValueEditSQL));
    ValueEditEnum = Named(new QComboBox(FStack), QStringLiteral("ValueEditEnum"), value);
    // All editors must be pages of the stack, because SetupEditor switches with setCurrentWidget,
    // which needs a widget the stack already contains. The page order does not matter here, since
    // no page is addressed by index.
    for (QWidget *w : {static_cast<QWidget *>(ValueEditString), static_cast<QWidget *>(ValueEditText),
                       static_cast<QWidget *>(ValueEditBool), static_cast<QWidget *>(ValueEditInteger),
                       static_cast<QWidget *>(ValueEditNumber), static_cast<QWidget *>(ValueEditCOS),
                       static_cast<QWidget *>(ValueEditSQL), static_cast<QWidget *>(ValueEditEnum)})
        FStack->addWidget(w);
    v->addWidget(OkCancelRow(this, OkButton, CancelButton, QStringLiteral("Cancel")));
    OkButton->setText(QStringLiteral("OK"));
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    // The clicked signal comes from the user and not from setChecked, so the constructor leaves
    // the editor's enabled state alone; SetupEditor sets it by calling OverrideCBClick itself.
    connect(OverrideCB, &QCheckBox::clicked, this, &TOverrideForm::OverrideCBClick);
}

// Single place that maps the current kind to its widget. An enumerated parameter uses the choice
// list whatever its kind is, so FEnum is tested first; kinds without a case of their own get the
// plain line edit. SetValue and GetValue branch in the same order, so a new kind has to be added
// to all three.
QWidget *TOverrideForm::Editor() const
{
    if (FEnum)
        return ValueEditEnum;
    switch (FKind) {
    case TParamEditorKind::Text:
        return ValueEditText;
    case TParamEditorKind::Boolean:
        return ValueEditBool;
    case TParamEditorKind::Integer:
        return ValueEditInteger;
    case TParamEditorKind::Number:
        return ValueEditNumber;
    case TParamEditorKind::ObjectScript:
        return ValueEditCOS;
    case TParamEditorKind::Sql:
        return ValueEditSQL;
    default:
        return ValueEditString;
    }
}

// Must run before SetValue and GetValue, which rely on the FKind and FEnum set here. Until then
// the defaults apply: kind String, not enumerated.
void TOverrideForm::SetupEditor(TParamEditorKind Kind, const QByteArray &Flags, const QByteArray &Constraint)
{
    FKind = Kind;
    // The helpers for enumerations take a whole parameter record, so a temporary one is filled
    // with just the flags and the constraint.
    TCacheParameter p;
    p.Flags = Flags;
    p.Constraint = Constraint;
    FEnum = IsEnumParameter(p);
    if (FEnum) {
        // Clearing first keeps the choices of an earlier call from piling up.
        ValueEditEnum->clear();
        ValueEditEnum->addItems(U(EnumChoices(p)));
    }
    FStack->setCurrentWidget(Editor());
    const bool big = !FEnum
        && (Kind == TParamEditorKind::Text || Kind == TParamEditorKind::ObjectScript || Kind == TParamEditorKind::Sql);
    // Multi-line kinds get 320 by 232, a plain string 320 by 116 and the rest 200 by 116. An
    // enumerated parameter of kind Text therefore opens at 200 by 116, because it shows a combo
    // box and not the text editor.
    resize(big ? QSize(320, 232) : QSize(Kind == TParamEditorKind::String && !FEnum ? 320 : 200, 116));
    // The editor may have changed, so the state of the override box has to be applied to the new
    // one.
    OverrideCBClick();
}

void TOverrideForm::SetValue(const QByteArray &Value)
{
    const QString text = U(ParamEditorText(FKind, Value));
    if (FEnum) {
        // The match is exact and case-sensitive. A value that is not among the choices gives index
        // -1, which leaves the box with nothing selected.
        ValueEditEnum->setCurrentIndex(ValueEditEnum->findText(U(Value), Qt::MatchExactly | Qt::MatchCaseSensitive));
        return;
    }
    switch (FKind) {
    case TParamEditorKind::Text:
        ValueEditText->setPlainText(Lf(Value));
        break;
    case TParamEditorKind::Boolean:
        // The items are the fixed words true and false, so the value goes through ParamEditorText
        // first and the resulting text selects the entry.
        ValueEditBool->setCurrentText(text);
        break;
    case TParamEditorKind::Integer:
        // toInt gives 0 for text that is not an int, including numbers outside its range, so the
        // spin box then shows 0.
        ValueEditInteger->setValue(text.toInt());
        break;
    case TParamEditorKind::Number:
        ValueEditNumber->setText(text);
        break;
    case TParamEditorKind::ObjectScript:
        ValueEditCOS->setText(Lf(Value));
        break;
    case TParamEditorKind::Sql:
        ValueEditSQL->setText(Lf(Value));
        break;
    default:
        ValueEditString->setText(U(Value));
    }
}

// Works from the active editor alone and does not look at the override box, so a caller has to ask
// Overridden to know whether the value counts.
QByteArray TOverrideForm::GetValue() const
{
    if (FEnum)
        return S(ValueEditEnum->currentText());
    switch (FKind) {
    case TParamEditorKind::Text:
        return CrLf(ValueEditText->toPlainText());
    case TParamEditorKind::Boolean:
        // The combo box holds display words, so ParamStoredValue turns them into the stored form,
        // undoing what SetValue did with ParamEditorText.
        return ParamStoredValue(FKind, S(ValueEditBool->currentText()));
    case TParamEditorKind::Integer:
        // The number is written out afresh, so its text is normalized: editor text "007" was
        // loaded as 7 and is returned as "7".
        return QByteArray::number(ValueEditInteger->value());
    case TParamEditorKind::Number:
        return ParamStoredValue(FKind, S(ValueEditNumber->text()));
    case TParamEditorKind::ObjectScript:
        return CrLf(ValueEditCOS->text());
    case TParamEditorKind::Sql:
        return CrLf(ValueEditSQL->text());
    default:
        return S(ValueEditString->text());
    }
}

bool TOverrideForm::Overridden() const { return OverrideCB->isChecked(); }

// Acts on the active editor only. The hidden ones keep their old state, which is why SetupEditor
// calls this again after switching pages.
void TOverrideForm::OverrideCBClick()
{
    QWidget *editor = Editor();
    editor->setEnabled(OverrideCB->isChecked());
    ShowReadOnly(editor, !OverrideCB->isChecked());
}

// ---- Projections

TProjectionsForm::TProjectionsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProjectionsForm"));
    setWindowTitle(QStringLiteral("Projections"));
    auto *v = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    v->addLayout(form);
    edName = Edit(form, QStringLiteral("edName"), QStringLiteral("Name:"));
    edTextType = Combo(form, QStringLiteral("edTextType"), QStringLiteral("Type:"), {}, false);
    moDescription = Memo(this, QStringLiteral("moDescription"), QStringLiteral("Description"));
    moDescription->setMaximumHeight(70);
    form->addRow(QStringLiteral("Description:"), moDescription);
    lvParamsView = ReportList(this, QStringLiteral("lvParamsView"), QStringLiteral("Parameters"),
                              {QStringLiteral("Parameter"), QStringLiteral("Value")}, {150, 150});
    v->addWidget(lvParamsView, 1);
    // The page order is fixed: 0 is empty, 1 holds the check box and 2 the line edit.
    // ShowParameterEditor and the resets to page 0 address the pages by these indexes.
    EditorPages = new QStackedWidget(this);
    EditorPages->setObjectName(QStringLiteral("EditorPages"));
    auto *empty = new QWidget(EditorPages);
    EditorPages->addWidget(empty);
    auto *boolPage = new QWidget(EditorPages);
    auto *bh = new QHBoxLayout(boolPage);
    cbValue =
        Named(new QCheckBox(QStringLiteral("Value"), boolPage), QStringLiteral("cbValue"), QStringLiteral("Value"));
    bh->addWidget(cbValue);
    EditorPages->addWidget(boolPage);
    auto *editPage = new QWidget(EditorPages);
    auto *ef = new QFormLayout(editPage);
    edValue = Edit(ef, QStringLiteral("edValue"), QStringLiteral("Value:"));
    edValue->setToolTip(QStringLiteral("Press Enter to apply"));
    EditorPages->addWidget(editPage);
    v->addWidget(EditorPages);
    auto *descriptionBox = Named(new QGroupBox(QStringLiteral("Description"), this), QStringLiteral("gbDescription"),
                                 QStringLiteral("Parameter description"));
    auto *dv = new QVBoxLayout(descriptionBox);
    lblDescription = new QLabel(descriptionBox);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);
    dv->addWidget(lblDescription);
    v->addWidget(descriptionBox);
    v->addWidget(OkCancelRow(this, OkButton, CancelButton, QStringLiteral("Cancel")));
    OkButton->setText(QStringLiteral("OK"));
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);

    // textEdited reports typing but not setText, so this handler needs no FFilling test. Blank
    // input is skipped and the projection keeps its last non-blank name.
    connect(edName, &QLineEdit::textEdited, this, [this](const QString &text) {
        Guarded([&] {
            if (!text.trimmed().isEmpty()) {
                FProjection.Name = S(text.trimmed());
                FChanged = true;
            }
            return true;
        });
    });
    connect(moDescription, &QPlainTextEdit::textChanged, this, [this] {
        // Unlike textEdited, textChanged also fires for setPlainText, so without this test loading
        // a projection would mark it as changed.
        if (FFilling)
            return;
        Guarded([this] {
            FProjection.Description = CrLf(moDescription->toPlainText());
            FChanged = true;
            return true;
        });
    });
    connect(edTextType, &QComboBox::currentIndexChanged, this, [this] {
        // Clearing and refilling the type list moves the index too. Reacting to that would run
        // TypeChosen, which empties the parameters of the projection being loaded.
        if (!FFilling)
            TypeChosen();
    });
    // When no item is current, indexOfTopLevelItem gives -1 and SelectRow ends up showing the
    // empty page.
    connect(lvParamsView, &QTreeWidget::currentItemChanged, this,
            [this] { SelectRow(lvParamsView->indexOfTopLevelItem(lvParamsView->currentItem())); });
    // clicked is not emitted by setChecked, so showing a stored value in ShowParameterEditor does
    // not write it back.
    connect(cbValue, &QCheckBox::clicked, this,
            [this](bool on) { ApplyValue(on ? QByteArrayLiteral("1") : QByteArrayLiteral("0")); });
    edValue->installEventFilter(this);
    EditorPages->setCurrentIndex(0);
}

void TProjectionsForm::SetNameReadOnly(bool ReadOnly)
{
    edName->setReadOnly(ReadOnly);
    ShowReadOnly(edName, ReadOnly);
}

// ProjectionTypes and LoadDefinitions should be assigned before this call, because both are used
// here, the second through FillParameters. An unset function simply gives no types or no
// definitions.
void TProjectionsForm::SetProjection(const TCacheProjection &Projection)
{
    FFilling = true;
    FProjection = Projection;
    lvParamsView->clear();
    edTextType->clear();
    if (ProjectionTypes)
        edTextType->addItems(U(ProjectionTypes()));
    edName->setText(U(Projection.Name));
    moDescription->setPlainText(Lf(Projection.Description));
    const int type = edTextType->findText(U(Projection.Type), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A type that is not in the list falls back to the first entry, or to -1 when the list is
    // empty.
    edTextType->setCurrentIndex(type >= 0 ? type : (edTextType->count() ? 0 : -1));
    FFilling = false;
    FillParameters();
    // Loading starts a fresh edit, so a dialog used for a second projection does not report
    // changes made to the first.
    FChanged = false;
    EditorPages->setCurrentIndex(0);
}

// The result points into FDefinitions, so it must not be kept across FillParameters, which
// replaces that list. Names are compared exactly, and null means the type does not define the
// parameter.
const TCacheParameter *TProjectionsForm::FindDefinition(const QByteArray &Name) const
{
    for (const TCacheParameter &d : FDefinitions)
        if (d.Name == Name)
            return &d;
    return nullptr;
}

// Builds the rows in two passes: first the parameters set in the projection, then the type's other
// definitions with their defaults. If the projection sets A to 1 and the type defines A with
// default 0 and B with default 5, the rows are A 1 and B 5.
void TProjectionsForm::FillParameters()
{
    FFilling = true;
    FDefinitions = LoadDefinitions ? LoadDefinitions(S(edTextType->currentText())) : QList<TCacheParameter>{};
    lvParamsView->clear();
    QList<QByteArray> shown;
    for (const TParamRow &row : ParamRowsOf(FProjection.Parameters)) {
        new QTreeWidgetItem(lvParamsView, {U(row.Name), U(row.Value)});
        shown.append(row.Name);
    }
    // Names already listed are skipped, so a set value is not followed by a second row with its
    // default.
    for (const TCacheParameter &d : FDefinitions)
        if (!shown.contains(d.Name))
            new QTreeWidgetItem(lvParamsView, {U(d.Name), U(d.Default)});
    FFilling = false;
}

void TProjectionsForm::TypeChosen()
{
    FProjection.Type = S(edTextType->currentText());
    // The lines were set for the former type, so they are dropped before the rows are rebuilt; the
    // list then shows the new type's defaults only.
    FProjection.Parameters.clear();
    FillParameters();
    FChanged = true;
    EditorPages->setCurrentIndex(0);
}

void TProjectionsForm::SelectRow(int Row)
{
    if (FFilling)
        return;
    QTreeWidgetItem *item = lvParamsView->topLevelItem(Row);
    // Making the item current raises currentItemChanged, which calls this method again. The nested
    // call finds the item already current and goes no deeper.
    if (item && lvParamsView->currentItem() != item)
        lvParamsView->setCurrentItem(item);
    ShowParameterEditor();
}

void TProjectionsForm::ShowParameterEditor()
{
    QTreeWidgetItem *item = lvParamsView->currentItem();
    const TCacheParameter *d = item ? FindDefinition(S(item->text(0))) : nullptr;
    if (!d) {
        // Without a selected row or a definition there is no type to choose an editor by, so the
        // empty page is shown and the old description removed.
        EditorPages->setCurrentIndex(0);
        lblDescription->clear();
        return;
    }
    if (d->Type == "BOOLEAN") {
        // Only the text "0" shows as unchecked; the handler of the box writes "1" or "0".
        cbValue->setChecked(item->text(1) != QStringLiteral("0"));
        EditorPages->setCurrentIndex(1);
    } else {
        edValue->setText(item->text(1));
        EditorPages->setCurrentIndex(2);
    }
    lblDescription->setText(Lf(d->Description));
    // Long descriptions are repeated as a tooltip. The limit counts the stored bytes, not the
    // characters shown.
    lblDescription->setToolTip(d->Description.size() > 160 ? Lf(d->Description) : QString());
}

void TProjectionsForm::ApplyValue(const QByteArray &Value)
{
    QTreeWidgetItem *item = lvParamsView->currentItem();
    if (!item)
        return;
    item->setText(1, U(Value));
    const QByteArray name = S(item->text(0));
    if (const TCacheParameter *d = FindDefinition(name)) {
        // A value equal to the default is not stored, so the projection holds just the deviations.
        // With default "5", applying "7" sets a line and applying "5" afterwards removes it, while
        // the row shows the applied value in both cases.
        if (Value != d->Default)
            SetParameterLine(FProjection.Parameters, name, Value);
        else
            RemoveParameterLine(FProjection.Parameters, name);
    }
    FChanged = true;
}

bool TProjectionsForm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the value edit applies the value; neither Enter nor Esc closes the dialog there.
    if (watched == edValue && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the keypad.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Guarded([this] {
                ApplyValue(S(edValue->text()));
                return true;
            });
            // Returning true stops the key here; passed on, it could reach the dialog and press
            // its default button.
            return true;
        }
        if (key == Qt::Key_Escape)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- UDL texts

TUDLTextsForm::TUDLTextsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UDLTextsForm"));
    setWindowTitle(QStringLiteral("UDLTexts"));
    auto *h = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    h->addLayout(left);
    lvUDLTexts =
        ReportList(this, QStringLiteral("lvUDLTexts"), QStringLiteral("UDL texts"), {QStringLiteral("Name")}, {150});
    left->addWidget(lvUDLTexts);
    auto *buttons = new QHBoxLayout;
    sbNew = Button(this, QStringLiteral("sbNew"), QStringLiteral("New"));
    sbDelete = Button(this, QStringLiteral("sbDelete"), QStringLiteral("Delete"));
    buttons->addWidget(sbNew);
    buttons->addWidget(sbDelete);
    left->addLayout(buttons);
    auto *right = new QVBoxLayout;
    h->addLayout(right, 1);
    gbProperties = Named(new QGroupBox(this), QStringLiteral("gbProperties"), QStringLiteral("Properties"));
    auto *form = new QFormLayout(gbProperties);
    edName = Edit(form, QStringLiteral("edName"), QStringLiteral("Name:"));
    edTextType = Edit(form, QStringLiteral("edTextType"), QStringLiteral("Text Type:"));
    edSequenceNumber = Edit(form, QStringLiteral("edSequenceNumber"), QStringLiteral("Sequence Number:"));
    moContent = Memo(gbProperties, QStringLiteral("moContent"), QStringLiteral("Content"));
    form->addRow(QStringLiteral("Content:"), moContent);
    right->addWidget(gbProperties, 1);
    right->addWidget(OkCancelRow(this, OkButton, CancelButton, QStringLiteral("Cancel")));
    OkButton->setText(QStringLiteral("OK"));
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(sbNew, &QPushButton::clicked, this, &TUDLTextsForm::sbNewClick);
    connect(sbDelete, &QPushButton::clicked, this, &TUDLTextsForm::sbDeleteClick);
    connect(lvUDLTexts, &QTreeWidget::currentItemChanged, this,
            [this] { SelectRow(lvUDLTexts->indexOfTopLevelItem(lvUDLTexts->currentItem())); });
    connect(edName, &QLineEdit::textEdited, this, [this](const QString &text) {
        TCacheUDLTextDefinition *t = Current();
        // Guarded runs inside the condition, so the title and the list row follow only after the
        // name was stored. A blank name stops before that and leaves all three as they were.
        if (!t || text.trimmed().isEmpty() || !Guarded([&] {
                t->Name = S(text.trimmed());
                return true;
            }))
            return;
        gbProperties->setTitle(text.trimmed());
        lvUDLTexts->currentItem()->setText(0, text.trimmed());
    });
    connect(edTextType, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (TCacheUDLTextDefinition *t = Current())
            t->TextType = UDLNumber(S(text));
    });
    connect(edSequenceNumber, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (TCacheUDLTextDefinition *t = Current())
            t->SequenceNumber = UDLNumber(S(text));
    });
    connect(moContent, &QPlainTextEdit::textChanged, this, [this] {
        TCacheUDLTextDefinition *t = Current();
        // Filling the memo in SelectRow also raises textChanged, and without the FFilling test the
        // record's lines would be rewritten just by selecting it.
        if (!t || FFilling)
            return;
        Guarded([&] {
            TByteLines lines;
            const QString content = moContent->toPlainText();
            // Splitting an empty string gives one empty line, so empty content is handled apart
            // and stores no lines. The content "a\n\nb" stores three, the middle one empty.
            if (!content.isEmpty())
                for (const QString &line : content.split('\n'))
                    lines.append(S(line));
            t->Lines = lines;
            return true;
        });
    });
    // Confirm is a replaceable function, so a caller can put another question or none in place of
    // the message box.
    Confirm = [](const QString &question) { return AskYesNo(question, QStringLiteral("Delete")); };
    EnableFields(false);
}

// The row number is the only link between the list and FTexts, so both must keep the same order.
// Returns null when no row is current or the row has no record; a returned pointer must not be
// used after its record is deleted.
TCacheUDLTextDefinition *TUDLTextsForm::Current()
{
    const int row = lvUDLTexts->indexOfTopLevelItem(lvUDLTexts->currentItem());
    return row >= 0 && row < FTexts.Count() ? &FTexts[row] : nullptr;
}

void TUDLTextsForm::EnableFields(bool Enabled)
{
    for (QWidget *w : {static_cast<QWidget *>(edName), static_cast<QWidget *>(edTextType),
                       static_cast<QWidget *>(edSequenceNumber), static_cast<QWidget *>(moContent)})
        w->setEnabled(Enabled);
}

void TUDLTextsForm::SetTexts(const TCacheUDLTexts &Texts)
{
    FFilling = true;
    FTexts = Texts;
    lvUDLTexts->clear();
    gbProperties->setTitle(QString());
    edName->clear();
    edTextType->clear();
    edSequenceNumber->clear();
    moContent->clear();
    // No row is selected after loading, so the fields stay disabled until SelectRow finds a
    // record.
    EnableFields(false);
    for (const TCacheUDLTextDefinition &t : FTexts)
        new QTreeWidgetItem(lvUDLTexts, {U(t.Name)});
    FFilling = false;
}

void TUDLTextsForm::SelectRow(int Row)
{
    QTreeWidgetItem *item = lvUDLTexts->topLevelItem(Row);
    if (item && lvUDLTexts->currentItem() != item) {
        lvUDLTexts->setCurrentItem(item); // comes back here through the selection signal
        return;
    }
    // Reached with the wanted row current, or with a row number that does not exist; in the second
    // case the fields are filled from whichever row is current, if there is one.
    TCacheUDLTextDefinition *t = Current();
    if (!t)
        return;
    FFilling = true;
    EnableFields(true);
    gbProperties->setTitle(U(t->Name));
    edName->setText(U(t->Name));
    edTextType->setText(QString::number(t->TextType));
    edSequenceNumber->setText(QString::number(t->SequenceNumber));
    QStringList lines;
    for (const QByteArray &line : t->Lines)
        lines.append(U(line));
    // Joins with the same separator the content handler splits at, so a block keeps its lines when
    // it is shown and edited.
    moContent->setPlainText(lines.join('\n'));
    FFilling = false;
}

void TUDLTextsForm::sbNewClick()
{
    // The record is added before its list item, because selecting the item leads to Current, which
    // needs a record at that row.
    FTexts.Add(NewUDLTextRecord(FTexts));
    auto *item = new QTreeWidgetItem(lvUDLTexts, {U(FTexts.Last()->Name)});
    lvUDLTexts->setCurrentItem(item);
    // Selecting normally fills the fields through the signal already; this call also covers an
    // item that was current before, for which no signal comes.
    SelectRow(lvUDLTexts->indexOfTopLevelItem(item));
    edName->setFocus();
}

void TUDLTextsForm::sbDeleteClick()
{
    TCacheUDLTextDefinition *t = Current();
    // An empty Confirm deletes without asking, and a refusal leaves both the list and FTexts
    // untouched.
    if (!t || (Confirm && !Confirm(QStringLiteral("Do you wish to delete %1").arg(U(t->Name)))))
        return;
    // The row is read before anything is removed, as the record and the list item must go from the
    // same position.
    const int row = lvUDLTexts->indexOfTopLevelItem(lvUDLTexts->currentItem());
    FTexts.Delete(row);
    FFilling = true;
    // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
    delete lvUDLTexts->takeTopLevelItem(row);
    FFilling = false;
    if (FTexts.IsEmpty())
        EnableFields(false);
    else
        SelectRow(lvUDLTexts->indexOfTopLevelItem(lvUDLTexts->currentItem()));
}
