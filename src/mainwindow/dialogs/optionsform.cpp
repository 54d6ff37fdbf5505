/*
 * Builds the tabbed options dialog and moves values between its controls and the settings. The
 * constructor creates the pages, LoadSettings fills controls from the settings, and OK runs Apply,
 * which writes them back. Settings boxes are tied to their settings by object name, so a box's
 * name in a page, in the tables and in Apply has to agree. Code templates take another path:
 * SetTemplates copies them from a store, the page edits the copies, and Apply puts them back if
 * they changed.
 */
#include "mainwindow/dialogs/optionsform.h"

#include "connection/vregistry.h"
#include "mainwindow/dialogs/compileoptionsform.h"
#include "mainwindow/dialogs/optionsrules.h"
#include "platform/gui/messageboxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kExplorer = QStringLiteral("ClassExplorer");

// The check boxes that stand for plain Boolean settings: box, setting, section.
struct TBoolOption
{
    const char *Box;
    const char *Setting;
    const char *Section;
};

// Kept apart from the other options because Apply compares these with the stored values to set
// FExplorerOptionsChanged. LoadSettings and Apply use the result of Box() directly, so a box with
// each name listed here must exist on a page.
const TBoolOption kExplorerOptions[] = {
    {"cbShowDatatype", "Datatype", "ClassExplorer"},
    {"cbShowSystem", "System", "ClassExplorer"},
    {"cbShowProject", "Project", "ClassExplorer"},
    {"cbShowTLVCL", "TLVCL", "ClassExplorer"},
};

// LoadSettings reads this table, but Apply writes these settings one by one. A new entry therefore
// also needs its own writeBox call in Apply, or a change to it would be lost.
const TBoolOption kBoolOptions[] = {
    {"cbSaveChanges", "SaveChanges", ""},
    {"cbCalculateEmptyLines", "CalculateEmptyLines", ""},
    {"cbClearEventLog", "ClearEventLog", ""},
    {"cbGenerateOptimizedInitialization", "GenerateOptimizedInitialization", ""},
    {"cbExportWithoutHeader", "ExportCDLWithoutHeader", ""},
    {"cbEnableCodeInsight", "CodeInsight", ""},
    {"cbEnableCodeComplete", "CodeComplete", ""},
    {"cbEnableParametersHint", "ParametersHint", ""},
    {"cbAutoIndentMode", "AutoIndent", ""},
    {"cbSmartTabs", "SmartTab", ""},
    {"cbTabsToSpaces", "TabsToSpaces", ""},
    {"cbConfirmNodeDelete", "GlobalConfirmNodeDelete", ""},
};

// The edit is created without a parent; it gets one when the form layout becomes part of a page.
// The buddy link makes the "&" letter in the caption move the focus to the edit.
QLineEdit *LabelledEdit(QFormLayout *form, const QString &caption, const QString &name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    auto *label = new QLabel(caption);
    label->setBuddy(edit);
    form->addRow(label, edit);
    return edit;
}

QSpinBox *LabelledSpin(QFormLayout *form, const QString &caption, const QString &name)
{
    auto *spin = new QSpinBox;
    spin->setObjectName(name);
    // The up-down's range; no wrap.
    spin->setRange(0, 1000);
    auto *label = new QLabel(caption);
    label->setBuddy(spin);
    form->addRow(label, spin);
    return spin;
}

// Joins the prefix with Name, Size and CharSet, so "Font" reads "FontName", "FontSize" and
// "FontCharSet". The character set is returned separately because QFont has no place for it.
QFont ReadFont(const TVRegistry &settings, const QString &prefix, int &charSet)
{
    QFont font(settings.ReadValue(prefix + QStringLiteral("Name")).toString());
    const int size = settings.ReadValue(prefix + QStringLiteral("Size")).toString().toInt();
    // QFont accepts only point sizes above zero; a missing or unreadable size converts to 0 and
    // leaves the default size.
    if (size > 0)
        font.setPointSize(size);
    charSet = settings.ReadValue(prefix + QStringLiteral("CharSet")).toInt();
    return font;
}

} // namespace

