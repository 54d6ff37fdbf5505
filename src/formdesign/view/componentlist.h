#pragma once

#include <QComboBox>

class TDesignerHost;

// The component list above the inspector: the form and every named component as
// "Name: Class", following the designer's selection; choosing one selects it on the form.
class TComponentList : public QComboBox
{
    Q_OBJECT
public:
    explicit TComponentList(TDesignerHost &host, QWidget *parent = nullptr);
    // The component names in list order.
    QByteArrayList Names() const;

private:
    void Fill();
    void FollowSelection();

    TDesignerHost &FHost;
    bool FFilling = false;
};
