#pragma once

#include "formdesign/designdocument.h"

#include <QDialog>

class QButtonGroup;
class QListWidget;
class QSpinBox;
class TFormDesigner;

// The layout dialogs of the Edit menu on the Design page. Each works on the designer's
// selection (or form), and on OK makes its change as one undoable edit.

// Align...: the selected components' left sides, centres, right sides, equal spacing or the
// window's centre, horizontally and vertically.
class TAlignDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TAlignDialog(QWidget *parent = nullptr);
    TDesignDocument::THorzAlign Horizontal() const;
    TDesignDocument::TVertAlign Vertical() const;
    void SetHorizontal(TDesignDocument::THorzAlign value);
    void SetVertical(TDesignDocument::TVertAlign value);
    bool Apply(TFormDesigner &designer) const;

private:
    QButtonGroup *FHorizontal;
    QButtonGroup *FVertical;
};

// Size...: width and height of the selected controls: unchanged, shrunk to the smallest, grown
// to the largest, or a value.
class TSizeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TSizeDialog(QWidget *parent = nullptr);
    void SetWidth(TDesignDocument::TSizeMode mode, int value = 0);
    void SetHeight(TDesignDocument::TSizeMode mode, int value = 0);
    bool Apply(TFormDesigner &designer) const;

private:
    QButtonGroup *FWidthMode;
    QButtonGroup *FHeightMode;
    QSpinBox *FWidth;
    QSpinBox *FHeight;
};

// Scale...: every position and size of the form by a percentage (25 to 400).
class TScaleDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TScaleDialog(QWidget *parent = nullptr);
    QSpinBox *Factor() const { return FFactor; }
    bool Apply(TFormDesigner &designer) const;

private:
    QSpinBox *FFactor;
};

// A list whose order the user changes with Up and Down (creation order, tab order).
class TOrderDialog : public QDialog
{
    Q_OBJECT
public:
    TOrderDialog(const QString &title, const QString &listName, const QByteArrayList &names, QWidget *parent);
    QListWidget *List() const { return FList; }
    QByteArrayList Order() const;
    // Moves the current item one place up (-1) or down (+1).
    void MoveCurrent(int step);

private:
    QListWidget *FList;
};

// Creation Order...: the order in which the form's non-visual components are created.
class TCreationOrderDialog : public TOrderDialog
{
    Q_OBJECT
public:
    TCreationOrderDialog(const TFormDesigner &designer, QWidget *parent = nullptr);
    bool Apply(TFormDesigner &designer) const;
};

// Tab Order...: the tab order of the controls of the selected container (the form when a
// control or nothing is selected, the control's parent when it is no container).
class TTabOrderDialog : public TOrderDialog
{
    Q_OBJECT
public:
    TTabOrderDialog(const TFormDesigner &designer, QWidget *parent = nullptr);
    static QByteArray Container(const TFormDesigner &designer);
    bool Apply(TFormDesigner &designer) const;

private:
    QByteArray FContainer;
};