TOptionsForm::TOptionsForm(TVRegistry &settings, QWidget *parent) : QDialog(parent), FSettings(settings)
{
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(QStringLiteral("Options"));
    // Held in a replaceable member, with the system font dialog as the default. A replacement
    // should keep the same contract: return true and change the font on a choice, return false and
    // leave it alone on cancel.
    ChooseFont = [this](QFont &font) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, this);
        if (ok)
            font = chosen;
        return ok;
    };
    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("PageControl1"));
    FPages->setAccessibleName(QStringLiteral("Options pages"));
    // Pages are built without a parent and join the form here. Box() searches the form's children,
    // so it cannot find a page's boxes while that page is still being built.
    FPages->addTab(ClassEditorPage(), QStringLiteral("Class Editor"));
    // Colours are not edited here: no Color page at all, not even a hidden one that assistive
    // technology would still reach.
    FPages->addTab(CodeTemplatesPage(), QStringLiteral("Code Templates"));
    FPages->addTab(CodeCompletePage(), QStringLiteral("Code Complete"));
    FPages->addTab(CompileOptionsPage(), QStringLiteral("Compile Options"));
    FPages->addTab(CodeEditorPage(), QStringLiteral("Code Editor"));
    FPages->addTab(GlobalEditorPage(), QStringLiteral("Global Editor"));
    FPages->addTab(CSPPage(), QStringLiteral("CSP"));

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("Button2"));
    // Apply runs before accept(), so the settings are already stored when the dialog reports its
    // result. Cancel goes straight to reject() and writes nothing.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPages);
    layout->addWidget(buttons);
}

// Puts the box into the parent's layout if there is one, so a page or group must get its layout
// before the first call. Without a layout the box would exist and be found by name, but would not
// be arranged.
QCheckBox *TOptionsForm::AddBox(QWidget *parent, const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    if (parent->layout())
        parent->layout()->addWidget(box);
    return box;
}

QCheckBox *TOptionsForm::Box(const QString &name) const { return findChild<QCheckBox *>(name); }

QWidget *TOptionsForm::ClassEditorPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsClassEditor"));
    // The layout installs itself on the page, which then owns it; that is why the result is not
    // kept.
    new QVBoxLayout(page);
    AddBox(page, "cbSaveChanges", QStringLiteral("Apply class changes automatically"));
    AddBox(page, "cbCalculateEmptyLines", QStringLiteral("Calculate code line numbers including empty lines"));
    auto *explorer = new QGroupBox(QStringLiteral(" Class Explorer "), page);
    new QVBoxLayout(explorer);
    AddBox(explorer, "cbShowDatatype", QStringLiteral("Show system datatype classes"));
    AddBox(explorer, "cbShowSystem", QStringLiteral("Show system classes"));
    AddBox(explorer, "cbShowProject", QStringLiteral("Show only project classes (if project is opened)"));
    AddBox(explorer, "cbShowTLVCL", QStringLiteral("Show Tolvan Controls Library classes"));
    page->layout()->addWidget(explorer);
    AddBox(page, "cbClearEventLog", QStringLiteral("Automatically clear Event Log when running application"));
    AddBox(page, "cbGenerateOptimizedInitialization", QStringLiteral("Generate optimized Initialization method code"));
    AddBox(page, "cbExportWithoutHeader", QStringLiteral("Export classes into CDL without header"));
    return page;
}

