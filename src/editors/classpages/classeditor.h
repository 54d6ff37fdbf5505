#pragma once

#include "editors/classpages/pageapplier.h"
#include "editors/classpages/pagevalues.h"
#include "editors/classpages/panestate.h"
#include "editors/classpages/xdatafile.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class QsciLexer;
class TCodeEditor;
class TMConnect;
class TRadioGroup;
class TStoragePage;

// One row of a member list page (the children of a group node): what the explorer's node says.
struct TMemberListItem
{
    QString Caption;
    TClassNodeKind Kind = ckProperty; // a member kind, or the group's "Inherited" placeholder
    TCacheClass *Class = nullptr;
    TMemberRef Member;
    bool Inherited = false;
};

// The class editor: the pages that show and edit a class and its members, built into the
// main window's editor page control. The explorer tells it what is selected (ShowClass,
// ShowMember, ShowMemberList, ShowPagesByTag); edits stay on the pages, only marking them
// changed, until Apply writes them into the model. Each page carries its Tag property: the
// node kind minus 1 it is shown for.
class TClassEditor : public QObject
{
    Q_OBJECT
public:
    // Builds the pages and appends them to Pages; Connection (may be null) answers the form
    // questions and encodes binary XData files.
    TClassEditor(QTabWidget *Pages, TMConnect *Connection, QObject *parent = nullptr);
    ~TClassEditor() override;

    // ---- Set up by the main window
    // The server versions; called after logon and after a reconnect (ConfigureEditorPages).
    void ConfigureEditorPages(const TPageVersions &Versions);
    const TPageVersions &Versions() const { return FVersions; }
    TApplyHooks &Hooks() { return FHooks; }
    // Opens a class (with its superclasses) so that its parameters can be listed; raises on failure.
    std::function<void(const QByteArray &ClassName)> OpenClassWithSupers;
    // Whether the server holds a class the model does not know as a form (the workspace asks);
    // unset: only the model's own form flag counts.
    std::function<bool(const QByteArray &ClassName)> IsFormClass;
    // True while the current object is held read-only (the pickers then change nothing).
    std::function<bool()> IsCurrentObjectLocked;
    // Shows a message box; by default the studio's message dialog. Tests replace it.
    std::function<void(const QString &Text, bool Error)> ShowMessage;
    // Asks the three-button question "Save changes you made?"; by default a message box.
    std::function<TPaneState::TAnswer()> AskSaveChanges;
    // Picks names with the two-list dialog: Chosen in and out; false on Cancel. By default the
    // studio's dual-list dialog.
    std::function<bool(const QString &Title, const QList<QByteArray> &Offered, QList<QByteArray> &Chosen)> PickNames;
    // The file to load into an XData block; empty when the user cancelled. By default a file dialog.
    std::function<QString()> ChooseXDataFile;
    // The member lists' commands (unset: not offered). RenameMember raises ETolvanUserError to
    // refuse a name; the row then keeps its old one. DeleteMembers gets the selected own members.
    std::function<void(TClassNodeKind Kind, const QByteArray &OldName, const QByteArray &NewName)> RenameMember;
    std::function<void(TClassNodeKind Kind, const QList<QByteArray> &Names)> DeleteMembers;
    std::function<void(TClassNodeKind Kind)> NewMember;

    // ---- What is shown
    // Shows the pages of Tag and hides the others (every page of the page control, the main
    // window's own included). Tags 6 to 9 change nothing; Tag 18 (an XData node) shows the
    // XData page alone. CurrentClass is the selected node's class (null for none): a form class
    // shows the Design tab. Answers whether the Design tab shows (the Run command follows it).
    bool ShowPagesByTag(int Tag, TCacheClass *CurrentClass);
    // Makes the first page of NewKind active when the kind differs from OldKind.
    void ShowMemberPage(int OldKind, int NewKind);
    // Fills the class pages from the class. The pages then hold no edits.
    void ShowClass(TCacheClass *Class);
    // Fills the pages of a member (kinds 2 to 5 and 19); Inherited for a superclass's member.
    void ShowMember(TCacheClass *Class, const TMemberRef &Member, bool Inherited = false);
    // Fills the member list page of a group (kinds 11 to 14).
    void ShowMemberList(TClassNodeKind GroupKind, const QList<TMemberListItem> &Items);
    // Whatever shows nothing: no class, no member.
    void Clear();
    const TPageTarget &Target() const { return FTarget; }

    // ---- Applying
    bool HasUnappliedChanges() const { return FPane.PaneChanged(); }
    bool Applying() const { return FPane.Applying(); }
    bool SetPaneChanged(bool Changed) { return FPane.SetPaneChanged(Changed); }
    // Writes the pages into the model (after making an own member of an inherited one). A
    // refused apply raises ETolvanUserError and leaves the model and the edits as they were.
    void Apply();
    // Leaving the pages with edits: asks (AskFirst, the "SaveChanges" setting) and applies or
    // discards; false when the user stays (Cancel, or an apply that was refused and reported).
    // Discarding fills the pages again from the model.
    bool ConfirmLeave(bool AskFirst);

