#pragma once

// The small modal dialogs of the project commands: four pick lists (classes, stored projects,
// routines, globals) and two one-line editors (a new locale, one resource string).
//
// Each dialog is created once and kept by its caller, so its lists and texts stay as they were
// between showings unless the dialog refills them. All are fixed-size, centred on the screen, with
// "&OK" (the default button) and "&Cancel". A caller shows one with exec() and reads the answer
// after QDialog::Accepted:
//
//   TFrmCacheClassList    SetClassNames(all classes) after the class list is loaded; exec();
//                         SelectedNames(). Typing a filter refills from the knownClasses source.
//   TFrmCacheProjectList  exec(); SelectedName() (empty when no row was selected: open nothing).
//   TFrmCacheRoutineList  exec(); SelectedNames() ("Name.MAC" / "Name.INT").
//   TFrmCacheGlobalList   exec(); SelectedNames() (each with '^' in front).
//   TNewLocaleForm        SetLocaleName(""); exec(); LocaleName().
//   TStringResourceForm   SetValues(id, value); exec(); Id(), Value(). OK refuses an empty id.
//
// The server lists are read through TPickListSource on the connection given at construction.
// Filters: an empty filter hides names holding '%'; a filter keeps names whose lower-case form
// contains it (a project also by its description). The list follows the filter box as typed.

#include <QByteArray>
#include <QDialog>
#include <QList>

#include <functional>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class TMConnect;

// The frame the six dialogs share: caption, object name, the OK / Cancel row and a fixed size,
// centred when shown.
class TProjectDialog : public QDialog
{
    Q_OBJECT
public:
    QPushButton *btnOK;
    QPushButton *btnCancel;

protected:
    TProjectDialog(const QString &objectName, const QString &caption, QWidget *parent);
    // Adds the button row below the controls and fixes the size.
    void FinishLayout();
    void showEvent(QShowEvent *event) override;

    QVBoxLayout *FLayout;
};

// A list of names (several rows may be selected) and the names selected in it.
class TNamePickDialog : public TProjectDialog
{
    Q_OBJECT
public:
    QList<QByteArray> SelectedNames() const;

protected:
    TNamePickDialog(const QString &objectName, const QString &caption, const QString &listName,
                    const QString &listCaption, QWidget *parent);
    // Fills the list; it keeps the server text of each name.
    void ShowNames(const QList<QByteArray> &names);
    // A filter box above the list, calling refill with the box's text as the user edits it.
    QLineEdit *AddFilter(const QString &name, const std::function<void(const QString &)> &refill);

    QListWidget *FList;
};

class TFrmCacheClassList : public TNamePickDialog
{
    Q_OBJECT
public:
    // knownClasses: every class the studio knows, in the order of its loaded classes; read on
    // each filter edit.
    explicit TFrmCacheClassList(std::function<QList<QByteArray>()> knownClasses, QWidget *parent = nullptr);
    // Shows these names unfiltered ('%' classes too); showing the dialog does not refill it.
    void SetClassNames(const QList<QByteArray> &names);

    QListWidget *CLS;
    QLineEdit *EditFiltrClass;

private:
    std::function<QList<QByteArray>()> FKnownClasses;
};

class TFrmCacheProjectList : public TProjectDialog
{
    Q_OBJECT
public:
    explicit TFrmCacheProjectList(TMConnect &connection, QWidget *parent = nullptr);
    // The selected project, empty when none is selected.
    QByteArray SelectedName() const;

    QListWidget *PRJ;
    QPlainTextEdit *DescriptionProject;
    QLineEdit *EditFiltrProject;

protected:
    // Lists every stored project (or those the filter keeps, when the box holds one).
    void showEvent(QShowEvent *event) override;

private:
    void ShowProjects(const QList<QByteArray> &names);
    void ApplyFilter(const QString &filter);
    void ShowDescription();

    TMConnect &FConnection;
};

class TFrmCacheRoutineList : public TNamePickDialog
{
    Q_OBJECT
public:
    explicit TFrmCacheRoutineList(TMConnect &connection, QWidget *parent = nullptr);

    QListWidget *MAC;
    QLineEdit *EditFiltrRoutine;

protected:
    // Lists every MAC and INT routine (or those the filter keeps, when the box holds one).
    void showEvent(QShowEvent *event) override;

private:
    TMConnect &FConnection;
};

class TFrmCacheGlobalList : public TNamePickDialog
{
    Q_OBJECT
public:
    explicit TFrmCacheGlobalList(TMConnect &connection, QWidget *parent = nullptr);

    QListWidget *GBL;

protected:
    // Lists the globals of the current namespace.
    void showEvent(QShowEvent *event) override;

private:
    TMConnect &FConnection;
};

class TNewLocaleForm : public TProjectDialog
{
    Q_OBJECT
public:
    explicit TNewLocaleForm(QWidget *parent = nullptr);
    void SetLocaleName(const QByteArray &name);
    QByteArray LocaleName() const;

    QLineEdit *edtLocaleName;
};

class TStringResourceForm : public TProjectDialog
{
    Q_OBJECT
public:
    explicit TStringResourceForm(QWidget *parent = nullptr);
    void SetValues(const QByteArray &id, const QByteArray &value);
    QByteArray Id() const;
    QByteArray Value() const;
    // Closes with OK only while the id box holds an id: not empty, without "=".
    void accept() override;

    QLineEdit *edtId;
    QLineEdit *edtValue;

protected:
    // The id box gets the focus.
    void showEvent(QShowEvent *event) override;
};
