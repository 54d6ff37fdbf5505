#pragma once

#include "formdesign/components/view/dbcontrol.h"

#include <QImage>
#include <QLabel>

// An image of a blob field: the bitmap at the start of the field's stream. Always read-only: a
// change of the picture shows the field again (and showing it does not start over).
class TDBImage : public TDBControl<QLabel>
{
    Q_OBJECT
public:
    explicit TDBImage(QWidget *parent = nullptr);
    bool ReadOnly() const { return true; }
    void SetReadOnly(bool) {}
    const QImage &Picture() const { return FPicture; }
    // Replaces the picture; its change notice is the user change.
    void SetPicture(const QImage &picture);

protected:
    void ShowValue(TFField *field, TBindState state) override;
    bool IsReadOnly() const override { return true; }

private:
    QImage FPicture;
};
