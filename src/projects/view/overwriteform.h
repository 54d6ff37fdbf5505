#pragma once

// The question before an existing item is replaced: "&Yes", "Yes to &All", "&No" and "&Cancel".
// The dialog closes with the answer's code of OverwriteAnswer (Escape and closing answer Cancel),
// so a caller keeps the code across its items and stops asking after Yes to All.

#include "projects/overwriteanswer.h"

#include <QDialog>

#include <functional>

class QLabel;

class TOverwriteForm : public QDialog
{
    Q_OBJECT
public:
    explicit TOverwriteForm(QWidget *parent = nullptr);

    QLabel *MessageLabel() const { return lblMessage; }

    // Shows the question modally through Run (exec() when unset) and answers its code: Yes,
    // YesToAll, No or Cancel.
    int Ask(const QString &Caption, const QString &Message, const std::function<int(QDialog *dialog)> &Run = {});

    void reject() override;

private:
    QLabel *lblMessage;
};
