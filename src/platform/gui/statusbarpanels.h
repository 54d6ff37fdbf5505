#pragma once

#include <QFrame>
#include <QList>
#include <QString>

class QLabel;
class QProgressBar;
class QHBoxLayout;

enum class TStatusPanelStyle {
    Text,
    Gauge, // a progress gauge, 0 to 100
};

struct TStatusPanelDef
{
    int Width = 50;
    TStatusPanelStyle Style = TStatusPanelStyle::Text;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool Bevel = true; // a lowered frame around the panel
    bool Enabled = true;
    QString Text;
    QString Hint;
};

// A status bar of fixed-width panels addressed by index: text panels, indicator panels and a
// progress gauge. Panel 0 conventionally shows status messages and the long part of hints.
// Out-of-range indexes are ignored on writing and read as empty.
class TStatusBarPanels : public QFrame
{
    Q_OBJECT
public:
    explicit TStatusBarPanels(QWidget *parent = nullptr);

    int AddPanel(const TStatusPanelDef &def);
    int PanelCount() const { return int(FPanels.size()); }

    QString PanelText(int index) const;
    void SetPanelText(int index, const QString &text);
    int PanelWidth(int index) const;
    void SetPanelWidth(int index, int width);
    bool PanelEnabled(int index) const;
    void SetPanelEnabled(int index, bool enabled);
    bool PanelBevel(int index) const;
    void SetPanelBevel(int index, bool bevel);
    QString PanelHint(int index) const;
    TStatusPanelStyle PanelStyle(int index) const;
    QFrame *PanelWidget(int index) const;

    // The gauge of a gauge panel; -1 for other panels.
    int GaugePosition(int index) const;
    void SetGaugePosition(int index, int position);

    // Progress on the first gauge panel: Begin enables it with a lowered bevel, Set moves it,
    // End puts it back to 0 and disables it (the bevel stays).
    void ProgressBegin();
    void ProgressSet(int position);
    void ProgressEnd();
    int GaugePanel() const;

    // Shows the long part of a hint in panel 0.
    void ShowHint(const QString &hint);
    // Shows the status tips of Window's menus and controls in panel 0, as a status bar of
    // a main window would.
    void TrackStatusTips(QWidget *window);

signals:
    void PanelDoubleClicked(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TPanel
    {
        TStatusPanelDef Def;
        QFrame *Frame = nullptr;
        QLabel *Label = nullptr;
        QProgressBar *Gauge = nullptr;
    };
    const TPanel *Panel(int index) const;
    TPanel *Panel(int index);

    QHBoxLayout *FLayout;
    QList<TPanel> FPanels;
};
