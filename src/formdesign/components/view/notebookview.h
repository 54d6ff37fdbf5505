#pragma once

#include "platform/forms/formobject.h"

#include <QStackedWidget>

class TFormClassRegistry;

// A notebook of a designed form: one page per stored page block ("object TPage"), showing the
// page its PageIndex names. Each page is a plain frame named after its caption; the controls
// placed on a page are its children.
class TNotebookView : public QStackedWidget
{
    Q_OBJECT
public:
    explicit TNotebookView(QWidget *parent = nullptr);
    // Takes the stored pages and the shown page; pages that stay keep their widgets.
    void Show(const TFormClassRegistry &registry, const TFormObject &notebook);
    // The caption of the page shown, empty without pages.
    QString ShownPage() const;
};
