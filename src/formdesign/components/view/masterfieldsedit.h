#pragma once

#include <QDialog>

#include <optional>

class QListWidget;
class QPushButton;
class TFDataSet;
class TFormClassRegistry;
struct TFormObject;

// The MasterFields editor: the master data set's field names with check boxes.
class TMasterFieldsEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TMasterFieldsEdit(QWidget *parent = nullptr);

    QListWidget *CheckListBox1;
    QPushButton *Button1;
    QPushButton *Button2;

    void SetChoices(const QStringList &names, const QList<bool> &checked);
    QList<bool> Checked() const;
};

// The MasterFields property editor's dialog operation on dataSet: an error box when there is no
// master to choose from; else the dialog, and on OK MasterFields becomes the checked names in
// list order. True when MasterFields was written.
bool EditMasterFields(TFDataSet &dataSet, QWidget *parent = nullptr);

// The dialog of a design's property that the inspector edits in one (TDesignRow::Dialog): the
// MasterFields editor on the data set the component is, its master as the design names it. The
// new value on OK; nothing on Cancel, on an error box or for another property.
std::optional<QString> EditDesignProperty(const TFormObject &form, const TFormObject &component,
                                          const QByteArray &path, QWidget *parent,
                                          const TFormClassRegistry &registry);
