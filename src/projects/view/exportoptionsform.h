#pragma once

// The two option dialogs of the export commands, each a radio group with "OK" and "Cancel":
// "Export Options" (all items into one file, or one file per item, in the words of the item kind)
// and "Export Format Options" (classes as CDL or as XML). The caller reads ItemIndex after OK.

#include <QDialog>

class TRadioGroup;

class TExportChoiceForm : public QDialog
{
    Q_OBJECT
public:
    TRadioGroup *Group() const { return FGroup; }
    int ItemIndex() const;
    void SetItemIndex(int Index);

protected:
    TExportChoiceForm(const QString &Caption, const QString &GroupCaption, const QStringList &Items, QWidget *parent);

    TRadioGroup *FGroup;
};

class TExportOptionsForm : public TExportChoiceForm
{
    Q_OBJECT
public:
    // The item kinds of SetItemKind.
    enum TItemKind { ikRoutines = 0, ikClasses = 1, ikGlobals = 2, ikCSPFiles = 3 };

    explicit TExportOptionsForm(QWidget *parent = nullptr);

    // The two options in the words of Kind, the selected one kept; another kind empties the group.
    void SetItemKind(int Kind);
    int ItemKind() const { return FKind; }
    // The second option: one file per item.
    bool OneFilePerItem() const { return ItemIndex() == 1; }

private:
    int FKind = -1;
};

class TExportClassFormatForm : public TExportChoiceForm
{
    Q_OBJECT
public:
    explicit TExportClassFormatForm(QWidget *parent = nullptr);
    // 0 CDL, 1 XML.
    enum TFormat { cfCDL = 0, cfXML = 1 };
};
