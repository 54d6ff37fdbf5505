/*
 * Edits the series of one chart through the designer host, without keeping a copy of them. Every
 * action looks the chart up again by name, has TSeriesList work out a complete new list of
 * children, and hands that to the host in one call. The rows are then rebuilt from the design, so
 * the view follows what the host really holds, even after a refused change.
 */
#include "formdesign/view/serieslisteditor.h"

#include "formdesign/designerhost.h"
#include "formdesign/serieslist.h"

#include "platform/forms/chartseriesclasses.h"
#include "platform/forms/formclassregistry.h"
#include "platform/gui/messageboxes.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QPushButton *Button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAccessibleName(caption);
    // In a dialog, an auto-default button takes over the Enter key when it has the focus. Turning
    // that off leaves Enter to the Close button, which is made the default.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TSeriesListEditor::TSeriesListEditor(TDesignerHost &host, const QByteArray &chart, QWidget *parent)
    : QDialog(parent), FHost(host), FChart(chart)
{
    setObjectName(QStringLiteral("TSeriesListEditor"));
    setWindowTitle(QStringLiteral("Series List Editor"));
    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *label = new QLabel(QStringLiteral("Available series:"), this);
    left->addWidget(label);
    FList = new QTreeWidget(this);
    FList->setObjectName(QStringLiteral("ListView1"));
    FList->setAccessibleName(QStringLiteral("Available series"));
    label->setBuddy(FList);
    FList->setHeaderLabels({QStringLiteral("Type"), QStringLiteral("Name")});
    FList->setColumnWidth(0, 80);
    FList->setColumnWidth(1, 100);
    FList->setRootIsDecorated(false);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->header()->setSectionsClickable(false);
    left->addWidget(FList, 1);
    layout->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    FAdd = new QToolButton(this);
    FAdd->setObjectName(QStringLiteral("RxSpeedButton1"));
    FAdd->setText(QStringLiteral("Add series"));
    FAdd->setAccessibleName(QStringLiteral("Add series"));
    FAdd->setPopupMode(QToolButton::InstantPopup);
    FMenu = new QMenu(FAdd);
    FMenu->setObjectName(QStringLiteral("PopupMenu1"));
    for (int i = 0; i < ChartSeriesClassCount; ++i) {
        QAction *entry = FMenu->addAction(QString::fromLatin1(ChartSeriesClasses[i].Caption));
        entry->setData(i);
        // The index is captured by value, as the loop variable is gone when the entry is
        // triggered. It is the position in ChartSeriesClasses that Add expects.
        connect(entry, &QAction::triggered, this, [this, i] { Add(i); });
    }
    FAdd->setMenu(FMenu);
    right->addWidget(FAdd);
    FDelete = Button(QStringLiteral("DeleteSeriesBtn"), QStringLiteral("Delete"), this);
    FUp = Button(QStringLiteral("Up"), QStringLiteral("Up"), this);
    FDown = Button(QStringLiteral("Down"), QStringLiteral("Down"), this);
    right->addWidget(FDelete);
    right->addWidget(FUp);
    right->addWidget(FDown);
    right->addStretch(1);
    FClose = Button(QStringLiteral("Button1"), QStringLiteral("Close"), this);
    FClose->setDefault(true);
    right->addWidget(FClose);
    layout->addLayout(right);

    connect(FDelete, &QPushButton::clicked, this, &TSeriesListEditor::Delete);
    connect(FUp, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(FDown, &QPushButton::clicked, this, [this] { Move(1); });
    connect(FClose, &QPushButton::clicked, this, &QDialog::accept);

    // A read-only design disables every control that changes it; Close stays usable. The state is
    // read once, when the dialog is built.
    const bool readOnly = FHost.ReadOnly();
    for (QWidget *w : {static_cast<QWidget *>(FAdd), static_cast<QWidget *>(FDelete), static_cast<QWidget *>(FUp),
                       static_cast<QWidget *>(FDown)})
        w->setEnabled(!readOnly);
    Fill();
}

void TSeriesListEditor::Fill(int select)
{
    FList->clear();
    // If the form no longer has a component of this name, the list is simply left empty.
    if (const TFormObject *chart = FHost.Component(FChart)) {
        const TFormClassRegistry &registry = TFormClassRegistry::Instance();
        for (const TFormObject *series : TSeriesList(registry, *chart).Series()) {
            auto *row = new QTreeWidgetItem(FList, {QString::fromLatin1(series->ClassName), QString::fromLatin1(series->Name)});
            row->setData(0, Qt::UserRole, ChartSeriesClassIndex(registry, series->ClassName));
        }
    }
    if (select >= 0 && select < FList->topLevelItemCount())
        FList->setCurrentItem(FList->topLevelItem(select));
}

// The row doubles as the index into the chart's series, because Fill adds one row per series in
// the same order. Removed and Moved depend on this, so sorting or filtering the rows would make
// them act on the wrong series.
int TSeriesListEditor::SelectedRow() const
{
    const QList<QTreeWidgetItem *> selected = FList->selectedItems();
    return selected.isEmpty() ? -1 : FList->indexOfTopLevelItem(selected.first());
}

// All edits pass through here. Both kinds of caught error end in the same refill, so the rows
// match the design whether or not the change went through.
void TSeriesListEditor::Change(const QString &text, const QList<TFormObject> &children, int select)
{
    try {
        FHost.SetChildren(FChart, text, children);
    } catch (const EDesignChangeRefused &) {
        // The user heard why already.
    } catch (const ETolvanUserError &e) {
        ShowMessageDialog(e.message(), QMessageBox::Ok, TMsgDlgType::mtError, windowTitle());
    }
    Fill(select);
}

void TSeriesListEditor::Add(int classIndex)
{
    const TFormObject *chart = FHost.Component(FChart);
    if (!chart || classIndex < 0 || classIndex >= ChartSeriesClassCount)
        return;
    // Names are gathered from the whole form, the root and all nested children, not just from this
    // chart, so that the new series can avoid a name used anywhere on it. The lambda is held in a
    // std::function so that it can call itself.
    QByteArrayList taken;
    const std::function<void(const TFormObject &)> collect = [&](const TFormObject &o) {
        taken << o.Name;
        for (const TFormObject &child : o.Children)
            collect(child);
    };
    collect(FHost.Form());
    // Added fills this in with the name it chose, which then goes into the step's text, such as
    // "Add LineSeries2".
    QByteArray name;
    const QList<TFormObject> children =
        TSeriesList(TFormClassRegistry::Instance(), *chart).Added(ChartSeriesClasses[classIndex].ClassName, taken, name);
    // No row is selected after an addition, so Delete, Up and Down do nothing until the user picks
    // one.
    Change(QStringLiteral("Add %1").arg(QString::fromLatin1(name)), children, -1);
}

void TSeriesListEditor::Delete()
{
    const int row = SelectedRow();
    const TFormObject *chart = FHost.Component(FChart);
    if (row < 0 || !chart)
        return;
    Change(QStringLiteral("Delete series"), TSeriesList(TFormClassRegistry::Instance(), *chart).Removed(row), -1);
}

void TSeriesListEditor::Move(int delta)
{
    const int row = SelectedRow();
    const TFormObject *chart = FHost.Component(FChart);
    if (row < 0 || !chart)
        return;
    const TSeriesList list(TFormClassRegistry::Instance(), *chart);
    // A move past either end is ignored: with three series, row 0 moved by -1 gives -1 and row 2
    // moved by 1 gives 3.
    if (row + delta < 0 || row + delta >= list.Count())
        return;
    // The selection follows the moved series, from row 1 to row 2 for Down, so repeated clicks
    // keep moving the same one.
    Change(QStringLiteral("Move series"), list.Moved(row, delta), row + delta);
}
