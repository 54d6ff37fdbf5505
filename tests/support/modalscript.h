#pragma once

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testsupport {

// Plays a user's part in the modal windows a command opens, in the order they open: the first
// step acts on the first modal window, the second on the next one, and so on. A step does what
// the user would (fills a field, presses a button found by its accessible name) and should end
// with the window closed; a window a step leaves open is not acted on again. Steps run from the
// modal window's own event loop, so the command under test runs as it does for a user, and a
// window a step opens in its turn is answered by the next step.
class TModalScript
{
public:
    using TStep = std::function<void(QWidget *modal)>;

    explicit TModalScript(QList<TStep> steps) : FSteps(std::move(steps)) { Start(); }
    // One step for every modal window that opens while the script lives.
    struct TEvery
    {
    };
    TModalScript(TEvery, TStep step) : FSteps{std::move(step)}, FEvery(true) { Start(); }
    TModalScript(const TModalScript &) = delete;
    TModalScript &operator=(const TModalScript &) = delete;

    // How many modal windows a step has acted on.
    int Seen() const { return FSeen; }
    // Whether every step has run.
    bool Done() const { return !FEvery && FSeen >= FSteps.size(); }
    // The window titles seen, in order.
    const QStringList &Titles() const { return FTitles; }

    // Steps for the common cases.
    static TStep Accept()
    {
        return [](QWidget *w) {
            if (auto *d = qobject_cast<QDialog *>(w))
                d->accept();
        };
    }
    static TStep Reject()
    {
        return [](QWidget *w) {
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
        };
    }
    // Presses the button whose accessible name (or text without '&') is name.
    static TStep Press(const QString &name)
    {
        return [name](QWidget *w) {
            if (QPushButton *b = Button(w, name))
                b->click();
        };
    }
    // Chooses a file (or folder) in a file dialog and accepts it.
    static TStep ChooseFile(const QString &path)
    {
        return [path](QWidget *w) {
            if (auto *d = qobject_cast<QFileDialog *>(w)) {
                TypeFileName(d, path);
                static_cast<QDialog *>(d)->accept();
            }
        };
    }
    // Types path into a file dialog's name box, as a user would (selectFile() leaves the box
    // as it is once it has the focus).
    static void TypeFileName(QFileDialog *dialog, const QString &path)
    {
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(path);
        else
            dialog->selectFile(path);
    }
    static QPushButton *Button(QWidget *window, const QString &name)
    {
        for (QPushButton *b : window->findChildren<QPushButton *>()) {
            if (b->accessibleName() == name || QString(b->text()).remove(QLatin1Char('&')) == name)
                return b;
        }
        return nullptr;
    }

private:
    void Start()
    {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
        FTimer.start();
    }

    void Poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        FHandled.removeAll(QPointer<QWidget>());
        if (!modal || FHandled.contains(modal) || (!FEvery && FSeen >= FSteps.size()))
            return;
        FHandled << modal;
        // A window kept between showings (a question asked once per item) is acted on again
        // each time it opens.
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            QObject::connect(dialog, &QDialog::finished, &FTimer, [this, dialog] { FHandled.removeAll(dialog); },
                             Qt::SingleShotConnection);
        FTitles << modal->windowTitle();
        const TStep step = FEvery ? FSteps.first() : FSteps.at(FSeen);
        ++FSeen;
        // The step runs from the window's event loop, not from inside this timer's slot, so
        // that the timer goes on answering windows the step opens.
        QTimer::singleShot(0, modal, [step, modal] { step(modal); });
    }

    QList<TStep> FSteps;
    bool FEvery = false;
    QTimer FTimer;
    QList<QPointer<QWidget>> FHandled;
    int FSeen = 0;
    QStringList FTitles;
};

} // namespace testsupport
