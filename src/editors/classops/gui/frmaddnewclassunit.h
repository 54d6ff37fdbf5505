#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class TClassTemplates;

// "Создать новый класс": the user picks a template and types the new class's name; on OK the
// caller copies the template's class under that name.
class TFrmAddNewClassUnit : public QDialog
{
    Q_OBJECT
public:
    TFrmAddNewClassUnit(TClassTemplates &templates, QWidget *parent = nullptr);

    QLineEdit *EditNewClassName() const { return FEditNewClassName; }
    QLabel *LabelClassName() const { return FLabelClassName; }
    QListWidget *TempList() const { return FTempList; }
    QLineEdit *EditFoundTemp() const { return FEditFoundTemp; }
    QPlainTextEdit *Description() const { return FDescription; }

    void LoadTempList();
    void TempListClick();
    void btnOKClick();

    std::function<void(const QString &)> ShowMessage;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TClassTemplates &FTemplates;
    QLineEdit *FEditNewClassName;
    QLabel *FLabelClassName;
    QListWidget *FTempList;
    QLineEdit *FEditFoundTemp;
    QPlainTextEdit *FDescription;
};
