/*
 * Builds a panel with an editable filter box above the class tree and hands the typed text to the
 * explorer on Enter. The box keeps the history of typed texts, while the explorer holds the filter
 * in force, so the explorer's text is what comes back after a refusal.
 */
#include "classexplorerpanel.h"

#include "classtreeview.h"

#include "editors/classexplorer/classexplorer.h"

#include "platform/codepage.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TClassExplorerPanel::TClassExplorerPanel(TClassExplorer &explorer, QWidget *parent)
    : QWidget(parent), FExplorer(explorer)
{
    setObjectName(QStringLiteral("pnlClassExplorer"));
    auto *label = new QLabel(QStringLiteral("Fi&lter:"), this);
    FFilter = new QComboBox(this);
    FFilter->setObjectName(QStringLiteral("EditFiltrClass"));
    FFilter->setEditable(true);
    // HistorComboBox rebuilds the list itself; Qt's own insertion on Enter would add a second
    // entry.
    FFilter->setInsertPolicy(QComboBox::NoInsert);
    FFilter->setAccessibleName(QStringLiteral("Class filter"));
    label->setBuddy(FFilter);
    FTree = new TClassTreeView(explorer, this);

    auto *filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(0, 0, 0, 0);
    filterRow->addWidget(label);
    filterRow->addWidget(FFilter, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(filterRow);
    layout->addWidget(FTree, 1);

    connect(FFilter->lineEdit(), &QLineEdit::returnPressed, this, &TClassExplorerPanel::ApplyFilter);
}

void TClassExplorerPanel::HistorComboBox(QComboBox *box)
{
    // With items A, B, C and "b" typed, the list becomes b, A, C: the newest spelling wins.
    QStringList list{box->currentText()};
    for (int i = 0; i < box->count(); ++i) {
        const QString item = box->itemText(i);
        if (!list.contains(item, Qt::CaseInsensitive))
            list.append(item);
    }
    // Clearing and refilling change the edit line, so its text is set aside first.
    const QString text = box->currentText();
    box->clear();
    box->addItems(list);
    box->setEditText(text);
}

void TClassExplorerPanel::ApplyFilter()
{
    HistorComboBox(FFilter);
    if (!FExplorer.ApplyClassFilterText(FromUnicode(FFilter->currentText())))
        FFilter->setEditText(ToUnicode(FExplorer.FilterText()));
}
