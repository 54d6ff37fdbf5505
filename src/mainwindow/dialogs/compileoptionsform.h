#pragma once

#include <QDialog>

class QCheckBox;
class TVRegistry;

// "Compile options": the compile flags alone, also opened from the multi-class compile and the
// project import. Showing reads "CompileOptions"; "&OK" writes it.
class TCompileOptionsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TCompileOptionsForm(TVRegistry &settings, QWidget *parent = nullptr);

    void LoadSettings();
    void Apply();
    QCheckBox *Box(const QString &name) const;

private:
    TVRegistry &FSettings;
};

// The group "Compile Flags" with one check box per flag, shared by both dialogs that edit them.
QWidget *CreateCompileFlagBoxes(QWidget *parent);
// Checks each box of the group exactly when its letters occur in the text.
void ShowCompileFlags(QWidget *group, const QString &compileOptions);
// The boxes' states in the flags' order.
QList<bool> CheckedCompileFlags(QWidget *group);
