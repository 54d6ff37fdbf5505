#pragma once

#include <QByteArrayList>
#include <QDialog>

#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;

// "Tolvan Reports": the reports the server keeps for a form class, to pick one to open (the name
// cannot be typed) or to type a new name to save under (a name already listed is refused).
class TReportsForm : public QDialog
{
    Q_OBJECT
public:
    // Lists the reports of a class (the server's names less the class's prefix).
    using TLister = std::function<QByteArrayList(const QByteArray &ClassName)>;

    TReportsForm(TLister lister, QWidget *parent = nullptr);

    QByteArray ClassName;
    QString ReportName;
    void SetNewMode(bool NewMode);
    bool NewMode() const { return FNewMode; }

    QListWidget *Reports() const { return FReports; }
    QLineEdit *NameEdit() const { return FName; }
    QPushButton *OkButton() const { return FOk; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Confirm();

    TLister FLister;
    bool FNewMode = false;
    QListWidget *FReports = nullptr;
    QLineEdit *FName = nullptr;
    QPushButton *FOk = nullptr;
};
