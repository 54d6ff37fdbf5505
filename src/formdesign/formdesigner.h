#pragma once

#include "formdesign/designerhost.h"

class QWidget;
class TDesignDocument;
class TFormClassRegistry;

// The form designer of the "Design" page: it holds the designed form (a TDesignDocument), the
// selection and the designer's settings, and offers them to the inspector, the component list,
// the palette and the code designer bridge as their TDesignerHost. The main window creates it
// (active, snapping to the grid) and hands it the design form widget that shows the design.
class TFormDesigner : public TDesignerHost
{
    Q_OBJECT
public:
    explicit TFormDesigner(QObject *parent = nullptr);
    TFormDesigner(const TFormClassRegistry &registry, QObject *parent);
    ~TFormDesigner() override;

    TDesignDocument *Document() const { return FDocument; }

    void SetDesignedForm(QWidget *form) { FForm = form; }
    QWidget *DesignedForm() const { return FForm; }
    bool Active() const { return FActive; }
    void SetActive(bool active) { FActive = active; }
    bool SnapToGrid = true;
    int GridSize = 8;
    bool ShowCaptions = true;

    // The pending palette class (empty without a palette).
    QByteArray PendingClass() const;

    // ---- TDesignerHost
    const TFormObject &Form() const override;
    bool ReadOnly() const override;
    void SetReadOnly(bool readOnly);
    void PermitChange() override;
    QByteArrayList Selection() const override { return FSelection; }
    void Select(const QByteArrayList &Names) override;
    void SetProperty(const QByteArrayList &Components, const QByteArray &PropertyPath,
                     const TFormValue &Value) override;
    QByteArray InsertComponent(const QByteArray &ClassName, const QByteArray &ParentName,
                               const QPoint &Position) override;
    void RenameComponent(const QByteArray &OldName, const QByteArray &NewName) override;
    void DeleteComponents(const QByteArrayList &Names) override;
    void ChangeTogether(const std::function<void()> &Steps) override;
    void SetChildren(const QByteArray &Component, const QString &Text, const QList<TFormObject> &Children) override;

private:
    // After a refused edit: why, as the user reads it.
    [[noreturn]] void Refused() const;

    TDesignDocument *FDocument = nullptr;
    QWidget *FForm = nullptr;
    QByteArrayList FSelection;
    bool FActive = false;
};
