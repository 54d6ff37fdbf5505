/*
 * Lets the user choose a template and type the name of a new class. It checks that both are there
 * and then just closes with Accepted; creating the class is left to the caller, which reads the
 * name box and the class label. Choosing a template fills the label and the description, and the
 * same dialog object can be shown again, reloading its list each time.
 */
#include "frmaddnewclassunit.h"

#include "templatelist.h"

#include "editors/classops/classtemplates.h"
#include "platform/codepage.h"
#include "platform/gui/messageboxes.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

TFrmAddNewClassUnit::TFrmAddNewClassUnit(TClassTemplates &templates, QWidget *parent)
    : QDialog(parent), FTemplates(templates)
{
    setObjectName(QStringLiteral("FrmAddNewClassUnit"));
    setWindowTitle(QStringLiteral("Создать новый класс"));
    auto *grid = new QGridLayout(this);
    auto *nameLabel = new QLabel(QStringLiteral("Имя нового класса"));
    FEditNewClassName = new QLineEdit;
    FEditNewClassName->setObjectName(QStringLiteral("EditNewClassName"));
    nameLabel->setBuddy(FEditNewClassName);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(FEditNewClassName, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Шаблон класса : ")), 1, 0);
    FLabelClassName = new QLabel;
    FLabelClassName->setObjectName(QStringLiteral("LabelClassName"));
    FLabelClassName->setAccessibleName(QStringLiteral("Шаблон класса"));
    grid->addWidget(FLabelClassName, 1, 1);
    FEditFoundTemp = NewTemplateFilter();
    grid->addWidget(FEditFoundTemp, 2, 0, 1, 2);
    FTempList = new QListWidget;
    FTempList->setObjectName(QStringLiteral("TempList"));
    FTempList->setAccessibleName(QStringLiteral("Шаблоны классов"));
    grid->addWidget(FTempList, 3, 0, 1, 2);
    FDescription = new QPlainTextEdit;
    FDescription->setObjectName(QStringLiteral("Description"));
    // The description belongs to the template and is shown here for information, so it cannot be
    // edited.
    FDescription->setReadOnly(true);
    FDescription->setAccessibleName(QStringLiteral("Описание шаблона"));
    grid->addWidget(FDescription, 4, 0, 1, 2);
    QPushButton *ok = nullptr;
    QHBoxLayout *buttons = NewOkCancelRow(this, QStringLiteral("&OK"), QStringLiteral("btnOK"), &ok);
    grid->addLayout(buttons, 5, 0, 1, 2);

    connect(ok, &QPushButton::clicked, this, &TFrmAddNewClassUnit::btnOKClick);
    // Both signals are needed: currentItemChanged covers the keyboard and a choice restored after
    // a reload, itemClicked a click on the item that is already current.
    connect(FTempList, &QListWidget::itemClicked, this, &TFrmAddNewClassUnit::TempListClick);
    connect(FTempList, &QListWidget::currentItemChanged, this, &TFrmAddNewClassUnit::TempListClick);
    connect(FEditFoundTemp, &QLineEdit::textEdited, this, &TFrmAddNewClassUnit::LoadTempList);
}

void TFrmAddNewClassUnit::showEvent(QShowEvent *event)
{
    // The list is refilled at every showing, so a dialog brought back after a refused name offers
    // the current templates.
    QDialog::showEvent(event);
    LoadTempList();
}

// The server answers the empty subscript with an error, so the list is walked by $ORDER alone.
void TFrmAddNewClassUnit::LoadTempList() { FillTemplateList(FTemplates, FTempList, FEditFoundTemp); }

// When a reload leaves no current item, the label and description keep the last template's values;
// btnOKClick therefore checks the list as well.
void TFrmAddNewClassUnit::TempListClick() { ShowTemplateDetails(FTemplates, FTempList, FLabelClassName, FDescription); }

void TFrmAddNewClassUnit::btnOKClick()
{
    const auto show = [this](const QString &text) { ShowMessage ? ShowMessage(text) : ShowInfo(text); };
    // The list alone is not enough, since a template may give an empty class, and neither is the
    // label, which can still show a template that the filter has removed.
    if (!FTempList->currentItem() || FLabelClassName->text().isEmpty()) {
        show(QStringLiteral("Необходимо выбрать шаблон класса"));
        return;
    }
    // Trimming serves the test alone: a name of blanks is refused, but the caller reads the box
    // exactly as typed.
    if (FEditNewClassName->text().trimmed().isEmpty()) {
        show(QStringLiteral("Необходимо указать новое имя класса"));
        return;
    }
    accept();
}
