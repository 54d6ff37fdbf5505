#pragma once

#include <QObject>

// The report designer of designed reports, created once by the main window with its close query
// on; the form design work binds its report load and save.
class TReportDesigner : public QObject
{
    Q_OBJECT
public:
    explicit TReportDesigner(QObject *parent = nullptr);
    bool CloseQuery = true;
};