QWidget *TOptionsForm::CodeTemplatesPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsCodeTemplates"));
    new QVBoxLayout(page);
    QCheckBox *enable = AddBox(page, "cbEnableCodeInsight", QStringLiteral("Enable Code Insight"));
    // Holds everything on the page except the enabling check box, so that switching this one group
    // off disables the whole template editor but leaves the box usable.
    FTemplatesGroup = new QGroupBox(QStringLiteral("Templates"), page);
    auto *group = new QVBoxLayout(FTemplatesGroup);
    FTemplateLanguage = new QComboBox(FTemplatesGroup);
    FTemplateLanguage->setObjectName(QStringLiteral("cbCodeInsight"));
    FTemplateLanguage->setAccessibleName(QStringLiteral("Template language"));
    // The position of an item is used as the index into FTemplateLists, which SetTemplates fills
    // by language number. The order here must therefore follow the numbers from tlCOS to tlCSP.
    FTemplateLanguage->addItems({QStringLiteral("Cache"), QStringLiteral("Basic"), QStringLiteral("CSP")});
    group->addWidget(FTemplateLanguage);
    FTemplateTree = new QTreeWidget(FTemplatesGroup);
    FTemplateTree->setObjectName(QStringLiteral("lstTemplates"));
    FTemplateTree->setAccessibleName(QStringLiteral("Templates"));
    FTemplateTree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Description")});
    FTemplateTree->setRootIsDecorated(false);
    group->addWidget(FTemplateTree);
    auto *form = new QFormLayout;
    FTemplateName = LabelledEdit(form, QStringLiteral("&Name:"), QStringLiteral("edtTemplateName"));
    FTemplateDescription = LabelledEdit(form, QStringLiteral("&Description:"), QStringLiteral("edtTemplateDescription"));
    FTemplateCode = new QPlainTextEdit(FTemplatesGroup);
    FTemplateCode->setObjectName(QStringLiteral("memTemplateCode"));
    auto *codeLabel = new QLabel(QStringLiteral("&Code:"));
    codeLabel->setBuddy(FTemplateCode);
    FTemplateCode->setAccessibleName(QStringLiteral("Code"));
    form->addRow(codeLabel, FTemplateCode);
    group->addLayout(form);
    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("&Add"), FTemplatesGroup);
    add->setObjectName(QStringLiteral("btnAddTemplate"));
    auto *remove = new QPushButton(QStringLiteral("De&lete"), FTemplatesGroup);
    remove->setObjectName(QStringLiteral("btnDeleteTemplate"));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    group->addLayout(buttons);
    // Connected after the items are added, because adding the first one already changes the
    // current index, and ShowTemplates needs the tree and the edit fields to exist.
    connect(FTemplateLanguage, &QComboBox::currentIndexChanged, this, &TOptionsForm::ShowTemplates);
    connect(FTemplateTree, &QTreeWidget::currentItemChanged, this, &TOptionsForm::ShowTemplate);
    connect(FTemplateName, &QLineEdit::textEdited, this, &TOptionsForm::EditTemplate);
    connect(FTemplateDescription, &QLineEdit::textEdited, this, &TOptionsForm::EditTemplate);
    // Unlike textEdited, this signal is also sent when the program sets the text, which is why
    // EditTemplate checks FShowingTemplate.
    connect(FTemplateCode, &QPlainTextEdit::textChanged, this, &TOptionsForm::EditTemplate);
    connect(add, &QPushButton::clicked, this, &TOptionsForm::AddTemplate);
    connect(remove, &QPushButton::clicked, this, &TOptionsForm::DeleteTemplate);
    // There is no current row yet, so this leaves the three fields empty and disabled.
    ShowTemplate();
    page->layout()->addWidget(FTemplatesGroup);
    connect(enable, &QCheckBox::toggled, FTemplatesGroup, &QWidget::setEnabled);
    return page;
}

// Takes copies, so edits stay inside the dialog until Apply and Cancel simply drops them. The
// store is kept by pointer and has to live until the last Apply. A null store gives empty lists,
// and Apply then saves no templates.
void TOptionsForm::SetTemplates(TCodeInsightAdaptor *store)
{
    FTemplateStore = store;
    for (int language = tlCOS; language <= tlCSP; ++language)
        FTemplateLists[language] = store ? store->TemplatesOf(language) : TCodeInsightList();
    FTemplatesChanged = false;
    ShowTemplates();
}

