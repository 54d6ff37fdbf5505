#include "editors/query/view/queryviewer.h"

#include "editors/query/querytext.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/gui/controlhelpers.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const char *const ParametersCaption = "Parameters:";

} // namespace

TQueryViewForm::TQueryViewForm(TQueryViewSource source, QWidget *parent) : QDialog(parent), FSource(std::move(source))
{
    setWindowTitle(tr("Query Viewer"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    FClass = new QComboBox;
    FQuery = new QComboBox;
    // The boxes grow to their longest item, so a class name is never cut.
    for (QComboBox *box : {FClass, FQuery}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        box->setMinimumContentsLength(20);
    }
    top->addWidget(BuddyLabel(tr("Query class:"), FClass));
    top->addWidget(FClass, 1);
    top->addWidget(BuddyLabel(tr("Query name:"), FQuery));
    top->addWidget(FQuery, 1);
    layout->addLayout(top);
    FParams = new QLineEdit;
    FParamsLabel = BuddyLabel(tr(ParametersCaption), FParams);
    layout->addWidget(FParamsLabel);
    layout->addWidget(FParams);
    FFields = new QListWidget;
    layout->addWidget(BuddyLabel(tr("Fields for displaying:"), FFields));
    layout->addWidget(FFields);
    auto *group = new QGroupBox(tr("Results"));
    auto *g = new QVBoxLayout(group);
    FResults = new QTreeWidget;
    FResults->setRootIsDecorated(false);
    FResults->setAccessibleName(tr("Results"));
    g->addWidget(FResults);
    layout->addWidget(group, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *execute = new QPushButton(tr("&Execute"));
    auto *clear = new QPushButton(tr("&Clear"));
    auto *close = new QPushButton(tr("Clo&se"));
    for (QPushButton *b : {execute, clear, close}) {
        b->setAccessibleName(b->text().remove('&'));
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(execute, &QPushButton::clicked, this, [this] { Execute(); });
    connect(clear, &QPushButton::clicked, this, [this] { Clear(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(FClass, &QComboBox::activated, this, [this] { ChooseClass(FromUnicode(FClass->currentText())); });
    connect(FQuery, &QComboBox::activated, this, [this] { ChooseQuery(FromUnicode(FQuery->currentText())); });
}

void TQueryViewForm::showEvent(QShowEvent *event)
{
    Clear();
    FClass->clear();
    // Only classes with a query of their own or an inherited one are offered.
    if (FSource.ClassNames)
        for (const QByteArray &name : FSource.ClassNames())
            if (!FSource.Queries || !FSource.Queries(name).isEmpty())
                FClass->addItem(ToUnicode(name));
    FClass->setCurrentIndex(-1);
    QDialog::showEvent(event);
}

void TQueryViewForm::ClearResults()
{
    FResults->clear();
    FResults->setColumnCount(0);
    FResults->setHeaderLabels({});
}

void TQueryViewForm::Clear()
{
    FParamsLabel->setText(tr(ParametersCaption));
    FClass->setCurrentIndex(-1);
    FQuery->clear();
    FQuery->setCurrentIndex(-1);
    FFields->clear();
    ClearResults();
    FQuery->setEnabled(false);
    FFields->setEnabled(false);
}

void TQueryViewForm::ChooseClass(const QByteArray &className)
{
    FFields->clear();
    FParamsLabel->setText(tr(ParametersCaption));
    FParams->clear();
    ClearResults();
    FQuery->clear();
    if (className.isEmpty())
        return;
    FClass->setCurrentText(ToUnicode(className));
    if (FSource.Queries)
        for (const TViewerQuery &q : FSource.Queries(className))
            if (FQuery->findText(ToUnicode(q.Name)) < 0)
                FQuery->addItem(ToUnicode(q.Name));
    FQuery->setCurrentIndex(-1);
    FQuery->setEnabled(true);
}

void TQueryViewForm::ChooseQuery(const QByteArray &queryName)
{
    ClearResults();
    FFields->clear();
    if (queryName.isEmpty())
        return;
    FQuery->setCurrentText(ToUnicode(queryName));
    FFields->setEnabled(true);
    const QByteArray className = FromUnicode(FClass->currentText());
    QList<QByteArray> fields;
    if (queryName == "Extent") {
        const QByteArray spec = FSource.Parameter ? FSource.Parameter(className, "EXTENTQUERYSPEC") : QByteArray();
        for (const QByteArray &f : SplitPieces(spec, ","))
            fields.append(f);
        fields.append("ID");
        FParamsLabel->setText(tr(ParametersCaption));
    } else {
        TViewerQuery found;
        if (FSource.Queries)
            for (const TViewerQuery &q : FSource.Queries(className))
                if (q.Name == queryName)
                    found = q; // the last one of that name wins
        FParamsLabel->setText(tr(ParametersCaption) + " (" + ToUnicode(found.FormalSpec) + ')');
        fields = RowSpecFields(found.RowSpec);
    }
    for (const QByteArray &f : fields) {
        auto *item = new QListWidgetItem(ToUnicode(f), FFields);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    FParams->clear();
}

void TQueryViewForm::Execute()
{
    const QByteArray className = FromUnicode(FClass->currentText());
    const QByteArray queryName = FromUnicode(FQuery->currentText());
    if (className.isEmpty())
        throw ETolvanUserError(tr("Query class must be specified!"));
    if (queryName.isEmpty())
        throw ETolvanUserError(tr("Query name must be specified!"));
    QStringList ticked;
    for (int i = 0; i < FFields->count(); ++i)
        if (FFields->item(i)->checkState() == Qt::Checked)
            ticked << FFields->item(i)->text();
    if (ticked.isEmpty())
        throw ETolvanUserError(tr("Fields for displaying must be selected!"));

    ClearResults();
    FResults->setColumnCount(int(ticked.size()));
    FResults->setHeaderLabels(ticked);
    const QList<TQueryRow> rows = FSource.Run(className, queryName, QueryArguments(FromUnicode(FParams->text())));
    QList<QTreeWidgetItem *> items;
    for (const TQueryRow &row : rows) {
        auto *item = new QTreeWidgetItem;
        for (int c = 0; c < ticked.size(); ++c)
            item->setText(c, ToUnicode(row.value(FieldNameOf(FromUnicode(ticked[c])))));
        items.append(item);
    }
    FResults->addTopLevelItems(items);
    FResults->header()->resizeSections(QHeaderView::ResizeToContents);
}
