/*
 * Builds the group of compile flag boxes and the small dialog around it.
 * TOptionsRules::CompileFlags() supplies the captions, object names and order, and the helpers
 * find the boxes again by those names within the group. The constructor leaves the boxes
 * unchecked, so LoadSettings has to run before the dialog is shown; otherwise OK would store a
 * text built from empty boxes.
 */
#include "mainwindow/dialogs/compileoptionsform.h"

#include "connection/vregistry.h"
#include "mainwindow/dialogs/optionsrules.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kCompileOptions = QStringLiteral("CompileOptions");

// Returns null when the group has no box of that name; both callers test for it.
QCheckBox *FlagBox(QWidget *group, const TCompileFlag &flag)
{
    return group->findChild<QCheckBox *>(QString::fromLatin1(flag.Box));
}

} // namespace

QWidget *CreateCompileFlagBoxes(QWidget *parent)
{
    auto *group = new QGroupBox(QStringLiteral("Compile Flags"), parent);
    group->setObjectName(QStringLiteral("gbCompileFlags"));
    auto *layout = new QVBoxLayout(group);
    for (const TCompileFlag &flag : TOptionsRules::CompileFlags()) {
        auto *box = new QCheckBox(QString::fromLatin1(flag.Caption), group);
        box->setObjectName(QString::fromLatin1(flag.Box));
        layout->addWidget(box);
    }
    return group;
}

void ShowCompileFlags(QWidget *group, const QString &compileOptions)
{
    for (const TCompileFlag &flag : TOptionsRules::CompileFlags())
        if (QCheckBox *box = FlagBox(group, flag))
            box->setChecked(TOptionsRules::FlagSet(compileOptions, flag));
}

QList<bool> CheckedCompileFlags(QWidget *group)
{
    QList<bool> checked;
    for (const TCompileFlag &flag : TOptionsRules::CompileFlags()) {
        QCheckBox *box = FlagBox(group, flag);
        // A missing box counts as unchecked instead of being skipped, so position i in the list
        // still belongs to flag i.
        checked << (box && box->isChecked());
    }
    return checked;
}

TCompileOptionsForm::TCompileOptionsForm(TVRegistry &settings, QWidget *parent) : QDialog(parent), FSettings(settings)
{
    setObjectName(QStringLiteral("CompileOptionsForm"));
    setWindowTitle(QStringLiteral("Compile options"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(CreateCompileFlagBoxes(this));
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btnCancel"));
    // The setting is written before accept() closes the dialog, so a caller that continues after
    // it reads the new flags.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QCheckBox *TCompileOptionsForm::Box(const QString &name) const { return findChild<QCheckBox *>(name); }

void TCompileOptionsForm::LoadSettings()
{
    ShowCompileFlags(findChild<QWidget *>(QStringLiteral("gbCompileFlags")),
                     FSettings.ReadValue(kCompileOptions).toString());
}

void TCompileOptionsForm::Apply()
{
    // The stored text is read again at this point because CompileDialogPrefix derives from it the
    // prefix that the new text is built with.
    const QString stored = FSettings.ReadValue(kCompileOptions).toString();
    FSettings.WriteValue(
        kCompileOptions,
        TOptionsRules::CompileOptionsText(CheckedCompileFlags(findChild<QWidget *>(QStringLiteral("gbCompileFlags"))),
                                          TOptionsRules::CompileDialogPrefix(stored)));
}
