#pragma once

#include "editors/search/view/searchoptionsform.h"

// "Find Text": asks for the text to find and the search options. The dialog only collects the
// request; the find commands do the searching.
class TFindForm : public TSearchOptionsForm
{
    Q_OBJECT
public:
    explicit TFindForm(QWidget *parent = nullptr);

public slots:
    void btnOKClick();
};
