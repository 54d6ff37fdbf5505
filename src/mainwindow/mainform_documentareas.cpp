// What the window answers for the routines, CSP, globals, query, code insight and tools areas,
// and what it answers them of the class pages: each forwards to the area that owns it.
#include "mainwindow/mainform.h"

#include "editors/classexplorer/view/memberactions.h"
#include "editors/csp/view/csparea.h"
#include "editors/routines/view/cachedialog.h"
#include "editors/routines/view/routinesarea.h"
#include "mainwindow/outputwindow.h"
#include "platform/codepage.h"

#include <QAction>
#include <QListWidget>

QStringList TMainForm::KnownCSPFiles() const
{
    QStringList files;
    for (const QByteArray &page : FCSP->Pages())
        files.append(ToUnicode(page));
    return files;
}

std::optional<QByteArray> TMainForm::ServerSaveName(const QString &caption, const QString &filter,
                                                    const QByteArray &fileName)
{
    return ::ServerSaveName(*this, caption, filter, fileName);
}

std::optional<QList<QByteArray>> TMainForm::ServerOpenNames(const QString &caption, const QString &okCaption,
                                                           const QString &filter, const QByteArray &fileName,
                                                           bool multiSelect, bool namespaceItemsOnly)
{
    return ::ServerOpenNames(*this, caption, okCaption, filter, fileName, multiSelect, namespaceItemsOnly);
}

void TMainForm::InstallMessageJump()
{
    auto jump = [this] {
        QListWidget *messages = FOutput->Messages();
        QStringList lines;
        for (int i = 0; i < messages->count(); ++i)
            lines.append(messages->item(i)->text());
        if (messages->currentItem() && FCSP && FCSP->JumpToMessageSource(messages->currentItem()->text()))
            return;
        if (!FRoutines->JumpToMessageSource(lines, messages->currentRow()))
            SetStatusText(QStringLiteral("The message names no source line"));
    };
    if (auto *viewSource = FOutput->findChild<QAction *>(QStringLiteral("miViewSource"))) {
        // On while a message is chosen: it has a line to look for.
        const auto state = [this, viewSource] { viewSource->setEnabled(FOutput->Messages()->currentItem() != nullptr); };
        connect(FOutput->Messages(), &QListWidget::currentItemChanged, viewSource, state);
        state();
        connect(viewSource, &QAction::triggered, this, jump);
    }
    connect(FOutput->Messages(), &QListWidget::itemDoubleClicked, this, jump);
}
