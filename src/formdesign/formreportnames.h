#pragma once

#include "classmodel/formreports.h"

#include <QByteArray>
#include <QByteArrayList>

class TWorkspace;

// The reports of a form class, as the class's design and the server name them.

// Appends the report names of a loaded form class's design to List: for each report component
// its ReportForm value when that is a stored name, an empty name when it holds the report itself.
// ETolvanUserError "Class '<name>' not found!" when the class is not loaded. Optimized is the
// setting "GenerateOptimizedInitialization".
void GetFormReportNames(const TWorkspace &Workspace, const QByteArray &ClassName, bool Optimized,
                        QByteArrayList &List);

class TMConnect;

// The bytes of one report of a form class kept on the server; empty when there is none.
QByteArray LoadFormReport(TMConnect &Connection, const QByteArray &ClassName, const QByteArray &Report);
