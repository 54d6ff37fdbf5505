#include "platform/gui/messageboxes.h"

#include "platform/gui/busyindicator.h"
#include "platform/gui/controlhelpers.h"

#include <QApplication>
#include <QDebug>
#include <QGuiApplication>

namespace {

TMessageBoxResponder &Responder()
{
    static TMessageBoxResponder responder;
    return responder;
}

QMessageBox::Icon IconOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning:
        return QMessageBox::Warning;
    case TMsgDlgType::mtError:
        return QMessageBox::Critical;
    case TMsgDlgType::mtInformation:
        return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation:
        return QMessageBox::Question;
    case TMsgDlgType::mtCustom:
        return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

} // namespace

QString ApplicationTitle()
{
    const QString title = QGuiApplication::applicationDisplayName();
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

void SetMessageBoxResponder(TMessageBoxResponder responder) { Responder() = std::move(responder); }

int ShowMessageDialog(const QString &msg, QMessageBox::StandardButtons buttons, TMsgDlgType dlgType,
                      const QString &caption)
{
    if (TGuiWaitHook::AnyWaiting()) {
        // A box cannot open while a request waits: its own loop would run inside the wait, and
        // the wait lets no input through to close it. A message is shown once the wait is over;
        // a question cannot wait for its answer and takes its escape answer.
        if (buttons == QMessageBox::Ok || buttons == QMessageBox::NoButton) {
            TGuiWaitHook::RunWhenIdle(qApp, [msg, buttons, dlgType, caption] {
                ShowMessageDialog(msg, buttons, dlgType, caption);
            });
            return QMessageBox::Ok;
        }
        qWarning().noquote() << "A question was asked while a request waited and was declined:" << msg;
        for (const QMessageBox::StandardButton escape : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort})
            if (buttons.testFlag(escape))
                return escape;
        return QMessageBox::NoButton;
    }
    QMessageBox box(IconOf(dlgType), caption.isEmpty() ? ApplicationTitle() : caption, msg, buttons,
                    QApplication::activeWindow());
    // Plain text: messages carry server and user text that must not be read as markup.
    box.setTextFormat(Qt::PlainText);
    CentreOnScreen(box);
    if (const TMessageBoxResponder &responder = Responder())
        return responder(box);
    const int answer = box.exec();
    // A box closed with Escape or the window's close button answers with its escape button.
    if (box.clickedButton())
        return box.standardButton(box.clickedButton());
    return answer;
}

void ShowInfo(const QString &msg) { ShowMessageDialog(msg, QMessageBox::Ok, TMsgDlgType::mtInformation); }

bool AskYesNo(const QString &msg, const QString &caption)
{
    return ShowMessageDialog(msg, QMessageBox::Yes | QMessageBox::No, TMsgDlgType::mtConfirmation, caption)
        == QMessageBox::Yes;
}

TYesNoCancel AskYesNoCancel(const QString &msg)
{
    switch (ShowMessageDialog(msg, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                              TMsgDlgType::mtConfirmation)) {
    case QMessageBox::Yes:
        return TYesNoCancel::Yes;
    case QMessageBox::No:
        return TYesNoCancel::No;
    default:
        return TYesNoCancel::Cancel;
    }
}

int AskYesAllNoCancel(const QString &msg)
{
    switch (ShowMessageDialog(msg, QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::Cancel,
                              TMsgDlgType::mtConfirmation)) {
    case QMessageBox::Yes:
        return 0;
    case QMessageBox::YesToAll:
        return 1;
    case QMessageBox::No:
        return 2;
    default:
        return 3;
    }
}
