/*
 * Registers the namespace's classes, opens them with their superclasses, tells form classes from
 * others and fetches time stamps. The constructor ties the parts together: the store gets its
 * stamps through callbacks into the workspace, and the loaded classes get the store and the locks.
 * An open runs from OpenClass into the recursive OpenClassGuarded, which passes the PreRead hook,
 * loads the class's document and reports to OnClassLoaded. Questions that depend on the server's
 * version are chosen by what FFacts knows.
 */
#include "workspace.h"

#include "classdocument.h"
#include "objectlocks.h"

#include "classmodel/cacheclass.h"
#include "connection/cacheobjecterror.h"
#include "connection/classnames.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "connection/objectscriptstring.h"
#include "connection/serverinfo.h"
#include "platform/codepage.h"

TWorkspace::TWorkspace(TMConnect &connection, TObjectLocks &locks)
    : FConnection(connection), FLocks(locks), FStore(connection), FFacts(connection)
{
    FStore.ServerTimeStamp = [this](const QByteArray &name) { return GetObjectTimeStamp(name); };
    FStore.ServerTimeStampQuestion = [this](const QByteArray &name) { return TimeStampQuestion(name); };
    FClasses.SetDocumentServices(&FStore, &FLocks);
}

TWorkspace::~TWorkspace() = default;

// ---------------------------------------------------------------- server versions

QByteArray TWorkspace::TimeStampQuestion(const QByteArray &Name)
{
    if (GetServerVersion().AtLeast(5, 0))
        return "##class(%RoutineMgr).TS(" + ObjectScriptString(Name) + ")";
    // The class is checked first, so ClassHasMethod, which takes several requests on each call,
    // runs only on an older server that has it.
    if (FFacts.HasFormSupportClass() && ClassHasMethod(TServerFacts::FormSupportClass, "TS"))
        return "##class(%TLProject).TS(" + ObjectScriptString(Name) + ")";
    return {};
}

QByteArray TWorkspace::GetObjectTimeStamp(const QByteArray &Name)
{
    const QByteArray question = TimeStampQuestion(Name);
    if (question.isEmpty())
        return {};
    // An error answer is no time stamp: compared later, it would look like a change.
    return FConnection.ProbeValue(question).value_or(QByteArray());
}

bool TWorkspace::ClassHasMethod(const QByteArray &ClassName, const QByteArray &MethodName)
{
    static const QByteArray var = "tmpcd";
    FConnection.Execute("n " + var);
    // Only versions above 4.2 use %Dictionary: 4.10 does, as (4, 10) is above (4, 2), while 4.2
    // itself does not. GetServerVersion also has to come before ServerMajorVersion, which never
    // asks and would give 4.
    const QByteArray dictionary = GetServerVersion() > TServerVersion{4, 2}
        ? QByteArray("%Dictionary.ClassDefinition")
        : FullClassName("%ClassDefinition", ServerMajorVersion());
    FConnection.Execute("s " + var + "=##class(" + dictionary + ").%OpenId("
                        + ObjectScriptString(FullClassName(ClassName, ServerMajorVersion())) + ")");
    // A refused or unanswered read raises: it is no answer, not a class without methods.
    const QByteArray countText = FConnection.GetValue(var + ".Methods.Count()");
    bool ok = false;
    const int count = countText.toInt(&ok);
    if (!ok)
        throw ECacheObjectError(QStringLiteral("The methods of %1 could not be counted: %2")
                                    .arg(QString::fromLatin1(ClassName), QString::fromLatin1(countText)));
    bool found = false;
    // GetAt counts from 1. Each name is a request of its own, so the loop stops at the first exact
    // match: a hit on the third of 30 methods reads three names.
    for (int i = 1; i <= count && !found; ++i)
        found = FConnection.GetValue(var + ".Methods.GetAt(" + QByteArray::number(i) + ").Name") == MethodName;
    FConnection.KillVar(var);
    return found;
}

// ---------------------------------------------------------------- loaded classes

TCacheClass *TWorkspace::FindLoadedClass(const QByteArray &ClassName) const
{
    return FClasses.FindLoadedClass(ClassName, ServerMajorVersion());
}