// Rebuilds the tree in list order. A row's number is its index in the list, and the other template
// methods rely on that, so the tree must not be sorted or filtered by itself.
void TOptionsForm::ShowTemplates()
{
    // With nothing selected the combo box reports -1, which qBound turns into 0, the first
    // language.
    const TCodeInsightList &list = FTemplateLists[qBound(0, FTemplateLanguage->currentIndex(), 2)];
    FTemplateTree->clear();
    for (const TCodeInsight &t : list)
        new QTreeWidgetItem(FTemplateTree, {t.Name, t.Description});
    if (FTemplateTree->topLevelItemCount() > 0)
        FTemplateTree->setCurrentItem(FTemplateTree->topLevelItem(0));
    // Needed for an empty list, where no row becomes current and the fields would otherwise keep
    // the previous language's template.
    ShowTemplate();
}

void TOptionsForm::ShowTemplate()
{
    const int row = FTemplateTree->currentItem() ? FTemplateTree->indexOfTopLevelItem(FTemplateTree->currentItem()) : -1;
    const TCodeInsightList &list = FTemplateLists[qBound(0, FTemplateLanguage->currentIndex(), 2)];
    // The upper limit matters while a row is being deleted: the list is already one entry shorter
    // than the tree, so the tree's last row has no entry.
    const bool any = row >= 0 && row < list.size();
    // Marks the texts set below as coming from the program. Without it, merely selecting a
    // template would run EditTemplate and mark the templates as changed.
    FShowingTemplate = true;
    FTemplateName->setText(any ? list.at(row).Name : QString());
    FTemplateDescription->setText(any ? list.at(row).Description : QString());
    FTemplateCode->setPlainText(any ? list.at(row).Code : QString());
    FShowingTemplate = false;
    for (QWidget *w : {static_cast<QWidget *>(FTemplateName), static_cast<QWidget *>(FTemplateDescription),
                       static_cast<QWidget *>(FTemplateCode)})
        w->setEnabled(any);
}

// Serves all three fields: whichever one changed, it copies all of them into the current entry and
// updates the row. The changes reach the store in Apply.
void TOptionsForm::EditTemplate()
{
    QTreeWidgetItem *item = FTemplateTree->currentItem();
    if (FShowingTemplate || !item)
        return;
    TCodeInsight &t = FTemplateLists[qBound(0, FTemplateLanguage->currentIndex(), 2)][FTemplateTree->indexOfTopLevelItem(item)];
    t.Name = FTemplateName->text();
    t.Description = FTemplateDescription->text();
    t.Code = FTemplateCode->toPlainText();
    item->setText(0, t.Name);
    item->setText(1, t.Description);
    FTemplatesChanged = true;
}

void TOptionsForm::AddTemplate()
{
    TCodeInsightList &list = FTemplateLists[qBound(0, FTemplateLanguage->currentIndex(), 2)];
    TCodeInsightAdaptor::AddTemplate(list, QStringLiteral("NewTemplate"), QString(), QString());
    FTemplatesChanged = true;
    // The list gets its entry before the row is added and made current, because setCurrentItem
    // leads to ShowTemplate, which looks up the new row in the list.
    auto *item = new QTreeWidgetItem(FTemplateTree, {list.last().Name, QString()});
    FTemplateTree->setCurrentItem(item);
    FTemplateName->setFocus();
    // With the placeholder name selected, the first typed character replaces it.
    FTemplateName->selectAll();
}

void TOptionsForm::DeleteTemplate()
{
    QTreeWidgetItem *item = FTemplateTree->currentItem();
    if (!item)
        return;
    FTemplateLists[qBound(0, FTemplateLanguage->currentIndex(), 2)].removeAt(FTemplateTree->indexOfTopLevelItem(item));
    FTemplatesChanged = true;
    // Deleting the item can make Qt pick a new current row while the old one is still in the tree.
    // With two templates, deleting row 0 can select row 1 when the list has one entry left, which
    // blanks the fields. ShowTemplate runs again afterwards, when rows and entries match.
    delete item;
    ShowTemplate();
}

