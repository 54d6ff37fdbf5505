/*
 * Shows a message beside a warning picture, with four buttons that each end the dialog with their
 * own answer code. Ask sets the texts, runs the dialog and passes on only known codes. Because it
 * sets both texts on every call, one dialog object can serve many questions.
 */
#include "projects/view/overwriteform.h"

#include "platform/gui/controlhelpers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

TOverwriteForm::TOverwriteForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OverwriteForm"));
    setFixedSize(420, 150);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *picture = new QLabel(this);
    picture->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    picture->setAccessibleName(QStringLiteral("Warning"));
    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    // Plain text keeps a message containing angle brackets from being read as markup.
    lblMessage->setTextFormat(Qt::PlainText);
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addWidget(lblMessage, 1);
    layout->addLayout(top, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const struct
    {
        const char *name, *caption;
        int answer;
    } answers[] = {{"btnYes", "&Yes", OverwriteAnswer::Yes},
                   {"btnYesToAll", "Yes to &All", OverwriteAnswer::YesToAll},
                   {"btnNo", "&No", OverwriteAnswer::No},
                   {"btnCancel", "&Cancel", OverwriteAnswer::Cancel}};
    for (const auto &a : answers) {
        auto *button = new QPushButton(QString::fromLatin1(a.caption), this);
        button->setObjectName(QString::fromLatin1(a.name));
        button->setAccessibleName(AccessibleCaption(button->text()));
        // Yes is the default button, so Enter answers Yes.
        button->setDefault(a.answer == OverwriteAnswer::Yes);
        // The click handler needs its own copy of the code, since the answers array is gone once
        // the constructor returns.
        const int answer = a.answer;
        connect(button, &QPushButton::clicked, this, [this, answer] { done(answer); });
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
}

// Qt calls this for Escape and for closing the window; the base version would end with
// QDialog::Rejected instead of a code from OverwriteAnswer.
void TOverwriteForm::reject()
{
    done(OverwriteAnswer::Cancel);
}

int TOverwriteForm::Ask(const QString &Caption, const QString &Message, const std::function<int(QDialog *dialog)> &Run)
{
    setWindowTitle(Caption);
    lblMessage->setText(Message);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    const int answer = Run ? Run(this) : exec();
    switch (answer) {
    case OverwriteAnswer::Yes:
    case OverwriteAnswer::YesToAll:
    case OverwriteAnswer::No:
        return answer;
    // Run may return any number, so a result outside the known codes counts as Cancel and is never
    // taken as consent to overwrite.
    default:
        return OverwriteAnswer::Cancel;
    }
}