    // ---- Pages and controls, for the main window and tests
    QWidget *Page(const QString &Name) const;
    static int PageTag(const QWidget *Page);
    TCodeEditor *CodeEditor() const { return FCodeEditor; }
    // The storage list of the Storage page. The main window hands it the storage types of the
    // loaded classes (StorageTypes); the class lookup and the lock test come from this editor.
    TStoragePage *StoragePage() const { return FStoragePage; }
    TCodeEditor *XDataEditor() const { return FXDataEditor; }
    QsciLexer *ObjectScriptLexer() const;
    QsciLexer *BasicLexer() const;
    QsciLexer *XDataLexer() const;

    // The member list of a group kind (11 to 14).
    QTreeWidget *MemberList(TClassNodeKind GroupKind) const;
    // The member list's Delete: the selected own members go to DeleteMembers.
    void DeleteSelectedMembers();

    // The XData page's commands (the buttons call them).
    void LoadXDataContent();
    void LoadXDataBinContent();
    // The MIME type box decides the XData editor's highlighter.
    void GetMimeSintax();
    // The method language decides the code editor's highlighter.
    void FollowMethodLanguage();

    // The property page's parameter rows (the override dialog reads and sets them) and the
    // type class they were read from (null when none).
    const QList<TPropertyParameterRow> &PropertyParameters() const { return FParameterRows; }
    TCacheClass *PropertyTypeClass() const { return FPropertyTypeClass; }
    // Sets a row's value and override mark; the page counts as changed. False for no such row.
    bool SetPropertyParameter(const QByteArray &Name, const QByteArray &Value, bool Set);

signals:
    // A page control changed (not while the pages are filled).
    void ValueChanged();
    // The pages were applied to Target: the receiver marks the class modified. For an override
    // the target now refers to the new own member and is no longer inherited.
    void Applied(const TPageTarget &Target);
    // A row of a member list was double-clicked: the explorer selects its node (a placeholder
    // row asks for the inherited members).
    void MemberListActivated(const TMemberListItem &Item);
    // A row of the property's parameter list was double-clicked (the override dialog).
    void PropertyParameterActivated(const QByteArray &Name);
    // The Storage page changed the class's storages (new, delete, rename, type, a storage
    // dialog's OK): the receiver marks the class modified.
    void StoragesChanged(TCacheClass *Class);

private:
    struct TPages;
    void BuildPages(QTabWidget *Pages);
    void OnValueChanged();
    void ConfigureControls(const TPageVersions &Versions);
    void MemberListItemEdited(QTreeWidget *List, QTreeWidgetItem *Item);
    void Fill(const std::function<void()> &Fill);

    void ShowClassDetails(TCacheClass &Class);
    TClassPageValues CollectClassValues(const TCacheClass &Class) const;
    void ShowPropertyDetails(const TCacheProperty &Property);
    TPropertyPageValues CollectPropertyValues(const TCacheProperty &Property) const;
    void FillPropertyParameters(const TCacheProperty &Property);
    void SetRelationshipControlsEnabled(const QByteArray &TypeName);
    void ShowMethodDetails(const TCacheMethod &Method);
    TMethodPageValues CollectMethodValues(const TCacheMethod &Method) const;
    void ShowParameterDetails(const TCacheParameter &Parameter);
    TParameterPageValues CollectParameterValues(const TCacheParameter &Parameter) const;
    void ShowQueryDetails(const TCacheQuery &Query);
    TQueryPageValues CollectQueryValues(const TCacheQuery &Query) const;
    void ShowXDataDetails(const TCacheXData &XData);
    TXDataPageValues CollectXDataValues(const TCacheXData &XData) const;
    void PickInto(QLineEdit *Edit, const QString &Title, const QList<QByteArray> &AllNames);
    void PickMethodNames(QLineEdit *Edit);
    void PickPropertyNames(QLineEdit *Edit);
    void SetLexer(TCodeEditor *Editor, QsciLexer *Lexer);

    std::unique_ptr<TPages> P;
    QPointer<QTabWidget> FPageControl;
    TMConnect *FConnection;
    TPageVersions FVersions;
    TApplyHooks FHooks;
    TPaneState FPane;
    TPageTarget FTarget;
    TClassNodeKind FListKind = ckPropertiesGroup;
    QList<TMemberListItem> FListItems;
    QList<TPropertyParameterRow> FParameterRows;
    TCacheClass *FPropertyTypeClass = nullptr;
    TCodeEditor *FCodeEditor = nullptr;
    TCodeEditor *FXDataEditor = nullptr;
    TStoragePage *FStoragePage = nullptr;
    QString FShownCode; // the code editor's text as filled, to tell an unchanged method
    QString FShownXData;
};