QWidget *TOptionsForm::CodeCompletePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsCodeComplete"));
    new QVBoxLayout(page);
    AddBox(page, "cbEnableCodeComplete", QStringLiteral("Enable Code Complete"));
    // The delay is carried through, not edited: its track bar is not shown.
    FDelay = new QSlider(Qt::Horizontal, page);
    FDelay->setObjectName(QStringLiteral("trbDelay"));
    FDelay->setAccessibleName(QStringLiteral("Delay"));
    // LoadSettings turns the stored delay into a position and Apply turns the position back into a
    // delay. QSlider keeps the position within this range, so a delay outside it is stored as the
    // nearest end.
    FDelay->setRange(TOptionsRules::MinDelayPosition, TOptionsRules::MaxDelayPosition);
    FDelay->hide();
    AddBox(page, "cbEnableParametersHint", QStringLiteral("Enable Parameter Hints"));
    return page;
}

// Uses the same group as the separate compile options dialog, so a flag added to
// TOptionsRules::CompileFlags() appears in both.
QWidget *TOptionsForm::CompileOptionsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsCompileOptions"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(CreateCompileFlagBoxes(page));
    return page;
}

// Builds a preview label and its button, for example "pnlCodeEditorFont" and "btnCodeEditorFont".
// The label is returned so that ShowFont can update it later. The layout must already belong to a
// page, since it gives both widgets their parent.
QLabel *TOptionsForm::FontRow(QVBoxLayout *layout, const QString &name, const QString &buttonName,
                              void (TOptionsForm::*change)())
{
    auto *panel = new QLabel;
    panel->setObjectName(QStringLiteral("pnl") + name);
    layout->addWidget(panel);
    auto *button = new QPushButton(QStringLiteral("Change..."));
    button->setObjectName(QStringLiteral("btn") + name);
    // Both font buttons have the caption "Change...", so the accessible name is what tells them
    // apart for a screen reader.
    button->setAccessibleName(buttonName);
    connect(button, &QPushButton::clicked, this, change);
    layout->addWidget(button);
    return panel;
}

QWidget *TOptionsForm::CodeEditorPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsCodeEditor"));
    auto *layout = new QVBoxLayout(page);
    FCodeFontPanel = FontRow(layout, QStringLiteral("CodeEditorFont"), QStringLiteral("Change code editor font"),
                             &TOptionsForm::ChangeCodeEditorFont);
    AddBox(page, "cbAutoIndentMode", QStringLiteral("&Auto Indent Mode"));
    AddBox(page, "cbSmartTabs", QStringLiteral("S&mart Tab"));
    AddBox(page, "cbTabsToSpaces", QStringLiteral("&Replace Tabs With Spaces"));
    auto *form = new QFormLayout;
    FTabSize = LabelledEdit(form, QStringLiteral("Tab &Size"), QStringLiteral("edtTabSize"));
    layout->addLayout(form);
    return page;
}

QWidget *TOptionsForm::GlobalEditorPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsGlobalEditor"));
    auto *layout = new QVBoxLayout(page);
    FGlobalFontPanel = FontRow(layout, QStringLiteral("GlobalEditorFont"), QStringLiteral("Change global viewer font"),
                               &TOptionsForm::ChangeGlobalViewerFont);
    auto *form = new QFormLayout;
    FFetchEdit =
        LabelledSpin(form, QStringLiteral("Number of rows to fetch for single query:"), QStringLiteral("FetchEdit"));
    FLenEdit = LabelledSpin(form, QStringLiteral("Number of characters to display for node content:"),
                            QStringLiteral("LenEdit"));
    layout->addLayout(form);
    AddBox(page, "cbConfirmNodeDelete", QStringLiteral("Confirm node delete"));
    return page;
}

QWidget *TOptionsForm::CSPPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsCSP"));
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    FCSPRoot = LabelledEdit(form, QStringLiteral(" CSP page:    http://[host]:[port]  "), QStringLiteral("edCSPRoot"));
    layout->addLayout(form);
    auto *byDefault = new QPushButton(QStringLiteral("Default"), page);
    byDefault->setObjectName(QStringLiteral("btnDefaultCSPRoot"));
    // The button changes the text in the field only; the setting itself is written by Apply.
    connect(byDefault, &QPushButton::clicked, this, &TOptionsForm::FillDefaultCSPRoot);
    layout->addWidget(byDefault);
    layout->addStretch();
    return page;
}

