/*
 * Runs a modal-style dialog that yields one report name, picked from a fetched list or typed. Each
 * show event empties the name and asks the lister again, so the class name and the mode have to be
 * set before the dialog is shown. Clicking a row copies its text into the name field, and OK reads
 * only that field, whichever way it was filled.
 */
#include "formdesign/view/reportsform.h"

#include "platform/codepage.h"
#include "platform/gui/messageboxes.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TReportsForm::TReportsForm(TLister lister, QWidget *parent) : QDialog(parent), FLister(std::move(lister))
{
    setObjectName(QStringLiteral("ReportsForm"));
    setWindowTitle(QStringLiteral("Tolvan Reports"));
    auto *layout = new QVBoxLayout(this);
    auto *listLabel = new QLabel(QStringLiteral("Available reports:"), this);
    FReports = new QListWidget(this);
    FReports->setObjectName(QStringLiteral("lbReports"));
    FReports->setAccessibleName(QStringLiteral("Available reports"));
    listLabel->setBuddy(FReports);
    auto *nameLabel = new QLabel(QStringLiteral("Report name:"), this);
    FName = new QLineEdit(this);
    FName->setObjectName(QStringLiteral("edtName"));
    FName->setAccessibleName(QStringLiteral("Report name"));
    nameLabel->setBuddy(FName);
    layout->addWidget(listLabel);
    layout->addWidget(FReports, 1);
    layout->addWidget(nameLabel);
    layout->addWidget(FName);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    FOk = new QPushButton(QStringLiteral("&OK"), this);
    FOk->setObjectName(QStringLiteral("btnOK"));
    FOk->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(FOk);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(FReports, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { FName->setText(item->text()); });
    connect(FOk, &QPushButton::clicked, this, &TReportsForm::Confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // This touches FName, so it comes after the widgets exist. The dialog starts in the mode where
    // a name can only be picked.
    SetNewMode(false);
}

void TReportsForm::SetNewMode(bool NewMode)
{
    FNewMode = NewMode;
    FName->setReadOnly(!NewMode);
}

void TReportsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FName->clear();
    FName->setFocus();
    // The old rows go before the lister runs, so if it throws, no names of an earlier class remain
    // listed.
    FReports->clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QByteArrayList names;
    try {
        names = FLister(ClassName);
    } catch (const std::exception &) {
        // Override cursors are stacked, so the wait cursor must come off on this path too before
        // the exception travels on.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    for (const QByteArray &name : names)
        FReports->addItem(ToUnicode(name));
}

void TReportsForm::Confirm()
{
    const QString name = FName->text();
    // With no name the dialog just stays open; when picking, this means that no row has been
    // clicked yet.
    if (name.isEmpty())
        return;
    // The check uses the names fetched at the last show, and compares whole texts with case:
    // "Sales" does not clash with "sales".
    if (FNewMode && !FReports->findItems(name, Qt::MatchExactly).isEmpty())
    {
        // The user's error: the dialog stays open.
        ShowMessageDialog(QStringLiteral("Report with the same name already exists!"), QMessageBox::Ok, TMsgDlgType::mtError);
        return;
    }
    // Set only on acceptance; after a cancel ReportName still holds its earlier value.
    ReportName = name;
    accept();
}
