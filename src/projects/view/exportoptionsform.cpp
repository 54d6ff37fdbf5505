/*
 * Builds a radio group above OK and Cancel in a shared base class, from which two dialogs derive
 * that differ in their captions, options and object names. The base constructor selects the first
 * option, so a choice stands before the user touches anything. In the options dialog, SetItemKind
 * can reword both options later while carrying the selection over.
 */
#include "projects/view/exportoptionsform.h"

#include "platform/gui/radiogroup.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TExportChoiceForm::TExportChoiceForm(const QString &Caption, const QString &GroupCaption, const QStringList &Items,
                                     QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(Caption);
    auto *layout = new QVBoxLayout(this);
    FGroup = new TRadioGroup(GroupCaption, Items, this);
    FGroup->setAccessibleName(GroupCaption);
    // Index -1 stands for no selection, the only possible value when there are no options.
    FGroup->SetItemIndex(Items.isEmpty() ? -1 : 0);
    layout->addWidget(FGroup, 1);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setAccessibleName(QStringLiteral("OK"));
    ok->setDefault(true);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The size must be settled before the move, since the centring is worked out from rect().
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

int TExportChoiceForm::ItemIndex() const
{
    return FGroup->ItemIndex();
}

void TExportChoiceForm::SetItemIndex(int Index)
{
    FGroup->SetItemIndex(Index);
}

TExportOptionsForm::TExportOptionsForm(QWidget *parent)
    : TExportChoiceForm(QStringLiteral("Export Options"), QStringLiteral("Select Export Options:"),
                        {QStringLiteral("All Items Into Single File"), QStringLiteral("Each Item Into Separate File")},
                        parent)
{
    setObjectName(QStringLiteral("ExportOptionsForm"));
}

void TExportOptionsForm::SetItemKind(int Kind)
{
    // The row is the item kind, with the plural first and the singular second: kind 2 gives "All
    // Globals Into Single File" and "Each Global Into Separate File".
    static const char *const words[][2] = {{"Routines", "Routine"},
                                           {"Classes", "Class"},
                                           {"Globals", "Global"},
                                           {"CSP Files", "CSP File"}};
    FKind = Kind;
    // Read before the options are replaced, so that it can be set again on the new ones.
    const int selected = ItemIndex();
    if (Kind < 0 || Kind > 3) {
        FGroup->SetItems({});
        return;
    }
    FGroup->SetItems({QStringLiteral("All %1 Into Single File").arg(QString::fromLatin1(words[Kind][0])),
                      QStringLiteral("Each %1 Into Separate File").arg(QString::fromLatin1(words[Kind][1]))});
    // A negative index means nothing was selected, and the first option is taken instead.
    FGroup->SetItemIndex(selected < 0 ? 0 : selected);
}

// The order of the two options must match TFormat, so that ItemIndex can be compared with cfCDL
// and cfXML.
TExportClassFormatForm::TExportClassFormatForm(QWidget *parent)
    : TExportChoiceForm(QStringLiteral("Export Format Options"), QStringLiteral("Select Export Format:"),
                        {QStringLiteral("CDL"), QStringLiteral("XML")}, parent)
{
    setObjectName(QStringLiteral("ExportClassFormatForm"));
    FGroup->setObjectName(QStringLiteral("rgClassFormat"));
}
