#pragma once

// The member commands of the class editor's pages: the index, foreign key, SQL trigger and
// projection lists with their dialogs, the class and property UDL texts, the parameter
// override, the superclass, compile-after and import pickers and the relationship dialog.
// Installed on a class editor, it adds the command buttons to its pages.
//
// A class held read-only (locked by another user, a system class, hook mode 1) is refused
// before anything reaches the model: New and Delete do nothing, and a dialog opened to look at
// a member writes nothing on OK.

#include "editors/classpages/classeditor.h"
#include "editors/memberedit/membernames.h"

#include <QObject>

#include <functional>
#include <memory>

class QDialog;
class QPushButton;
class QTreeWidget;
class TMConnect;
class TMemberQueries;

class TMemberDialogs : public QObject
{
    Q_OBJECT
public:
    TMemberDialogs(TClassEditor &Editor, TMConnect *Connection, QObject *parent = nullptr);
    ~TMemberDialogs() override;

    // ---- Set up by the main window
    // The names of the loaded classes in list order.
    std::function<QList<QByteArray>()> LoadedClassNames;
    // Asked before a dialog's edit goes into the class: false keeps the class as it was (the
    // refusal was told). The member area takes the class's lock here; unset, every edit goes in.
    std::function<bool(TCacheClass &Class)> BeginChange;
    // A dialog's edit went into the class (as one undo entry, which marks it modified): the
    // window shows it.
    std::function<void(TCacheClass &Class)> ClassEdited;
    // Runs a dialog modally; tests replace it to work the dialog and answer.
    std::function<int(QDialog &Dialog)> RunDialog;

    // ---- Commands (the buttons and the Class menu call them)
    void NewIndex();
    void EditIndex();
    void DeleteIndex();
    void NewForeignKey();
    void EditForeignKey();
    void DeleteForeignKey();
    void NewTrigger();
    void EditTrigger();
    void DeleteTrigger();
    void MoveTrigger(int Delta);
    void NewProjection();
    void EditProjection();
    void DeleteProjection();
    void EditClassUDLTexts();
    void EditPropertyUDLTexts();
    void OverrideParameter(const QByteArray &Name);
    void SelectSuperClasses();
    void PickCompileAfter();
    void PickImport();
    void EditRelationship();
    // The superclass picker on its own (the new-class dialog uses it too): the new comma list,
    // or CurrentList on Cancel.
    QByteArray SelectSuperClasses(const QByteArray &CurrentList);

    // Refills the index, trigger, foreign key and projection lists from the current class.
    void FillLists();

    QTreeWidget *IndicesList() const { return FIndices; }
    QTreeWidget *ForeignKeysList() const { return FForeignKeys; }
    QTreeWidget *TriggersList() const { return FTriggers; }
    QTreeWidget *ProjectionsList() const { return FProjections; }

private:
    TCacheClass *CurrentClass() const;
    TCacheProperty *CurrentProperty() const;
    bool ReadOnly() const;
    bool MayChange(TCacheClass &Class) const { return !BeginChange || BeginChange(Class); }
    TFindClass FindClass() const;
    int Run(QDialog &Dialog);
    void Changed(TCacheClass &Class);
    int SelectedRow(QTreeWidget *List) const;
    QList<QByteArray> PropertyNames(const TCacheClass &Class) const;
    void AddButtons();

    TClassEditor &FEditor;
    TMConnect *FConnection;
    QTreeWidget *FIndices = nullptr, *FForeignKeys = nullptr, *FTriggers = nullptr, *FProjections = nullptr;
};
