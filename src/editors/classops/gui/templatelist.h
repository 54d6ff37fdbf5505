#pragma once

#include <QString>

class QListWidget;
class QDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TClassTemplates;

// Fills a template list box from the server with the filter box's text of this moment; the
// template chosen before stays chosen when it is still listed.
void FillTemplateList(TClassTemplates &templates, QListWidget *list, const QLineEdit *filter);
// Shows the class and the description of the template chosen in the list; false when none is.
bool ShowTemplateDetails(TClassTemplates &templates, const QListWidget *list, QLabel *className,
                         QPlainTextEdit *description);
// The filter box of the template lists.
QLineEdit *NewTemplateFilter();
// The dialog's OK and Cancel row: Cancel closes the dialog with Cancel; the caller connects OK.
QHBoxLayout *NewOkCancelRow(QDialog *dialog, const QString &okText, const QString &okName, QPushButton **ok);
