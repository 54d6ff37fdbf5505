#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class QTimer;

// The About box: the product's title picture, the copyright and version lines and OK. Typing
// "TEAM" or "DEVELOPERS" with Alt held on OK rolls the credits upwards; OK during the roll
// stops it instead of closing the box.
class TAboutForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int StepMs = 20;
    static constexpr int PauseMs = 5000;
    static constexpr int StopY = 10;

    explicit TAboutForm(QWidget *parent = nullptr);
    ~TAboutForm() override;

    QLabel *lblCompany = nullptr;
    QLabel *lblVersion = nullptr;
    QPushButton *OKButton = nullptr;

    // "Version <product version> (Build <file version>)" from the version lines.
    static QString VersionLine(const QStringList &versionInfo);
    static QString VersionValue(const QStringList &versionInfo, const QString &key);
    // The header line, the staff and the maker's line.
    static QStringList CreditLines();

    bool Idle() const { return FIdle; }
    bool Stopped() const { return FStop; }
    QString Typed() const { return FTyped; }
    // The credits' current offset from the top of the picture.
    int CreditsY() const { return FY; }

    void FormShow();
    void SpeedButton1Click();
    // A key released on OK.
    void Button1KeyUp(int key, Qt::KeyboardModifiers modifiers, const QString &text);
    void RollCredits();
    // Escape while the credits roll stops them and keeps the box open.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Step();
    void EndCredits();

    bool FIdle = true;
    bool FStop = false;
    QString FTyped;
    QTimer *FTimer;
    QPixmap *FCredits = nullptr;
    int FY = 0;
    bool FPausing = false;
};
