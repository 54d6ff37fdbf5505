#pragma once

#include "platform/gui/combobox97.h"

#include <QKeySequence>
#include <QListWidget>
#include <QPointer>
#include <functional>

// A flat combo box that completes typed text from its items and can show a small list of
// the items that match what was typed. The items may be split in groups by a separator item
// (Delimiter); completion searches only the items after the first separator.
class TLookUpComboBox : public TCustomComboBox97
{
    Q_OBJECT
public:
    using TGetLookUpItemsEvent = std::function<void(TLookUpComboBox *sender, QStringList &list)>;

    explicit TLookUpComboBox(QWidget *parent = nullptr);

    QString Delimiter() const { return FDelimiter; }
    // Renames the separator item too; an empty text is ignored.
    void SetDelimiter(const QString &delimiter);

    // The edit text. Setting it also records it as the last typed text and the current item
    // as the last completed one.
    QString Text() const { return currentText(); }
    void SetText(const QString &text);

    bool AlwaysComplete = false;
    bool AutoDropList = false;
    bool Complete = true;
    int DropListCount = 8;
    QKeySequence ShortCut = QKeySequence(Qt::ALT | Qt::Key_Down);
    // May change the list of matches before the pop-up list shows it.
    TGetLookUpItemsEvent OnGetLookUpItems;

    // The items that match the last typed text, from the current item on.
    QStringList LookUpList() const;
    // The pop-up list of matches while it is shown, else nullptr.
    QListWidget *DropList() const;
    QString LastTyped() const { return FLastTyped; }
    int LastCompleted() const { return FLastCompleted; }

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void TextChanged();
    void ItemChosen(int index);
    void CompleteText(const QString &typed);
    void ShowDropList();
    void FreeDropList();
    // The item equal to Text ignoring case, -1 when none.
    int FindExact(const QString &text) const;
    void ToggleDropDown();

    QString FDelimiter;
    QString FEntryText;
    QString FLastTyped;
    int FLastCompleted = -1;
    bool FTyping = false;
    QPointer<QListWidget> FDropList;
};
