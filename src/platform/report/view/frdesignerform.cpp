/*
 * Edits a copy of a report in a dialog and previews the result. The report tree is the only record
 * of the selection: its items hold index paths into FReport, and the Current methods turn the
 * selected path into a page, band or view. ShowProperties fills the fields from that object and
 * StoreProperties writes them back, with FFilling keeping the first from setting off the second.
 * Commands that add or remove something change FReport, call Rebuild to renew the paths, then
 * select an item. Preview lays out the edited copy with TfrEngine and shows the pages in a second
 * dialog, which can also print them or save them as PDF.
 */
#include "platform/report/view/frdesignerform.h"

#include "platform/report/frdataset.h"
#include "platform/report/reportpainter.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The role under which a tree item keeps its path {page, band, view}, counted from 0, with -1 for
// the levels below the item. The second band of the first page has {0, 1, -1}.
constexpr int PathRole = Qt::UserRole + 1;
constexpr int CharWidth = 8; // report units per character of an inserted field

// Rebuild and StoreProperties both take the caption from here, so a band reads the same after an
// edit in place as after a rebuild.
QString BandCaption(const TfrBand &band)
{
    switch (band.Type) {
    case TfrBandType::btReportTitle: return QStringLiteral("Report Title");
    case TfrBandType::btPageFooter: return QStringLiteral("Page Footer");
    case TfrBandType::btMasterData: break;
    }
    return band.DataSet.isEmpty() ? QStringLiteral("Master Data") : QStringLiteral("Master Data: %1").arg(band.DataSet);
}

// The range starts at 0, so positions and sizes entered here cannot be negative, and setValue
// clamps a value from outside the range.
QSpinBox *Spin(QWidget *parent, const QString &name)
{
    auto *spin = new QSpinBox(parent);
    spin->setRange(0, TfrReport::MaxExtent);
    spin->setObjectName(name);
    return spin;
}

} // namespace

