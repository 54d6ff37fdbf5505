#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TClassTemplates;

// "Добавить класс в шаблоны": stores the class chosen in the class tree as a template (name and
// description) and, on its second page, lists the templates and deletes them.
class TFrmAddNewClassToTemplateUnit : public QDialog
{
    Q_OBJECT
public:
    TFrmAddNewClassToTemplateUnit(TClassTemplates &templates, QWidget *parent = nullptr);

    // The class to store; "---" until the caller sets it.
    void SetClassName(const QString &className);

    QLabel *LabelClassName() const { return FLabelClassName; }
    QLineEdit *Name() const { return FName; }
    QPlainTextEdit *Description() const { return FDescription; }
    QListWidget *TempList() const { return FTempList; }
    QLineEdit *EditFoundTemp() const { return FEditFoundTemp; }
    QTabWidget *Pages() const { return FPages; }

    void LoadTempList();
    void TempListClick();
    void TempListDblClick();
    void ButtonOKClick();
    void ButtonDeleteClick();

    // Test seams: a message, and a Yes/No question (true for Yes).
    std::function<void(const QString &)> ShowMessage;
    std::function<bool(const QString &)> Ask;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TClassTemplates &FTemplates;
    QTabWidget *FPages;
    QLabel *FLabelClassName;
    QLineEdit *FName;
    QPlainTextEdit *FDescription;
    QListWidget *FTempList;
    QLineEdit *FEditFoundTemp;
};
