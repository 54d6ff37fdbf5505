#pragma once

#include "editors/insight/templates.h"

#include <QDialog>
#include <QFont>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QTreeWidget;
class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;
class QTabWidget;
class QVBoxLayout;
class TVRegistry;

// The studio's options dialog ("Options"): the settings of the class editor, code completion,
// compile flags, code editor, global viewer and CSP root. Every showing reloads the controls
// from the settings (LoadSettings); OK writes them back (Apply).
class TOptionsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TOptionsForm(TVRegistry &settings, QWidget *parent = nullptr);

    // Reads every setting the dialog shows into its controls and turns to the first page.
    void LoadSettings();
    // Writes every setting the dialog shows, in the settings' order.
    void Apply();
    // Set by Apply: one of the class explorer's four options changed.
    bool ExplorerOptionsChanged() const { return FExplorerOptionsChanged; }

    QTabWidget *Pages() const { return FPages; }
    QCheckBox *Box(const QString &name) const;
    QSpinBox *FetchEdit() const { return FFetchEdit; }
    QSpinBox *LenEdit() const { return FLenEdit; }
    QSlider *DelayTrack() const { return FDelay; }
    QLineEdit *CSPRootEdit() const { return FCSPRoot; }
    QLineEdit *TabSizeEdit() const { return FTabSize; }
    QFont CodeEditorFont() const { return FCodeFont; }
    QFont GlobalViewerFont() const { return FGlobalFont; }

    // The "Default" button's URL of the server's web root; the dialog leaves the root empty
    // without it.
    std::function<QString()> DefaultCSPRoot;
    // The font dialog; test seam. True when the user chose a font.
    std::function<bool(QFont &font)> ChooseFont;
    // The global viewer's font changed in the font dialog: applied at once, whatever the options
    // dialog's answer.
    std::function<void(const QFont &font)> GlobalViewerFontChosen;
    // Code completion as the OK leaves it: automatic activation and its delay in milliseconds.
    std::function<void(bool automatic, int delay)> CodeCompletionChanged;

    // The code templates the page edits: a working copy of the store's three lists, written back
    // and saved by Apply when a template changed (a failed save is told, the copy is kept).
    void SetTemplates(TCodeInsightAdaptor *store);
    bool TemplatesChanged() const { return FTemplatesChanged; }
    const TCodeInsightList &TemplateList(int language) const { return FTemplateLists[language]; }
    // The template page's commands: a new template "NewTemplate" selected for editing, and the
    // removal of the selected one.
    void AddTemplate();
    void DeleteTemplate();

    // Buttons, by what they do.
    void ChangeCodeEditorFont();
    void ChangeGlobalViewerFont();
    void FillDefaultCSPRoot();

private:
    QWidget *ClassEditorPage();
    QWidget *CodeTemplatesPage();
    QWidget *CodeCompletePage();
    QWidget *CompileOptionsPage();
    QWidget *CodeEditorPage();
    QWidget *GlobalEditorPage();
    QWidget *CSPPage();
    QCheckBox *AddBox(QWidget *parent, const char *name, const QString &caption);
    void ShowTemplates();
    void ShowTemplate();
    void EditTemplate();
    void ShowFont(QLabel *panel, const QFont &font);
    // The font panel "pnl<name>" and its "Change..." button "btn<name>".
    QLabel *FontRow(QVBoxLayout *layout, const QString &name, const QString &buttonName,
                    void (TOptionsForm::*change)());

    TVRegistry &FSettings;
    QTabWidget *FPages = nullptr;
    QSpinBox *FFetchEdit = nullptr;
    QSpinBox *FLenEdit = nullptr;
    QSlider *FDelay = nullptr;
    QLineEdit *FCSPRoot = nullptr;
    QLineEdit *FTabSize = nullptr;
    QLabel *FCodeFontPanel = nullptr;
    QLabel *FGlobalFontPanel = nullptr;
    QWidget *FTemplatesGroup = nullptr;
    QComboBox *FTemplateLanguage = nullptr;
    QTreeWidget *FTemplateTree = nullptr;
    QLineEdit *FTemplateName = nullptr;
    QLineEdit *FTemplateDescription = nullptr;
    QPlainTextEdit *FTemplateCode = nullptr;
    TCodeInsightAdaptor *FTemplateStore = nullptr;
    TCodeInsightList FTemplateLists[3];
    bool FTemplatesChanged = false;
    bool FShowingTemplate = false;
    QFont FCodeFont;
    int FCodeFontCharSet = 0;
    QFont FGlobalFont;
    int FGlobalFontCharSet = 0;
    bool FExplorerOptionsChanged = false;
};