// The order matters: the last two calls fill the tree, the property fields and the command states,
// so the widgets and named actions must exist by then. The report is copied into FReport, and
// edits stay there until the caller takes them.
TfrDesignerForm::TfrDesignerForm(const TfrDesignerSettings &designer, const TfrReport &report,
                                 const TfrDataSetList &dataSets, QWidget *parent)
    : QDialog(parent), FDesigner(designer), FReport(report), FDataSetList(dataSets)
{
    setObjectName(QStringLiteral("frDesignerForm"));
    resize(900, 600);
    auto *layout = new QVBoxLayout(this);
    FToolBar = new QToolBar(this);
    FToolBar->setObjectName(QStringLiteral("tbDesigner"));
    FToolBar->setAccessibleName(QStringLiteral("Report commands"));
    layout->addWidget(FToolBar);
    // The object names given here are the keys by which UpdateCommands finds the actions; a name
    // changed in one place must change in both.
    AddAction(QStringLiteral("actNew"), QStringLiteral("&New report"), &TfrDesignerForm::NewReport);
    AddAction(QStringLiteral("actOpen"), QStringLiteral("&Open..."), &TfrDesignerForm::OpenReport);
    AddAction(QStringLiteral("actSave"), QStringLiteral("&Save"), &TfrDesignerForm::SaveReport)
        ->setShortcut(QKeySequence::Save);
    AddAction(QStringLiteral("actSaveAs"), QStringLiteral("Save &as..."), &TfrDesignerForm::SaveReportAs);
    AddAction(QStringLiteral("actPreview"), QStringLiteral("Pre&view"), &TfrDesignerForm::Preview);
    FToolBar->addSeparator();
    AddAction(QStringLiteral("actAddPage"), QStringLiteral("Add page"), &TfrDesignerForm::AddPage);
    AddAction(QStringLiteral("actDeletePage"), QStringLiteral("Delete page"), &TfrDesignerForm::DeletePage);
    FToolBar->addSeparator();
    AddAction(QStringLiteral("actAddTitle"), QStringLiteral("Report Title"), &TfrDesignerForm::AddTitle);
    AddAction(QStringLiteral("actAddMaster"), QStringLiteral("Master Data"), &TfrDesignerForm::AddMaster);
    AddAction(QStringLiteral("actAddFooter"), QStringLiteral("Page Footer"), &TfrDesignerForm::AddFooter);
    FToolBar->addSeparator();
    AddAction(QStringLiteral("actAddMemo"), QStringLiteral("Memo"), &TfrDesignerForm::AddMemo);
    AddAction(QStringLiteral("actAddPicture"), QStringLiteral("Picture"), &TfrDesignerForm::AddPicture);
    AddAction(QStringLiteral("actAddLine"), QStringLiteral("Line"), &TfrDesignerForm::AddLine);
    AddAction(QStringLiteral("actDelete"), QStringLiteral("Delete"), &TfrDesignerForm::DeleteObject);
    AddAction(QStringLiteral("actInsertField"), QStringLiteral("Insert field"), &TfrDesignerForm::InsertField);

    auto *splitter = new QSplitter(this);
    layout->addWidget(splitter, 1);
    FTree = new QTreeWidget(splitter);
    FTree->setObjectName(QStringLiteral("tvReport"));
    FTree->setAccessibleName(QStringLiteral("Report structure"));
    FTree->setHeaderLabel(QStringLiteral("Report"));

    auto *props = new QWidget(splitter);
    FProps = new QFormLayout(props);
    // The label is the field's buddy, so its mnemonic moves the focus to the field. The accessible
    // name is the same text without the marks: "Page &width:" becomes "Page width".
    const auto row = [this, props](const QString &label, QWidget *field) {
        auto *buddy = new QLabel(label, props);
        buddy->setBuddy(field);
        field->setAccessibleName(QString(label).remove(u'&').remove(u':'));
        FProps->addRow(buddy, field);
    };
    FPageWidth = Spin(props, QStringLiteral("sePageWidth"));
    FPageHeight = Spin(props, QStringLiteral("sePageHeight"));
    FMargin = Spin(props, QStringLiteral("seMargin"));
    FMargin->setMaximum(TfrReport::MaxExtent / 2 - 1); // a page is wider than both margins
    FBandHeight = Spin(props, QStringLiteral("seBandHeight"));
    FBandDataSet = new QComboBox(props);
    FBandDataSet->setObjectName(QStringLiteral("cbBandDataSet"));
    // The blank entry at index 0 stands for a band without a data set; ShowProperties falls back
    // to it.
    FBandDataSet->addItem(QString());
    for (const auto &entry : FDataSetList)
        FBandDataSet->addItem(entry.first);
    FName = new QLineEdit(props);
    FName->setObjectName(QStringLiteral("edtObjectName"));
    FName->setMaxLength(100);
    FLeft = Spin(props, QStringLiteral("seLeft"));
    FTop = Spin(props, QStringLiteral("seTop"));
    FWidth = Spin(props, QStringLiteral("seWidth"));
    FHeight = Spin(props, QStringLiteral("seHeight"));
    FText = new QPlainTextEdit(props);
    FText->setObjectName(QStringLiteral("memText"));
    row(QStringLiteral("Page &width:"), FPageWidth);
    row(QStringLiteral("Page &height:"), FPageHeight);
    row(QStringLiteral("&Margins:"), FMargin);
    row(QStringLiteral("Band h&eight:"), FBandHeight);
    row(QStringLiteral("&Data set:"), FBandDataSet);
    row(QStringLiteral("&Name:"), FName);
    row(QStringLiteral("&Left:"), FLeft);
    row(QStringLiteral("&Top:"), FTop);
    row(QStringLiteral("W&idth:"), FWidth);
    row(QStringLiteral("Hei&ght:"), FHeight);
    row(QStringLiteral("Te&xt:"), FText);
    // valueChanged also fires when ShowProperties sets a value, as do the signals of the combo box
    // and the text editor below; StoreProperties tells the two cases apart by FFilling.
    for (QSpinBox *spin : {FPageWidth, FPageHeight, FMargin, FBandHeight, FLeft, FTop, FWidth, FHeight})
        connect(spin, &QSpinBox::valueChanged, this, [this] { StoreProperties(); });
    connect(FBandDataSet, &QComboBox::currentIndexChanged, this, [this] { StoreProperties(); });
    // textEdited fires only for the user's typing, not for setText.
    connect(FName, &QLineEdit::textEdited, this, [this] { StoreProperties(); });
    connect(FText, &QPlainTextEdit::textChanged, this, [this] { StoreProperties(); });

    FDataSets = new QTreeWidget(splitter);
    FDataSets->setObjectName(QStringLiteral("tvDataSets"));
    FDataSets->setAccessibleName(QStringLiteral("Data sets and fields"));
    FDataSets->setHeaderLabel(QStringLiteral("Data sets"));
    // Data sets become top-level items and their fields children, so an item with a parent is a
    // field; InsertField, SelectField and UpdateCommands rely on this. A null data set is listed
    // without fields.
    for (const auto &[name, dataSet] : FDataSetList) {
        auto *item = new QTreeWidgetItem(FDataSets, {name});
        QStringList fields;
        if (dataSet) {
            dataSet->Init(); // the field objects give the widths
            dataSet->GetFieldNames(fields);
        }
        for (const QString &field : fields)
            new QTreeWidgetItem(item, {field});
    }
    FDataSets->expandAll();
    // A double click does not pass through the action, so its enabled state is asked here;
    // otherwise the designer's restrictions would not hold for this way in.
    connect(FDataSets, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (Action(QStringLiteral("actInsertField"))->isEnabled())
            InsertField();
    });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FTree, &QTreeWidget::currentItemChanged, this, [this] {
        ShowProperties();
        UpdateCommands();
    });
    // The chosen field decides whether "Insert field" is enabled, so the commands follow this tree
    // too.
    connect(FDataSets, &QTreeWidget::currentItemChanged, this, [this] { UpdateCommands(); });
    Rebuild();
    SelectItem(0);
}

