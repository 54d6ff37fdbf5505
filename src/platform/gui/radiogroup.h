#pragma once

#include <QGroupBox>

class QButtonGroup;
class QRadioButton;
class QVBoxLayout;

// A framed group of radio buttons chosen by index, as the dialogs use for their
// one-of-several options.
class TRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit TRadioGroup(const QString &caption, const QStringList &items = {}, QWidget *parent = nullptr);

    void SetItems(const QStringList &items);
    QStringList Items() const;
    int Count() const;
    QRadioButton *Button(int index) const;

    // The checked button's index, -1 when none is checked.
    int ItemIndex() const;
    void SetItemIndex(int index);

signals:
    void ItemIndexChanged(int index);

private:
    QButtonGroup *FGroup;
    QVBoxLayout *FLayout;
};
