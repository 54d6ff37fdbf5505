/*
 * Turns the bytes of a form file into a form class that exists in the studio but not yet on the
 * server. Import keeps the status line in step around DoImport, which does the work. DoImport
 * reads and checks the form, settles any clash with a loaded class, and only then adds the new
 * class, fills it in and shows it in the tree.
 */
#include "editors/classops/formimport.h"

#include "classmodel/cacheclass.h"
#include "connection/classnames.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "connection/servernames.h"
#include "editors/classexplorer/classexplorer.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/forms/binaryform.h"
#include "platform/forms/formclassregistry.h"
#include "platform/forms/formtext.h"
#include "workspace/classdocument.h"

#include <QFileInfo>

TFormImport::TFormImport(TClassExplorer &explorer) : FExplorer(explorer) {}

QString TFormImport::FileFilter()
{
    return QStringLiteral("Form files (*.dfm *.txt);;Binary form files (*.dfm);;Text form files (*.txt)");
}

TCacheClass *TFormImport::Import(const QString &fileName, const QByteArray &contents)
{
    FExplorer.Connection().Notify().status(QStringLiteral("Converting DFM definition..."));
    try {
        TCacheClass *cls = DoImport(fileName, contents);
        FExplorer.Connection().Notify().status(QStringLiteral("Ready"));
        return cls;
    } catch (const std::exception &) {
        // The status is put back before the error goes on to the caller, so a failed import does
        // not leave the converting text standing.
        FExplorer.Connection().Notify().status(QStringLiteral("Ready"));
        throw;
    }
}

TCacheClass *TFormImport::DoImport(const QString &fileName, const QByteArray &contents)
{
    const QString extension = QFileInfo(fileName).suffix().toLower();
    TFormObject form;
    QByteArray design;
    if (extension == QLatin1String("txt")) {
        form = TFormText::Read(contents);
    } else if (extension == QLatin1String("dfm")) {
        form = TBinaryForm::ReadResource(contents);
        // The original bytes are kept, so the form parsed from them serves only for the checks and
        // the name. For a text file the design stays empty until it is built below.
        design = contents;
    } else {
        return nullptr;
    }
    TFormClassRegistry::Instance().CheckClasses(form);

    // The text after ": " in the form's first line; an unnamed form has none.
    const QByteArray formClass = form.Name.isEmpty() ? QByteArray() : form.ClassName;
    // The check is on the name as written in the form, before it is qualified for the server
    // version.
    if (!IsValidClassName(formClass))
        throw ETolvanUserError(
            QStringLiteral("Form class name '%1' is not a valid class name.").arg(ToUnicode(formClass)));
    // Only a text form gets here with an empty design; a form of class TForm1 is written as the
    // resource TFORM1.
    if (design.isEmpty())
        design = TBinaryForm::WriteResource(form, formClass.toUpper());

    const int version = FExplorer.ServerMajorVersion();
    const QByteArray name = FullClassName(formClass, version);
    if (FExplorer.FindLoadedClass(name)) {
        if (!FExplorer.Connection().Notify().ask(
                QStringLiteral("Class with the same name is already exists. Override it?")))
            return nullptr;
        // The old class has to be gone before one of the same name is added. When it is not given
        // up, the import ends with null and nothing is added.
        if (!FExplorer.ForgetClass(name))
            return nullptr;
    }

    TCacheClass *cls = FExplorer.AddListedClass(name);
    cls->ExistsOnServer = false;
    cls->Loaded = true;
    // Not on the server: modified until it is saved.
    FExplorer.Classes().DocumentOf(cls)->MarkNotOnServer();
    // Qualified with the same server version as the class's own name, so both follow one naming
    // form.
    cls->Super = FullClassName("%TMFormClass", version);
    cls->HoldsForm = true;
    cls->DesignStream = design;
    FExplorer.Workspace().AddFormClass(name);

    // A class the tree does not show is still created and returned; it just gets no node and the
    // selection stays.
    if (FExplorer.IsClassVisible(*cls)) {
        TClassTree &tree = FExplorer.Tree();
        // No parent makes it a top-level node, as class nodes are. It is filled and sorted into
        // place before it is selected.
        TClassNode *node = tree.AddClassTreeNode(nullptr, cls, ModifiedClassImage, ckClass);
        tree.FillClassNode(node);
        tree.SortTree();
        FExplorer.Select(node);
    }
    return cls;
}
