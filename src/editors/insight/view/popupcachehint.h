#pragma once
// The parameter hint: a small tooltip-like window under the caret line listing a call's
// parameters, the current one in bold, wrapping at a maximum width, hiding by itself after a
// while.

#include <QFont>
#include <functional>
#include <QPoint>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class TPopupCacheHint : public QWidget
{
    Q_OBJECT
public:
    explicit TPopupCacheHint(QWidget *parent = nullptr);

    static const QString NoParametersText;  // "* No parameters expected *"

    QStringList Params;
    QChar ParamSeparator = u',';
    QPoint Position;    // screen point: left, top
    int Highlight = 1;  // 1-based
    int HintWidth = 0, HintHeight = 0;
    int MaxWidth = 0;   // 0: the screen's width at the first measurement
    int HideDelay = 0;  // milliseconds; 0 means 50000
    QFont Font;
    bool Shown = false;

    // Splits text into parts and measures the window.
    void SetParams(const QString &text);
    // Shows the window with part index bold, or hides it when index is past the last part.
    void ShowHint(int index);
    void HideHint();
    int ParamCount() const { return int(Params.size()); }
    void StartHideTimer(int milliseconds);
    // The screen's width the window keeps within.
    std::function<int()> ScreenWidth;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont BoldFont() const;
    QTimer FHideTimer;
};
