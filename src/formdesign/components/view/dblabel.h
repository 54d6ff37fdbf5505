#pragma once

#include "formdesign/components/view/dbcontrol.h"

#include <QLabel>

// A label showing a field's display text as plain text (an ampersand shows as itself). It
// shows its field on every data event; a label whose data set is closed keeps its caption.
class TDBLabel : public TDBControl<QLabel>
{
    Q_OBJECT
public:
    explicit TDBLabel(QWidget *parent = nullptr);
    // Always False: accelerator characters are never interpreted.
    bool ShowAccelChar() const { return false; }
    void SetShowAccelChar(bool) {}

protected:
    void ShowValue(TFField *field, TBindState state) override;
};