// Adds a toolbar command that calls a method of the form. The action is returned so that the
// caller can set more on it, as the Save command does with its shortcut.
QAction *TfrDesignerForm::AddAction(const QString &name, const QString &text, void (TfrDesignerForm::*slot)())
{
    QAction *action = FToolBar->addAction(text);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, slot);
    return action;
}

// The actions are children of the toolbar, not of the form, and are found because findChild
// searches all levels. An unknown name gives null, which UpdateCommands does not test for.
QAction *TfrDesignerForm::Action(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

void TfrDesignerForm::UpdateCaption()
{
    setWindowTitle(QStringLiteral("Report Designer - %1").arg(FReport.Name));
}

// Builds the tree anew from FReport and selects the old path again, or the nearest item above it.
// It must follow each change that adds, removes or replaces pages, bands or views, because the
// items hold indexes that such a change shifts. Callers then select the item they want.
void TfrDesignerForm::Rebuild()
{
    // Read before clear, which takes the current item away.
    const TPath at = Current();
    FFilling = true;
    FTree->clear();
    for (int p = 0; p < FReport.Pages.size(); ++p) {
        // Captions count from 1 and paths from 0: "Page 1" has the path {0, -1, -1}.
        auto *pageItem = new QTreeWidgetItem(FTree, {QStringLiteral("Page %1").arg(p + 1)});
        pageItem->setData(0, PathRole, QVariantList{p, -1, -1});
        const TfrPage &page = FReport.Pages[p];
        for (int b = 0; b < page.Bands.size(); ++b) {
            auto *bandItem = new QTreeWidgetItem(pageItem, {BandCaption(page.Bands[b])});
            bandItem->setData(0, PathRole, QVariantList{p, b, -1});
            const TfrBand &band = page.Bands[b];
            for (int v = 0; v < band.Views.size(); ++v) {
                const TfrView &view = band.Views[v];
                auto *viewItem = new QTreeWidgetItem(bandItem, {view.Name + QStringLiteral(": ") + view.Text});
                viewItem->setData(0, PathRole, QVariantList{p, b, v});
            }
        }
    }
    FTree->expandAll();
    FFilling = false;
    UpdateCaption();
    SelectItem(at.Page, at.Band, at.View);
}

// Selects the item of a path, or its closest existing ancestor. A view index that no longer exists
// leaves the band selected, and a missing band leaves the page.
void TfrDesignerForm::SelectItem(int page, int band, int view)
{
    QTreeWidgetItem *best = nullptr;
    for (QTreeWidgetItemIterator it(FTree); *it; ++it) {
        const QVariantList path = (*it)->data(0, PathRole).toList();
        const int p = path.value(0).toInt(), b = path.value(1).toInt(), v = path.value(2).toInt();
        // For the path 0, 1, 2 the items {0, -1, -1}, {0, 1, -1} and {0, 1, 2} match in turn, as
        // the iterator visits a parent before its children. With band -1 only the page's own item
        // matches.
        if (p == page && (b == band || b == -1) && (v == view || v == -1))
            best = *it; // the deepest match comes last
    }
    // With no such page the first one is taken; in an empty tree best stays null and nothing is
    // selected.
    if (!best && FTree->topLevelItemCount() > 0)
        best = FTree->topLevelItem(0);
    FTree->setCurrentItem(best);
    // currentItemChanged is not sent when best is already the current item, so the fields and
    // commands are refreshed here in any case.
    ShowProperties();
    UpdateCommands();
}

// Both names must match exactly, including case. Without a match the selection stays as it was.
void TfrDesignerForm::SelectField(const QString &dataSet, const QString &field)
{
    for (QTreeWidgetItemIterator it(FDataSets); *it; ++it)
        if ((*it)->parent() && (*it)->parent()->text(0) == dataSet && (*it)->text(0) == field)
            FDataSets->setCurrentItem(*it);
}

// Reads the selected path back from the tree. The indexes are those of the last Rebuild, so the
// three methods below check them against the lists before use.
TfrDesignerForm::TPath TfrDesignerForm::Current() const
{
    const QTreeWidgetItem *item = FTree ? FTree->currentItem() : nullptr;
    if (!item)
        return {};
    const QVariantList path = item->data(0, PathRole).toList();
    return {path.value(0).toInt(), path.value(1).toInt(), path.value(2).toInt()};
}

// Gives the page of the selected item, whether that is the page itself or a band or view in it.
// The pointer leads into FReport's list and must not be kept past a change to that list.
TfrPage *TfrDesignerForm::CurrentPage()
{
    const TPath at = Current();
    return at.Page >= 0 && at.Page < FReport.Pages.size() ? &FReport.Pages[at.Page] : nullptr;
}

// Also set while a view is selected, since a view's path names its band. Code that means the band
// itself therefore tests for no view as well.
TfrBand *TfrDesignerForm::CurrentBand()
{
    TfrPage *page = CurrentPage();
    const TPath at = Current();
    return page && at.Band >= 0 && at.Band < page->Bands.size() ? &page->Bands[at.Band] : nullptr;
}

// Set only while a view itself is selected, which makes it the test for the deepest level.
TfrView *TfrDesignerForm::CurrentView()
{
    TfrBand *band = CurrentBand();
    const TPath at = Current();
    return band && at.View >= 0 && at.View < band->Views.size() ? &band->Views[at.View] : nullptr;
}

// Shows the rows that belong to the selected level and fills them: the page's for a page, the
// band's for a band, the view's for a view.
void TfrDesignerForm::ShowProperties()
{
    // Without the flag each setValue would run StoreProperties halfway through. Going from one
    // memo to another, setting Left would store the first memo's top, width and height in the
    // second.
    FFilling = true;
    const TfrPage *page = CurrentPage();
    const TfrBand *band = CurrentBand();
    const TfrView *view = CurrentView();
    const auto show = [this](QWidget *field, bool visible) { FProps->setRowVisible(field, visible); };
    show(FPageWidth, page && !band);
    show(FPageHeight, page && !band);
    show(FMargin, page && !band);
    show(FBandHeight, band && !view);
    show(FBandDataSet, band && !view && band->Type == TfrBandType::btMasterData);
    for (QWidget *field : std::initializer_list<QWidget *>{FName, FLeft, FTop, FWidth, FHeight})
        show(field, view != nullptr);
    // A line has no text, and StoreProperties leaves its Text alone for the same reason.
    show(FText, view && view->Kind != TfrViewKind::vkLine);
    if (page) {
        FPageWidth->setValue(page->Width);
        FPageHeight->setValue(page->Height);
        FMargin->setValue(page->Margin);
    }
    if (band) {
        FBandHeight->setValue(band->Height);
        // findText gives -1 for a name that is not in the list; qMax turns that into the blank
        // entry at index 0.
        FBandDataSet->setCurrentIndex(qMax(0, FBandDataSet->findText(band->DataSet)));
    }
    if (view) {
        FName->setText(view->Name);
        FLeft->setValue(view->Bounds.left());
        FTop->setValue(view->Bounds.top());
        FWidth->setValue(view->Bounds.width());
        FHeight->setValue(view->Bounds.height());
        FText->setPlainText(view->Text);
    }
    FFilling = false;
}

// Writes the visible fields to the selected object, at once on each edit. View, band and page are
// tried in that order because a selected view also has a current band and page; the other way
// round, its edits would go to the page.
void TfrDesignerForm::StoreProperties()
{
    if (FFilling)
        return;
    if (TfrView *view = CurrentView()) {
        view->Name = FName->text();
        view->Bounds = QRect(FLeft->value(), FTop->value(), FWidth->value(), FHeight->value());
        // The report keeps at most MaxText characters; the editor itself may hold more.
        if (view->Kind != TfrViewKind::vkLine)
            view->Text = FText->toPlainText().left(TfrReport::MaxText);
        // Only the item's caption is changed. A Rebuild here would refill the text editor through
        // ShowProperties and move the cursor while the user types.
        if (QTreeWidgetItem *item = FTree->currentItem())
            item->setText(0, view->Name + QStringLiteral(": ") + view->Text);
    } else if (TfrBand *band = CurrentBand()) {
        band->Height = FBandHeight->value();
        if (band->Type == TfrBandType::btMasterData)
            band->DataSet = FBandDataSet->currentText();
        if (QTreeWidgetItem *item = FTree->currentItem())
            item->setText(0, BandCaption(*band));
    } else if (TfrPage *page = CurrentPage()) {
        // Keeps at least one unit between the margins: a width of 80 with margins of 50 is stored
        // as max(80, 2 * 50 + 1) = 101. The margin's maximum keeps that sum below MaxExtent.
        page->Width = qMax(FPageWidth->value(), 2 * FMargin->value() + 1);
        page->Height = qMax(FPageHeight->value(), 2 * FMargin->value() + 1);
        page->Margin = FMargin->value();
    }
}

// Sets each command and field from three things: the designer's restrictions, the selection and
// the report's limits. The Add methods do not test the limits themselves, so for them a disabled
// command is what keeps the limits. It has to run after each change of selection or structure.
void TfrDesignerForm::UpdateCommands()
{
    const auto enable = [this](const char *name, bool on) { Action(QString::fromLatin1(name))->setEnabled(on); };
    const bool view = CurrentView() != nullptr;
    const bool band = CurrentBand() != nullptr;
    const bool create = !FDesigner.Restricted(frdrDontCreateObj);
    // Inserting a field into a band adds two objects.
    const bool objects = FReport.ViewCount() + 2 <= TfrReport::MaxViews;
    enable("actNew", !FDesigner.Restricted(frdrDontCreateReport));
    // Opening needs a handler to supply the report, while saving without one keeps the report in
    // memory and so stays enabled.
    enable("actOpen", !FDesigner.Restricted(frdrDontLoadReport) && bool(FDesigner.OnLoadReport));
    enable("actSave", !FDesigner.Restricted(frdrDontSaveReport));
    enable("actSaveAs", !FDesigner.Restricted(frdrDontSaveReport));
    enable("actPreview", !FDesigner.Restricted(frdrDontPreviewReport));
    enable("actAddPage", !FDesigner.Restricted(frdrDontCreatePage) && FReport.Pages.size() < TfrReport::MaxPages);
    // The last page cannot be deleted; DeletePage makes the same test.
    enable("actDeletePage", !FDesigner.Restricted(frdrDontDeletePage) && CurrentPage() && FReport.Pages.size() > 1);
    for (const char *name : {"actAddTitle", "actAddMaster", "actAddFooter"})
        enable(name, create && CurrentPage() && FReport.BandCount() < TfrReport::MaxBands);
    // The room for two objects is asked for here as well, so with MaxViews - 1 views in the report
    // these commands are already disabled.
    for (const char *name : {"actAddMemo", "actAddPicture", "actAddLine"})
        enable(name, create && band && objects);
    // A band is current for a selected view too, so this one test covers both things DeleteObject
    // can remove.
    enable("actDelete", !FDesigner.Restricted(frdrDontDeleteObj) && band);
    const QTreeWidgetItem *field = FDataSets->currentItem();
    const bool fieldChosen = field && field->parent();
    // Inserting into a memo only changes its text, so it depends on the right to edit and not on
    // the object limit. Inserting into a band creates memos and needs both the right to create and
    // the room.
    const bool intoMemo = view && CurrentView()->Kind == TfrViewKind::vkMemo && !FDesigner.Restricted(frdrDontEditObj);
    enable("actInsertField", fieldChosen && (intoMemo || (band && !view && create && objects)));
    // What the object's fields may change.
    FName->setReadOnly(FDesigner.Restricted(frdrDontModifyObj));
    FText->setReadOnly(FDesigner.Restricted(frdrDontEditObj) || FDesigner.Restricted(frdrDontModifyObj));
    FLeft->setEnabled(!FDesigner.Restricted(frdrDontMoveObj));
    FTop->setEnabled(!FDesigner.Restricted(frdrDontMoveObj));
    FWidth->setEnabled(!FDesigner.Restricted(frdrDontSizeObj));
    FHeight->setEnabled(!FDesigner.Restricted(frdrDontSizeObj));
    FBandHeight->setEnabled(!FDesigner.Restricted(frdrDontSizeObj));
    FBandDataSet->setEnabled(!FDesigner.Restricted(frdrDontModifyObj));
    for (QSpinBox *spin : {FPageWidth, FPageHeight, FMargin})
        spin->setEnabled(!FDesigner.Restricted(frdrDontEditPage));
}

// Gives the lowest free number for the kind over all pages: with Memo1 and Memo3 taken, the result
// is Memo2. Names typed by the user count as taken too.
QString TfrDesignerForm::NewViewName(TfrViewKind kind) const
{
    const QString base = kind == TfrViewKind::vkMemo      ? QStringLiteral("Memo")
                         : kind == TfrViewKind::vkPicture ? QStringLiteral("Picture")
                                                          : QStringLiteral("Line");
    QStringList taken;
    for (const TfrPage &page : FReport.Pages)
        for (const TfrBand &band : page.Bands)
            for (const TfrView &view : band.Views)
                taken << view.Name;
    for (int n = 1;; ++n)
        if (!taken.contains(base + QString::number(n)))
            return base + QString::number(n);
}

// Appends a view to the current band and selects it. With a view selected, the new one goes into
// the same band.
void TfrDesignerForm::AddView(TfrViewKind kind, const QString &text, const QRect &bounds)
{
    TfrBand *band = CurrentBand();
    if (!band)
        return;
    // The path is taken before Rebuild replaces the items it comes from.
    const TPath at = Current();
    band->Views.append({kind, NewViewName(kind), bounds, text});
    const int index = int(band->Views.size()) - 1;
    Rebuild();
    SelectItem(at.Page, at.Band, index);
}

// Appends a band of the given type to the end of the current page and selects it, so that its
// height and data set can be set at once.
void TfrDesignerForm::AddBand(TfrBandType type)
{
    TfrPage *page = CurrentPage();
    if (!page)
        return;
    const TPath at = Current();
    TfrBand band;
    band.Type = type;
    page->Bands.append(band);
    const int index = int(page->Bands.size()) - 1;
    Rebuild();
    SelectItem(at.Page, index);
}

void TfrDesignerForm::AddMemo() { AddView(TfrViewKind::vkMemo, QString(), QRect(0, 0, 100, 20)); }
void TfrDesignerForm::AddPicture() { AddView(TfrViewKind::vkPicture, QString(), QRect(0, 0, 100, 100)); }
// The painter draws a line from the top left corner by the width and height, so a height of 0
// gives a horizontal line, here from 0,0 to 100,0.
void TfrDesignerForm::AddLine() { AddView(TfrViewKind::vkLine, QString(), QRect(0, 0, 100, 0)); }

// Removes the selected view or, with no view selected, the selected band together with its views.
// A selected page is left alone; DeletePage removes pages.
void TfrDesignerForm::DeleteObject()
{
    const TPath at = Current();
    if (TfrView *view = CurrentView()) {
        Q_UNUSED(view);
        CurrentBand()->Views.removeAt(at.View);
    } else if (CurrentBand()) {
        CurrentPage()->Bands.removeAt(at.Band);
    } else {
        return;
    }
    Rebuild();
    // The parent is selected next: the band after a view, the page after a band.
    SelectItem(at.Page, at.View >= 0 ? at.Band : -1);
}

void TfrDesignerForm::AddPage()
{
    FReport.Pages.append(TfrPage());
    Rebuild();
    SelectItem(int(FReport.Pages.size()) - 1);
}

void TfrDesignerForm::DeletePage()
{
    const TPath at = Current();
    if (at.Page < 0 || FReport.Pages.size() < 2)
        return;
    FReport.Pages.removeAt(at.Page);
    Rebuild();
    // The page that moves up into the gap is selected, or the new last one: deleting index 2 of
    // three pages gives min(2, 1) = 1.
    SelectItem(qMin(at.Page, int(FReport.Pages.size()) - 1));
}

// Puts the chosen field into the report, either as an expression in the selected memo or as a
// label and value pair in the selected band.
void TfrDesignerForm::InsertField()
{
    const QTreeWidgetItem *item = FDataSets->currentItem();
    if (!item || !item->parent())
        return;
    const QString dataSetName = item->parent()->text(0), fieldName = item->text(0);
    const QString expression = FieldExpression(dataSetName, fieldName);
    // The expression goes through the text editor, at its cursor, so textChanged stores it like
    // typed text. With a picture or line selected nothing is inserted, not even into its band.
    if (TfrView *view = CurrentView()) {
        if (view->Kind == TfrViewKind::vkMemo)
            FText->insertPlainText(expression);
        return;
    }
    // Into a band: the field's name as a label, then the field sized by its width (6
    // characters when the field gives none).
    TfrDataset *dataSet = nullptr;
    for (const auto &entry : FDataSetList)
        if (entry.first == dataSetName)
            dataSet = entry.second;
    QString label = fieldName;
    int chars = 0;
    // The field gives its own label and width. Without a field object the label stays the plain
    // field name and the width falls back to 6 characters.
    if (TfrField *field = dataSet ? dataSet->FindReportField(fieldName) : nullptr) {
        field->GetFieldName(label);
        chars = field->GetWidth();
    }
    if (chars <= 0)
        chars = 6;
    TfrBand *band = CurrentBand();
    if (!band)
        return;
    // The pair starts right of everything in the band. QRect's right() is left + width - 1, so a
    // view at 0 with width 100 ends at 99 and x becomes 100.
    int x = 0;
    for (const TfrView &view : band->Views)
        x = qMax(x, view.Bounds.right() + 1);
    // Each character takes 8 units, plus 4 for the box: the label "Name" is 4 * 8 + 4 = 36 wide,
    // and a value of 6 characters 52. With x at 100 the value starts at 136.
    const int labelWidth = int(label.size()) * CharWidth + 4;
    const TPath at = Current();
    band->Views.append({TfrViewKind::vkMemo, NewViewName(TfrViewKind::vkMemo), QRect(x, 0, labelWidth, 20), label});
    // Appended separately, because NewViewName must already see the label's name; otherwise both
    // memos would get the same one.
    band->Views.append({TfrViewKind::vkMemo, NewViewName(TfrViewKind::vkMemo),
                        QRect(x + labelWidth, 0, chars * CharWidth + 4, 20), expression});
    Rebuild();
    // The band stays selected, not the new memo, so the next field can be inserted beside this
    // pair straight away.
    SelectItem(at.Page, at.Band);
}

// Empties the edited copy only; the caller's report changes when the dialog is accepted.
void TfrDesignerForm::NewReport()
{
    FReport.Clear();
    Rebuild();
    SelectItem(0);
}

// Lets the owner's handler supply another report and name.
void TfrDesignerForm::OpenReport()
{
    if (!FDesigner.OnLoadReport)
        return;
    // The handler works on copies, and opened starts as false, so a handler that gives up midway
    // leaves the edited report as it was.
    TfrReport report = FReport;
    QString name = FReport.Name;
    bool opened = false;
    FDesigner.OnLoadReport(report, name, opened);
    if (!opened)
        return;
    FReport = report;
    // Set after the assignment, which would overwrite it with the name inside the loaded report.
    FReport.Name = name;
    Rebuild();
    SelectItem(0);
}

void TfrDesignerForm::SaveReport() { Save(false); }
void TfrDesignerForm::SaveReportAs() { Save(true); }

// Offers the edited copy and its name to the owner's handler; saveAs tells it which command was
// used. Saving leaves the dialog open, and the caller's report is still replaced only on OK.
void TfrDesignerForm::Save(bool saveAs)
{
    QString name = FReport.Name;
    // Starts as true only without a handler, when keeping the report in memory counts as saved. A
    // handler has to set it to true itself, or the name and caption stay as they were.
    bool saved = !FDesigner.OnSaveReport;
    if (FDesigner.OnSaveReport)
        FDesigner.OnSaveReport(FReport, name, saveAs, saved);
    if (saved) {
        FReport.Name = name;
        UpdateCaption();
    }
}

// Lays out the report as edited so far, saved or not, over the real data sets. Prepare finishes
// all pages before the preview dialog opens. Data set names are matched without regard to case,
// and a null result tells the engine that there is none.
void TfrDesignerForm::Preview()
{
    TfrEngine engine(FReport, [this](const QString &name) -> TfrDataset * {
        for (const auto &entry : FDataSetList)
            if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
                return entry.second;
        return nullptr;
    });
    TfrPreviewForm preview(engine.Prepare(), FReport.Name, this);
    preview.exec();
}

// ---- Preview

TfrPreviewForm::TfrPreviewForm(const QList<TfrPreparedPage> &pages, const QString &title, QWidget *parent)
    : QDialog(parent), FPages(pages)
{
    setObjectName(QStringLiteral("frPreviewForm"));
    setWindowTitle(QStringLiteral("Preview - %1").arg(title));
    resize(700, 800);
    auto *layout = new QVBoxLayout(this);
    auto *tools = new QToolBar(this);
    tools->setAccessibleName(QStringLiteral("Preview commands"));
    layout->addWidget(tools);
    // The names given here are looked up by ShowPage, which sets the state of the two page
    // commands.
    const auto add = [this, tools](const char *name, const QString &text, auto slot) {
        QAction *action = tools->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add("actPriorPage", QStringLiteral("&Previous page"), [this] { ShowPage(FIndex - 1); });
    add("actNextPage", QStringLiteral("&Next page"), [this] { ShowPage(FIndex + 1); });
    add("actPrint", QStringLiteral("&Print..."), [this] { Print(); });
    add("actSavePdf", QStringLiteral("Save as P&DF..."), [this] { SavePdf(); });
    FPageLabel = new QLabel(this);
    FPageLabel->setObjectName(QStringLiteral("lblPage"));
    layout->addWidget(FPageLabel);
    auto *scroll = new QScrollArea(this);
    scroll->setAccessibleName(QStringLiteral("Report pages"));
    FView = new QLabel(scroll);
    FView->setObjectName(QStringLiteral("lblPageView"));
    FView->setAccessibleName(QStringLiteral("Report page"));
    scroll->setWidget(FView);
    // Lets the label follow the size of its pixmap, as pages may differ in size.
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Comes last because it uses both labels and looks up the page actions.
    ShowPage(0);
}

QAction *TfrPreviewForm::Action(const QString &objectName) const { return findChild<QAction *>(objectName); }

void TfrPreviewForm::ShowPage(int index)
{
    // Leaves before qBound, whose upper limit would be -1 for an empty list.
    if (FPages.isEmpty()) {
        FPageLabel->setText(QStringLiteral("No pages"));
        return;
    }
    // Clamping lets the page commands pass FIndex - 1 or FIndex + 1 untested: with three pages,
    // index 3 becomes 2.
    FIndex = qBound(0, index, int(FPages.size()) - 1);
    FView->setPixmap(QPixmap::fromImage(RenderReportPage(FPages[FIndex])));
    FPageLabel->setText(QStringLiteral("Page %1 of %2").arg(FIndex + 1).arg(FPages.size()));
    Action(QStringLiteral("actPriorPage"))->setEnabled(FIndex > 0);
    Action(QStringLiteral("actNextPage"))->setEnabled(FIndex + 1 < FPages.size());
}

// The dialog writes the user's choices into the same printer object that is then painted on.
// PrintReportPages sets the page size from each page, so the report's size replaces the paper size
// chosen there.
void TfrPreviewForm::Print()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        PrintReportPages(printer, FPages);
}

void TfrPreviewForm::SavePdf()
{
    const QString file =
        QFileDialog::getSaveFileName(this, QStringLiteral("Save as PDF"), QString(), QStringLiteral("PDF files (*.pdf)"));
    // An empty name means that the file dialog was cancelled.
    if (!file.isEmpty())
        SaveReportToPdf(FPages, file);
}
