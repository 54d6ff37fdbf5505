#pragma once

// The "Project Options" page (tsProjOptions): a notebook of eight pages editing the open project.
// Page1 holds the project and application settings and the application forms, Page2 the pictures
// and icons, Page3 the string tables, Pages 4 to 8 list the classes, include files, routines, CSP
// pages and globals.
//
// How the project area uses it:
//   - SetProject(p) when a project opens or closes (null); Fill() after the tree is filled.
//   - ShowNode(kind, caption) when the tree's selection changes: shows the node's page and fills
//     what that page needs. The Fill... functions refill one list after a command changed it.
//   - BeginEditProject() is the edit marker: raised before the page writes a field the user
//     changed (after the rename for the name field, which raises ProjectRenamed first), and by the
//     page's own commands (forms created at start, strings, locales, pictures removed). The area
//     sets Modified and runs the PostModify hook, once per modified period.
//   - The commands that need the window are signals: creating, selecting and editing the project's
//     routines, adding classes, adding a picture; the area answers with SetProjectRoutine,
//     AddAvailableForm, FillImagesList and SelectImage. What the page removed from the project it
//     tells with ClassRemoved, PictureRemoved, LocaleAdded and LocaleRemoved, so the area updates
//     the tree. A double click on a row of Pages 4 to 8 raises ItemActivated.
//   - The page keeps its own locale and string dialogs. Errors of its commands are shown in a
//     message box; the public functions raise ETolvanUserError instead.

#include "projects/projectpagerules.h"

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TNewLocaleForm;
class TStringResourceForm;
class TTolvanProject;

// What the page asks of the window and the server.
class TProjectPageHost
{
public:
    virtual ~TProjectPageHost() = default;
    // The server's answers about a project class: a designed form (IsTolvanForm), a CSP page class.
    virtual bool IsTolvanForm(const QByteArray &className) = 0;
    virtual bool IsCspPageClass(const QByteArray &className) = 0;
    // The class is one of the window's form classes (the class list's image).
    virtual bool IsFormClass(const QByteArray &className) = 0;
    // The class name as the server's version qualifies it (to find the main form).
    virtual QByteArray QualifiedClassName(const QByteArray &name) = 0;
    // The lines of a routine as the editors read it (with the read hooks); false when unreadable.
    virtual bool LoadRoutineLines(const QByteArray &name, QList<QByteArray> &lines) = 0;
};

// The project's own routines on Page1.
enum class TProjectRoutineKind { PrePost, Hook };

class TProjectOptionsPage : public QWidget
{
    Q_OBJECT

public:
    // The questions the page asks through standard dialogs; tests put answers in their place.
    struct TPrompts
    {
        // A file to open (title, Qt filter); empty when cancelled.
        std::function<QString(const QString &title, const QString &filter)> OpenFile;
        // A file to save (filter, proposed name); empty when cancelled.
        std::function<QString(const QString &filter, const QString &name)> SaveFile;
        // A line of text (title, prompt, value); none when cancelled.
        std::function<std::optional<QString>(const QString &title, const QString &prompt, const QString &value)>
            Text;
    };

    explicit TProjectOptionsPage(TProjectPageHost &host, QWidget *parent = nullptr);
    ~TProjectOptionsPage() override;

    TPrompts Prompts;