TCacheClass *TWorkspace::AddListedClass(const QByteArray &Name)
{
    auto cls = std::make_unique<TCacheClass>();
    cls->SetName(Name);
    cls->ExistsOnServer = true;
    // OpenClassGuarded reads only classes whose Loaded is false.
    cls->Loaded = false;
    cls->MethodLoader = FStore.MethodLoader();
    cls->OnProgress = [this](const void *, const QString &message, int progress, const QByteArray &className) {
        FConnection.Notify().status(message.contains(QLatin1String("%s"))
                                        ? QString(message).replace(QLatin1String("%s"), ToUnicode(className))
                                        : message);
        FConnection.Notify().progressSet(progress);
    };
    return FClasses.RegisterLoadedClass(std::move(cls));
}

bool TWorkspace::IsFormClass(const QByteArray &ClassName, bool WebForms)
{
    if (FFormClasses.contains(ClassName))
        return true;
    // A server without the form support class answers an error: it holds no forms.
    const auto ask = [this](const QByteArray &expression) { return FConnection.ProbeValue(expression); };
    TCacheClass *cls = FindLoadedClass(ClassName);
    const auto answer = [&](TFormKind kind) {
        return cls ? cls->FormAnswer(kind, ask) : TServerInfo(FConnection).IsForm(ClassName, kind);
    };
    // The web form question is asked only when WebForms is set and the class is no designed form.
    return answer(TFormKind::DesignedForm) || (WebForms && answer(TFormKind::WebForm));
}

void TWorkspace::OpenClass(const QByteArray &ClassName, bool WithSuperclasses)
{
    // Has to live through the whole recursion, since AskBeforeOpen joins its questions only while
    // a scope lives.
    const TObjectLocks::THookScope oneAction(FLocks);
    QList<QByteArray> opening;
    OpenClassGuarded(ClassName, WithSuperclasses, opening);
}

void TWorkspace::OpenClassGuarded(const QByteArray &ClassName, bool WithSuperclasses, QList<QByteArray> &opening)
{
    const QByteArray name = FullClassName(ClassName, ServerMajorVersion()) == "%Library.CacheString"
        ? QByteArray("%Library.String")
        : ClassName;
    // A name that is not registered is passed over silently. A class loaded earlier also ends the
    // walk, so its superclasses are not visited through it.
    TCacheClass *cls = FindLoadedClass(name);
    // Each class once per open: a superclass cycle ends here.
    if (!cls || cls->Loaded || opening.contains(cls->Name))
        return;
    // Noted before the hook runs, so a class it refuses is not tried again when a second subclass
    // names it in the same open.
    opening.append(cls->Name);
    FLocks.AskBeforeOpen(cls->Name, TObjectKind::Class);
    if (!FLocks.LockOperation(THookEvent::PreRead, cls->Name, TObjectKind::Class))
        return;

    FConnection.Notify().progressBegin();
    try {
        // The load asks the server whether the class holds a form.
        if (TClassDocument *document = FClasses.DocumentOf(cls))
            document->Load(false);
    } catch (const std::exception &) {
        // Ends the progress display on a failed load too, before the error passes on to the
        // caller.
        FConnection.Notify().progressEnd();
        throw;
    }
    FConnection.Notify().progressEnd();
    FConnection.Notify().status(QStringLiteral("Ready"));

    if (WithSuperclasses) {
        // Demo.Sub.Person gives Demo.Sub, which goes along when its superclass names are
        // qualified; a name without a dot gives an empty package.
        const QByteArray package = cls->Name.contains('.') ? cls->Name.left(cls->Name.lastIndexOf('.')) : QByteArray();
        for (const QByteArray &super : cls->Super.split(',')) {
            const QByteArray superName = super.trimmed();
            // An empty Super splits into one empty piece, which is skipped here.
            if (!superName.isEmpty())
                OpenClassGuarded(QualifyClassName(superName, ServerMajorVersion(), package), true, opening);
        }
    }
    // Runs after the recursion, so superclasses read in this open are reported before the class
    // that names them.
    if (OnClassLoaded)
        OnClassLoaded(*cls);
}
