#pragma once

#include <QString>
#include <QStringList>

// The window's output and status bar: the Messages and Import pages of the output pane, the
// status text and the progress bar. Part of TStudioShell; a part of the studio that only reports
// takes this alone, and a suite stands in for it with a small class.
class TOutputService
{
public:
    virtual ~TOutputService() = default;

    virtual void ShowOutput(bool show) = 0;
    // The Messages page: emptied, lines added (shown at once), brought to the front.
    virtual void ClearMessages() = 0;
    virtual void AddMessages(const QStringList &lines) = 0;
    virtual void ShowMessagesPage() = 0;
    virtual void SetStatusText(const QString &text) = 0;
    virtual void ProgressBegin() = 0;
    virtual void ProgressSet(int position) = 0;
    virtual void ProgressEnd() = 0;
    // The Import page: its lines replaced by these; brought to the front when there are any.
    virtual void ShowImportMessages(const QStringList &lines) = 0;
};
