#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QTreeWidget;
class TCacheClass;
class TImportCDLForm;
class TOverwriteForm;
class TClassPagesService;
class TCSPService;
class TDesignService;
class TGlobalsService;
class TRoutineService;
class TProjectService;
class TStudioShell;
enum class TXmlExportKind;

// Files in and out of the studio as a user meets them: Export > "XML..." by the navigator's page
// and "export to XML" on the pop-ups of the class tree, the routine and global lists and the
// global viewer (the progress lines in Messages); Export > "Class Definition..." and "Form
// Definition..." for the current class; Import > "Class Definition..." (kcf, kff and CDL files) and
// Import > "XML..." through the server's loader. The documents, file names and import rules are
// headless (projects/xmlexport.h, projects/cdlimport.h, projects/classdeffile.h,
// projects/xmlupload.h); this class asks for the files and reports what happened. It registers its
// commands when created.
class TFileTransferArea : public QObject
{
public:
    // What it needs of the class pages, the open project, the designer's reports and the routine,
    // global and CSP lists it asks through their interfaces.
    TFileTransferArea(TStudioShell &shell, TClassPagesService &classPages, TProjectService &projects,
                      TDesignService &design, TRoutineService &routines, TGlobalsService &globals, TCSPService &csp);
    ~TFileTransferArea() override;

    // The names into one XML file chosen in the save dialog (the pop-up exports).
    void ExportNamesToChosenFile(TXmlExportKind Kind, const QList<QByteArray> &Names);
    // Globals, routines or CSP pages chosen in the server dialog (Given unset), or the given
    // names, into one file or one file per item, with the progress lines.
    void ExportServerItems(TXmlExportKind Kind, const std::optional<QList<QByteArray>> &Given);
    // Takes the classes of a CDL file into the studio and saves them, after the selection dialog
    // when the file holds several and the overwrite question for each that exists in the studio
    // or on the server. Answer carries that question's answer across the classes and the files
    // of one command: start it at OverwriteAnswer::Ask and stop when it comes back Cancel. A parse
    // error raises after the class tree, progress and Import page were brought up to date.
    void ImportCDLFile(const QString &FileName, int &Answer);
    // Export > "Class Definition..." (form false) or "Form Definition..." (form true): className (the current
    // class, or the class selected in the project tree) to a kcf or kff file chosen in a save dialog.
    void ExportDefinitionFile(bool form, const QByteArray &className);
    // Import > "Class Definition...": the kcf, kff and CDL files chosen, in order (one overwrite
    // answer for all CDL files); only the classes imported from kcf and kff files are registered
    // in the class explorer, a file of another extension is refused.
    void ImportDefinitionFiles();
    // Import > "XML...": a local file loaded by the server's loader, its lines in Messages; the
    // class list is loaded anew afterwards.
    void ImportXMLFile();

    // The loaded class of that name (read from the server when only listed), or null.
    TCacheClass *ClassForExport(const QByteArray &Name);

private:
    void InstallPopupItems();
    // "XML..." by the navigator's page.
    void ExportToXmlByPage();
    void ExportClassesByDialog();
    int WriteXmlExportFile(TXmlExportKind Kind, const QString &FileName, const QList<QByteArray> &Names);
    // A line for Messages; texts of two characters or fewer are left out.
    void TerminalOutput(const QString &Text);
    // The files a file dialog gives; empty when cancelled. A save dialog asks before it
    // replaces a file.
    QStringList ChooseFiles(const QString &caption, const QString &folder, const QStringList &filters,
                            const QString &proposed, bool save, bool several);
    // A folder chosen in a folder dialog; empty when cancelled.
    QString ChooseFolder(const QString &caption, const QString &folder);
    // The folder the last transfer used, and keeping the folder of a path for the next one.
    QString LastFolder() const;
    void KeepFolder(const QString &folder);

    TStudioShell &FShell;
    TClassPagesService &FClassPages;
    TProjectService &FProjects;
    TDesignService &FDesign;
    TRoutineService &FRoutines;
    TGlobalsService &FGlobals;
    TCSPService &FCSP;
    TOverwriteForm *FOverwrite = nullptr;
    TImportCDLForm *FImportForm = nullptr;
};
