/*
 * Stores a class as a named template and manages the templates already there. The first page holds
 * the class, name and description that OK passes to the template store; the second lists the
 * templates, and clicking one copies its details to the first page. The label with the class name
 * is more than display, as OK reads the class from it. The list is loaded when the dialog is shown
 * and again as the filter is typed.
 */
#include "frmaddnewclasstotemplateunit.h"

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
#include <QTabWidget>
#include <QVBoxLayout>

TFrmAddNewClassToTemplateUnit::TFrmAddNewClassToTemplateUnit(TClassTemplates &templates, QWidget *parent)
    : QDialog(parent), FTemplates(templates)
{
    setObjectName(QStringLiteral("FrmAddNewClassToTemplateUnit"));
    setWindowTitle(QStringLiteral("Добавить класс в шаблоны"));
    auto *outer = new QVBoxLayout(this);
    FPages = new QTabWidget(this);
    FPages->setAccessibleName(QStringLiteral("Шаблоны"));
    outer->addWidget(FPages);

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsTemplate"));
    auto *grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Имя класса шаблона:")), 0, 0);
    FLabelClassName = new QLabel(QStringLiteral("---"));
    FLabelClassName->setObjectName(QStringLiteral("LabelClassName"));
    FLabelClassName->setAccessibleName(QStringLiteral("Имя класса шаблона"));
    grid->addWidget(FLabelClassName, 0, 1);
    auto *nameLabel = new QLabel(QStringLiteral("Имя шаблона"));
    FName = new QLineEdit;
    FName->setObjectName(QStringLiteral("Name"));
    nameLabel->setBuddy(FName);
    grid->addWidget(nameLabel, 1, 0);
    grid->addWidget(FName, 1, 1);
    auto *descLabel = new QLabel(QStringLiteral("Описание шаблона"));
    FDescription = new QPlainTextEdit;
    FDescription->setObjectName(QStringLiteral("Description"));
    descLabel->setBuddy(FDescription);
    FDescription->setAccessibleName(descLabel->text());
    grid->addWidget(descLabel, 2, 0, 1, 2);
    grid->addWidget(FDescription, 3, 0, 1, 2);
    QPushButton *ok = nullptr;
    // Creates the row and hands the OK button back through the pointer, so that its click can be
    // connected below; Cancel is connected already.
    QHBoxLayout *buttons = NewOkCancelRow(this, QStringLiteral("OK"), QStringLiteral("ButtonOK"), &ok);
    grid->addLayout(buttons, 4, 0, 1, 2);
    FPages->addTab(page, QStringLiteral("Шаблон"));

    auto *listPage = new QWidget;
    listPage->setObjectName(QStringLiteral("tsTemplateList"));
    auto *listLayout = new QVBoxLayout(listPage);
    FEditFoundTemp = NewTemplateFilter();
    FTempList = new QListWidget;
    FTempList->setObjectName(QStringLiteral("TempList"));
    FTempList->setAccessibleName(QStringLiteral("Список шаблонов"));
    auto *del = new QPushButton(QStringLiteral("&Delete"));
    del->setObjectName(QStringLiteral("ButtonDelete"));
    listLayout->addWidget(FEditFoundTemp);
    listLayout->addWidget(FTempList);
    listLayout->addWidget(del, 0, Qt::AlignRight);
    FPages->addTab(listPage, QStringLiteral("Список шаблонов"));

    connect(ok, &QPushButton::clicked, this, &TFrmAddNewClassToTemplateUnit::ButtonOKClick);
    connect(del, &QPushButton::clicked, this, &TFrmAddNewClassToTemplateUnit::ButtonDeleteClick);
    // Reacts to clicks and not to every change of the current item. Reloading the list, which may
    // choose the earlier template again, therefore leaves a name and description being typed
    // untouched.
    connect(FTempList, &QListWidget::itemClicked, this, &TFrmAddNewClassToTemplateUnit::TempListClick);
    connect(FTempList, &QListWidget::itemDoubleClicked, this, &TFrmAddNewClassToTemplateUnit::TempListDblClick);
    // textEdited reports typing and not setText, so each keystroke in the filter reloads the list.
    connect(FEditFoundTemp, &QLineEdit::textEdited, this, &TFrmAddNewClassToTemplateUnit::LoadTempList);
}

// Has to be called before OK can store the intended class, because ButtonOKClick takes the class
// from this label.
void TFrmAddNewClassToTemplateUnit::SetClassName(const QString &className) { FLabelClassName->setText(className); }

void TFrmAddNewClassToTemplateUnit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Loading on show rather than in the constructor picks up templates added since the dialog was
    // made.
    LoadTempList();
}

void TFrmAddNewClassToTemplateUnit::LoadTempList() { FillTemplateList(FTemplates, FTempList, FEditFoundTemp); }

void TFrmAddNewClassToTemplateUnit::TempListClick()
{
    // The label now names the class of the clicked template, replacing the one given to
    // SetClassName, and a following OK uses that class. With no current item nothing changes, the
    // name included.
    if (ShowTemplateDetails(FTemplates, FTempList, FLabelClassName, FDescription))
        FName->setText(FTempList->currentItem()->text());
}

// The click that begins a double click has already filled in the details, so turning to the first
// page is all that is left.
void TFrmAddNewClassToTemplateUnit::TempListDblClick() { FPages->setCurrentIndex(0); }

void TFrmAddNewClassToTemplateUnit::ButtonOKClick()
{
    const auto show = [this](const QString &text) { ShowMessage ? ShowMessage(text) : ShowInfo(text); };
    // The store decides on the name. Success closes the dialog; an empty or already used name
    // leaves it open with the typed text, so that the user can correct it.
    switch (FTemplates.Store(FromUnicode(FName->text()), FromUnicode(FLabelClassName->text()),
                             FromUnicode(FDescription->toPlainText()))) {
    case TClassTemplates::TStoreResult::EmptyName:
        show(TClassTemplates::EmptyNameMessage());
        FName->setFocus();
        return;
    case TClassTemplates::TStoreResult::Exists:
        show(TClassTemplates::ExistsMessage());
        return;
    case TClassTemplates::TStoreResult::Stored:
        show(TClassTemplates::StoredMessage());
        accept();
        return;
    }
}

void TFrmAddNewClassToTemplateUnit::ButtonDeleteClick()
{
    QListWidgetItem *item = FTempList->currentItem();
    if (!item)
        return;
    const QString question = QStringLiteral(" Вы точно хотите Удалить шаблон ") + item->text() + QStringLiteral(" ?");
    // A set Ask hook replaces the message box; answering No leaves both the template and the row
    // alone.
    if (!(Ask ? Ask(question) : AskYesNo(question)))
        return;
    FTemplates.Delete(FromUnicode(item->text()));
    // takeItem gives up the list's ownership, so the item has to be deleted here. It comes last
    // because the item's text names the template to delete, and removing the row saves a reload.
    delete FTempList->takeItem(FTempList->row(item));
}
