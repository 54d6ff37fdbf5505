#pragma once

#include "editors/query/querytext.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

class TFrmSqlQueryUnit;
class TClassSelectionService;
class TLoadedClassService;
class TMemberService;
class TStudioShell;

// The query tools as the window offers them: the query wizard on the Class menu (a new query
// for the current class), the query viewer and the SQL builder on the Tools menu. The windows
// take what they know of classes from the loaded classes (own and inherited members) and the
// server; this class feeds them and takes the wizard's query into the class.
class TQueryTools : public QObject
{
public:
    TQueryTools(TStudioShell &shell, TLoadedClassService &classes, TClassSelectionService &selection,
                TMemberService &members);

    // The properties the query wizard offers for a class: own and inherited, single-valued.
    QList<TWizardProperty> WizardProperties(const QByteArray &ClassName);

private:
    void NewQueryByWizard();
    void ShowQueryViewer();
    void ShowSqlBuilder();

    TStudioShell &FShell;
    TLoadedClassService &FClasses;
    TClassSelectionService &FSelection;
    TMemberService &FMembers;
    QPointer<TFrmSqlQueryUnit> FSqlBuilder;
};
