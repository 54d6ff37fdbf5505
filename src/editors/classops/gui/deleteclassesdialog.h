#pragma once

#include "editors/classops/classoperations.h"

#include <QByteArrayList>
#include <QDialog>

class QListWidget;

// "Delete classes...": the classes of the namespace as "Name.cls" items; several may be chosen.
class TDeleteClassesDialog : public QDialog
{
    Q_OBJECT
public:
    // Proposed is chosen at the start when listed.
    TDeleteClassesDialog(const QByteArrayList &classNames, const QByteArray &proposed, QWidget *parent = nullptr);

    QListWidget *Items() const { return FItems; }
    // The chosen items as listed, with their ".cls".
    QByteArrayList Chosen() const;

private:
    QListWidget *FItems;
};

// The question before each class is deleted, with Yes to All.
TClassOperations::TDeleteAnswer AskDeleteClass(QWidget *parent, const QString &question);
