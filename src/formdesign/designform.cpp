/*
 * Builds an empty widget under the fixed object name DesignForm.
 */
#include "formdesign/designform.h"

TDesignForm::TDesignForm(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("DesignForm")); }
