#include "formdesign/reportdesigner.h"

TReportDesigner::TReportDesigner(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("frDesigner1")); }
