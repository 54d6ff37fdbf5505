#pragma once

#include "platform/report/reportengine.h"
#include "platform/report/view/frdesignersettings.h"

#include <QDialog>

class QAction;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

// The report designer's dialog: the report's pages, bands and objects as a tree, the chosen
// item's properties, the form's data sets with their fields for insertion, and the commands of
// the tool bar. It works on a copy of the report; Report() gives the result after OK.
class TfrDesignerForm : public QDialog
{
    Q_OBJECT
public:
    TfrDesignerForm(const TfrDesignerSettings &designer, const TfrReport &report, const TfrDataSetList &dataSets,
                    QWidget *parent = nullptr);

    const TfrReport &Report() const { return FReport; }
    QAction *Action(const QString &objectName) const;
    QTreeWidget *ReportTree() const { return FTree; }
    QTreeWidget *DataSetTree() const { return FDataSets; }
    // Chooses a page, band or object of the tree (band or view -1 for none).
    void SelectItem(int page, int band = -1, int view = -1);
    // Chooses a field of the data set list.
    void SelectField(const QString &dataSet, const QString &field);

private:
    struct TPath
    {
        int Page = -1, Band = -1, View = -1;
    };
    QAction *AddAction(const QString &name, const QString &text, void (TfrDesignerForm::*slot)());
    void Rebuild();
    void UpdateCaption();
    void UpdateCommands();
    void ShowProperties();
    void StoreProperties();
    TPath Current() const;
    TfrPage *CurrentPage();
    TfrBand *CurrentBand();
    TfrView *CurrentView();
    QString NewViewName(TfrViewKind kind) const;
    void AddView(TfrViewKind kind, const QString &text, const QRect &bounds);
    void AddBand(TfrBandType type);

    void NewReport();
    void OpenReport();
    void SaveReport();
    void SaveReportAs();
    void Save(bool saveAs);
    void Preview();
    void AddPage();
    void DeletePage();
    void AddTitle() { AddBand(TfrBandType::btReportTitle); }
    void AddMaster() { AddBand(TfrBandType::btMasterData); }
    void AddFooter() { AddBand(TfrBandType::btPageFooter); }
    void AddMemo();
    void AddPicture();
    void AddLine();
    void DeleteObject();
    void InsertField();

    const TfrDesignerSettings &FDesigner;
    TfrReport FReport;
    TfrDataSetList FDataSetList;
    bool FFilling = false;
    QToolBar *FToolBar = nullptr;
    QTreeWidget *FTree = nullptr;
    QTreeWidget *FDataSets = nullptr;
    QFormLayout *FProps = nullptr;
    QSpinBox *FPageWidth = nullptr, *FPageHeight = nullptr, *FMargin = nullptr;
    QSpinBox *FBandHeight = nullptr;
    QComboBox *FBandDataSet = nullptr;
    QLineEdit *FName = nullptr;
    QSpinBox *FLeft = nullptr, *FTop = nullptr, *FWidth = nullptr, *FHeight = nullptr;
    QPlainTextEdit *FText = nullptr;
};

// The preview of a prepared report: its pages one at a time, printing and PDF output.
class TfrPreviewForm : public QDialog
{
    Q_OBJECT
public:
    TfrPreviewForm(const QList<TfrPreparedPage> &pages, const QString &title, QWidget *parent = nullptr);
    const QList<TfrPreparedPage> &Pages() const { return FPages; }
    int PageIndex() const { return FIndex; }
    QAction *Action(const QString &objectName) const;
    QLabel *PageView() const { return FView; }

private:
    void ShowPage(int index);
    void Print();
    void SavePdf();

    QList<TfrPreparedPage> FPages;
    int FIndex = 0;
    QLabel *FView = nullptr;
    QLabel *FPageLabel = nullptr;
};