// The label previews the font by using it and names it as family and size, for example "Courier
// New 10".
void TOptionsForm::ShowFont(QLabel *panel, const QFont &font)
{
    panel->setFont(font);
    panel->setText(QStringLiteral("%1 %2").arg(font.family()).arg(font.pointSize()));
}

// Call this before showing the dialog, since the constructor reads no settings. Calling it again
// replaces unsaved choices in the controls it fills, but leaves the template lists alone.
void TOptionsForm::LoadSettings()
{
    for (const TBoolOption &option : kExplorerOptions)
        Box(QString::fromLatin1(option.Box))
            ->setChecked(FSettings.ReadValue(QString::fromLatin1(option.Setting), kExplorer).toBool());
    for (const TBoolOption &option : kBoolOptions)
        Box(QString::fromLatin1(option.Box))
            ->setChecked(FSettings.ReadValue(QString::fromLatin1(option.Setting)).toBool());
    FCodeFont = ReadFont(FSettings, QStringLiteral("Font"), FCodeFontCharSet);
    ShowFont(FCodeFontPanel, FCodeFont);
    FGlobalFont = ReadFont(FSettings, QStringLiteral("GlobalViewerFont"), FGlobalFontCharSet);
    ShowFont(FGlobalFontPanel, FGlobalFont);
    // A value that does not convert to a number is shown as 0.
    FTabSize->setText(QString::number(FSettings.ReadValue(QStringLiteral("TabSize")).toInt()));
    FDelay->setValue(TOptionsRules::DelayPosition(FSettings.ReadValue(QStringLiteral("CodeCompleteTimeOut")).toInt()));
    // The connected signal is sent only when the box changes. If the box was unchecked and stays
    // so, nothing is sent and the group would remain enabled, so its state is set here, after the
    // boxes are loaded.
    FTemplatesGroup->setEnabled(Box(QStringLiteral("cbEnableCodeInsight"))->isChecked());
    ShowCompileFlags(findChild<QWidget *>(QStringLiteral("gbCompileFlags")),
                     FSettings.ReadValue(QStringLiteral("CompileOptions")).toString());
    FPages->setCurrentIndex(0);
    FCSPRoot->setText(FSettings.ReadValue(QStringLiteral("CSPRoot")).toString());
    // An empty setting is shown as the default address. That text is then in the field, so OK
    // stores it even if the user never touched it.
    if (FCSPRoot->text().isEmpty())
        FillDefaultCSPRoot();
}

