#include "formdesign/formdesigner.h"

TFormDesigner::TFormDesigner(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("FormDesigner")); }
