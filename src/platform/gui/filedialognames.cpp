#include "platform/gui/filedialognames.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>

namespace {

// Names the file dialogs' lists as they are shown, for the whole application.
class TFileDialogNamer : public QObject
{
public:
    explicit TFileDialogNamer(QObject *application) : QObject(application) { application->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<QFileDialog *>(watched)) {
                Name(*dialog, "lookInCombo", "lookInLabel", QStringLiteral("Look in"));
                Name(*dialog, "fileTypeCombo", "fileTypeLabel", QStringLiteral("Files of type"));
            }
        return QObject::eventFilter(watched, event);
    }

private:
    // The list takes its label's text without the colon, or fallback where the label is missing.
    static void Name(QFileDialog &dialog, const char *list, const char *label, const QString &fallback)
    {
        auto *combo = dialog.findChild<QComboBox *>(QLatin1String(list));
        if (!combo || !combo->accessibleName().isEmpty())
            return;
        const auto *caption = dialog.findChild<QLabel *>(QLatin1String(label));
        QString name = caption ? caption->text().remove(QLatin1Char('&')).trimmed() : QString();
        if (name.endsWith(QLatin1Char(':')))
            name.chop(1);
        combo->setAccessibleName(name.isEmpty() ? fallback : name);
    }
};

} // namespace

void NameFileDialogLists()
{
    // One namer for the application object it was made for; a later application gets its own.
    static QPointer<TFileDialogNamer> namer;
    if (!namer && QCoreApplication::instance())
        namer = new TFileDialogNamer(QCoreApplication::instance());
}