void TOptionsForm::Apply()
{
    // The comparison has to come before the writes below, because afterwards the stored values and
    // the boxes agree. If "System" is stored as false and its box is now checked, the flag becomes
    // true; if no box differs, it is reset to false.
    FExplorerOptionsChanged = false;
    for (const TBoolOption &option : kExplorerOptions)
        if (FSettings.ReadValue(QString::fromLatin1(option.Setting), kExplorer).toBool()
            != Box(QString::fromLatin1(option.Box))->isChecked())
            FExplorerOptionsChanged = true;
    // Takes the setting first and the box second, the reverse of the tables' order. Without a
    // section it writes to the same place LoadSettings reads the general options from.
    const auto writeBox = [this](const char *setting, const char *box, const QString &section = QString()) {
        FSettings.WriteValue(QString::fromLatin1(setting), Box(QString::fromLatin1(box))->isChecked(), section);
    };
    for (const TBoolOption &option : kExplorerOptions)
        writeBox(option.Setting, option.Box, kExplorer);
    FSettings.WriteValue(QStringLiteral("FontName"), FCodeFont.family());
    FSettings.WriteValue(QStringLiteral("FontSize"), FCodeFont.pointSize());
    // Written back as it was loaded; choosing another font does not change it.
    FSettings.WriteValue(QStringLiteral("FontCharSet"), FCodeFontCharSet);
    writeBox("AutoIndent", "cbAutoIndentMode");
    writeBox("SmartTab", "cbSmartTabs");
    writeBox("TabsToSpaces", "cbTabsToSpaces");
    FSettings.WriteValue(QStringLiteral("TabSize"), FTabSize->text());
    FSettings.WriteValue(QStringLiteral("GlobalViewerFontName"), FGlobalFont.family());
    FSettings.WriteValue(QStringLiteral("GlobalViewerFontSize"), FGlobalFont.pointSize());
    FSettings.WriteValue(QStringLiteral("GlobalViewerFontCharSet"), FGlobalFontCharSet);
    writeBox("SaveChanges", "cbSaveChanges");
    writeBox("CalculateEmptyLines", "cbCalculateEmptyLines");
    writeBox("ClearEventLog", "cbClearEventLog");
    writeBox("ExportCDLWithoutHeader", "cbExportWithoutHeader");
    writeBox("CodeComplete", "cbEnableCodeComplete");
    const int delay = TOptionsRules::DelayOfPosition(FDelay->value());
    FSettings.WriteValue(QStringLiteral("CodeCompleteTimeOut"), delay);
    // The listener is optional and gets the two values just stored, so it need not read the
    // settings again.
    if (CodeCompletionChanged)
        CodeCompletionChanged(Box(QStringLiteral("cbEnableCodeComplete"))->isChecked(), delay);
    writeBox("ParametersHint", "cbEnableParametersHint");
    writeBox("CodeInsight", "cbEnableCodeInsight");
    writeBox("GlobalConfirmNodeDelete", "cbConfirmNodeDelete");
    // The fixed OptionsPrefix is passed here, while the separate compile options dialog derives
    // its prefix from the stored text.
    FSettings.WriteValue(
        QStringLiteral("CompileOptions"),
        TOptionsRules::CompileOptionsText(CheckedCompileFlags(findChild<QWidget *>(QStringLiteral("gbCompileFlags"))),
                                          QString::fromLatin1(TOptionsRules::OptionsPrefix)));
    writeBox("GenerateOptimizedInitialization", "cbGenerateOptimizedInitialization");
    FSettings.WriteValue(QStringLiteral("CSPRoot"), FCSPRoot->text());
    // Without changes the store is left untouched and no save is attempted.
    if (FTemplateStore && FTemplatesChanged) {
        for (int language = tlCOS; language <= tlCSP; ++language) {
            // This is a reference to the store's own list, which is emptied and refilled in place.
            // That is possible because the dialog's lists are separate copies.
            TCodeInsightList &list = FTemplateStore->TemplatesOf(language);
            list.clear();
            // Names are trimmed on their way into the store; the dialog's own copy keeps them as
            // typed.
            for (const TCodeInsight &t : FTemplateLists[language])
                TCodeInsightAdaptor::AddTemplate(list, t.Name.trimmed(), t.Description, t.Code);
        }
        QString error;
        // After a failed save the flag stays set, so a later Apply tries again. The store already
        // holds the new templates in memory by then. The failure is only reported: the OK handler
        // still closes the dialog.
        if (FTemplateStore->SaveTemplates(&error))
            FTemplatesChanged = false;
        else
            ShowMessageDialog(QStringLiteral("The code templates could not be saved: %1").arg(error), QMessageBox::Ok,
                              TMsgDlgType::mtCustom);
    }
}

void TOptionsForm::ChangeCodeEditorFont()
{
    // The chooser works on a copy, so cancelling leaves the current font and its preview as they
    // were.
    QFont font = FCodeFont;
    if (ChooseFont && ChooseFont(font)) {
        FCodeFont = font;
        ShowFont(FCodeFontPanel, FCodeFont);
    }
}

void TOptionsForm::ChangeGlobalViewerFont()
{
    QFont font = FGlobalFont;
    if (ChooseFont && ChooseFont(font)) {
        FGlobalFont = font;
        ShowFont(FGlobalFontPanel, FGlobalFont);
        // The listener hears of the new font at once, before OK is pressed. The setting is written
        // later by Apply, and Cancel sends no second call with the earlier font.
        if (GlobalViewerFontChosen)
            GlobalViewerFontChosen(FGlobalFont);
    }
}

void TOptionsForm::FillDefaultCSPRoot()
{
    // Without a supplier for the default, the field keeps its present text.
    if (DefaultCSPRoot)
        FCSPRoot->setText(DefaultCSPRoot());
}