    // The tree's pictures by image index, shown by the lists.
    void SetImages(const QList<QIcon> &images);
    // The open project (not owned) or none. Does not fill.
    void SetProject(TTolvanProject *project);
    TTolvanProject *Project() const { return FProject; }
    // Controls that change the project are disabled or read-only; the lists stay usable.
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return FReadOnly; }

    void ShowPage(TProjectPage page);
    TProjectPage CurrentPage() const;
    // What selecting a tree node shows: its notebook page, filled; a folder changes nothing.
    void ShowNode(TProjectNodeKind kind, const QByteArray &caption);

    // Page1 from the project (asks the host about every class). Filling is never an edit.
    void Fill();
    // Each refill is a no-op without a project.
    void FillClassList();
    void FillIncludesList();
    void FillRoutinesList();
    void FillProjectCSPList();
    void FillGlobalsList();
    void FillImagesList();
    void FillLocales();
    void FillResStrings(const QByteArray &locale);
    void FillRoutineCombos();

    // Sets the project's pre/post or hook routine after the area created or selected it: refills
    // the combo and selects the name. Raises ETolvanUserError for a name that is no routine name.
    void SetProjectRoutine(TProjectRoutineKind kind, const QByteArray &name);
    // Each of the six hook labels begins a line of the routine.
    bool IsValidHookRoutine(const QByteArray &name);
    // As above; when not, shows "This routine is not valid hook routine" and answers false.
    bool CheckHookRoutine(const QByteArray &name);

    // A class of the project that is a form or CSP page class joins the available forms; the first
    // one becomes the main form.
    void AddAvailableForm(const QByteArray &className);
    // Selects the picture list's row of that name and shows it.
    void SelectImage(const QByteArray &name);
    void ClearPreview();

    // The page's commands, as its buttons run them.
    void AddAutoCreateForms();
    void RemoveAutoCreateForms();
    void EditAutoCreateVariable(QTreeWidgetItem *row);
    void DeleteSelectedForms();
    void DeleteSelectedImage();
    void SaveSelectedImage();
    void NewLocale();
    void DeleteLocale();
    void NewString();
    void EditString(QTreeWidgetItem *row);
    void DeleteString();
    void BrowseHelpFile();

    // The dialogs the page keeps.
    TNewLocaleForm *NewLocaleForm() const { return FNewLocaleForm.get(); }
    TStringResourceForm *StringResourceForm() const { return FStringResourceForm.get(); }

    QStackedWidget *nbProject;
    // Page1
    QLineEdit *edtProjectName;
    QComboBox *edtPrepostRoutine;
    QToolButton *sbCreateNewPrePostRoutine, *sbSelectPrePost, *sbEditPrePost;
    QComboBox *edtHookRoutine;
    QToolButton *sbCreateNewHookRoutine, *sbSelectHookRoutine, *sbEditHookRoutine;
    QPlainTextEdit *DescriptionPeoject;
    QLineEdit *edtTitle, *edtHelpFile;
    QToolButton *sbBrowseHelpFile;
    QComboBox *cmbMainIcon, *cmbDefLocale, *cmbLogoImage;
    QLineEdit *edtLogoTime;
    QCheckBox *cbSingleInstance;
    QComboBox *cmbMainForm;
    QListWidget *lbAllForms;
    QTreeWidget *lwAutoCreate;
    QToolButton *sbRight, *sbLeft, *sbNewForm, *sbDeleteForm;
    // Page2
    QListWidget *listImages;
    QToolButton *sbNewImage, *sbDeleteImage, *sbSaveImage;
    QLabel *imgPreview;
    QCheckBox *cbPreview;
    // Page3
    QComboBox *cmbLocales;
    QToolButton *sbNewLocale, *sbDeleteLocale;
    QTreeWidget *lstResStrings;
    QToolButton *sbNewString, *sbDeleteString;
    // Pages 4 to 8
    QListWidget *listClasses, *listIncludes, *listRoutines, *listCSP, *listGlobals;

signals:
    // The edit marker.
    void BeginEditProject();
    // The name field renamed the project (the tree's root follows).
    void ProjectRenamed(const QByteArray &oldName, const QByteArray &newName);
    void CreateProjectRoutineRequested(TProjectRoutineKind kind);
    void SelectProjectRoutineRequested(TProjectRoutineKind kind);
    void EditRoutineRequested(const QByteArray &name);
    // "Add classes" on Page1 (the class pick list; AddAvailableForm for each form).
    void AddFormClassesRequested();
    // "New" on Page2 (a picture chosen by the user; then FillImagesList and SelectImage).
    void NewPictureRequested();
    // The page took these out of the project: the area removes their nodes.
    void ClassRemoved(const QByteArray &className);
    void PictureRemoved(TProjectNodeKind kind, const QByteArray &name);
    void LocaleAdded(const QByteArray &locale);
    void LocaleRemoved(const QByteArray &locale);
    // A double click on a row of Pages 4 to 8: Class, Include, Routine, CSPPage or Global.
    void ItemActivated(TProjectNodeKind kind, const QByteArray &name);

private:
    QWidget *BuildSettingsPage();
    QWidget *BuildPicturesPage();
    QWidget *BuildStringsPage();
    QWidget *BuildListPage(const QString &caption, const QString &name, QListWidget *&list, TProjectNodeKind kind);
    QToolButton *Button(const QString &name, const QString &caption);
    void ConnectEdits();
    // Runs a command of a button: an ETolvanUserError it raises is shown.
    void Guarded(const std::function<void()> &command);
    // Raises the marker, then writes the field (unless the page is being filled).
    void Edited(const std::function<void(TTolvanProject &)> &write);
    void FillRoutineCombo(QComboBox *combo, const QByteArray &selected);
    void RoutineChosen(TProjectRoutineKind kind);
    // The icon and logo choices and the default locale choice of Page1, kept in step with Pages 2 and 3.
    void FillPictureChoices();
    void FillLocaleChoice();
    void FillChoice(QComboBox *combo, const QList<QByteArray> &names, const QByteArray &field);
    void FillNameList(QListWidget *list, const QList<QByteArray> &names, const std::function<int(const QByteArray &)> &image);
    void ShowPreview();
    QByteArray SelectedLocale() const;
    QList<QByteArray> *SelectedStrings() const;

    TProjectPageHost &FHost;
    TTolvanProject *FProject = nullptr;
    QList<QIcon> FImages;
    bool FFilling = false;
    // The name of the picture the preview shows; empty when it shows none.
    QByteArray FPreviewName;
    bool FReadOnly = false;
    std::unique_ptr<TNewLocaleForm> FNewLocaleForm;
    std::unique_ptr<TStringResourceForm> FStringResourceForm;
};
