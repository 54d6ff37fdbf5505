#include "mainwindow/aboutform.h"

#include "connection/environment.h"
#include "platform/buildinfo.h"
#include "platform/producttitle.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TAboutForm::TAboutForm(QWidget *parent) : QDialog(parent), FTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About Tolvan Developer"));
    setFixedSize(420, 260);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QString::fromLatin1(KestrinProductTitle), this);
    QFont big = title->font();
    big.setPointSize(18);
    big.setBold(true);
    title->setFont(big);
    layout->addWidget(title);
    lblCompany = new QLabel(this);
    lblCompany->setObjectName(QStringLiteral("lblCompany"));
    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    layout->addWidget(lblCompany);
    layout->addWidget(lblVersion);
    layout->addStretch();
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setDefault(true);
    OKButton->installEventFilter(this);
    layout->addWidget(OKButton, 0, Qt::AlignRight);
    connect(OKButton, &QPushButton::clicked, this, &TAboutForm::SpeedButton1Click);
    connect(FTimer, &QTimer::timeout, this, &TAboutForm::Step);
}

// FCredits is a plain pixmap outside Qt's parent ownership, so it is deleted here; the timer and
// the widgets are children of the dialog.
TAboutForm::~TAboutForm() { delete FCredits; }

void TAboutForm::reject()
{
    FStop = true;
    if (FIdle)
        QDialog::reject();
    else
        EndCredits();
}

QString TAboutForm::VersionValue(const QStringList &versionInfo, const QString &key)
{
    // The "=" is part of the prefix so that a longer key with the same beginning does not match.
    // With key "FileVersion", the line "FileVersion=12" gives "12".
    const QString prefix = key + QLatin1Char('=');
    for (const QString &line : versionInfo)
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    return {};
}

QString TAboutForm::VersionLine(const QStringList &versionInfo)
{
    // Both values go into one arg call, so a "%1" inside the first value would not be replaced by
    // the second.
    return QStringLiteral("Version %1 (Build %2)")
        .arg(VersionValue(versionInfo, QStringLiteral("ProductVersion")),
             VersionValue(versionInfo, QStringLiteral("FileVersion")));
}

QStringList TAboutForm::CreditLines()
{
    return {QString::fromLatin1(KestrinProductTitle) + QStringLiteral(" Staff:"),
            QStringLiteral("Design and programming"),
            QStringLiteral("The Kestrin developers"),
            QStringLiteral("Testing"),
            QStringLiteral("Everyone who filed an issue"),
            QStringLiteral("Dorvel Soft")};
}

void TAboutForm::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TAboutForm::FormShow()
{
    setWindowTitle(QString::fromLatin1(KestrinProductTitle));
    QStringList info;
    GetVersionInfoStrings(info);
    // The build is the source revision this program was built from.
    info.removeIf([](const QString &line) { return line.startsWith(QLatin1String("FileVersion=")); });
    info << QStringLiteral("FileVersion=") + KestrinBuild();
    lblCompany->setText(VersionValue(info, QStringLiteral("LegalCopyright")));
    lblVersion->setText(VersionLine(info));
    FIdle = true;
}

void TAboutForm::SpeedButton1Click()
{
    // During a roll the first click ends it and a second click closes the box.
    FStop = true;
    if (FIdle)
        accept();
    else
        EndCredits();
}

void TAboutForm::closeEvent(QCloseEvent *event)
{
    FStop = true;
    // QDialog::closeEvent calls reject(), which closes the box only while FIdle is true. Ending
    // the roll first makes the window's close button work in the middle of a roll.
    EndCredits();
    QDialog::closeEvent(event);
}

bool TAboutForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == OKButton && event->type() == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        Button1KeyUp(key->key(), key->modifiers(), key->text());
    }
    // The event is passed on, so the button still handles its own key release.
    return QDialog::eventFilter(watched, event);
}

void TAboutForm::Button1KeyUp(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    if (key == Qt::Key_Escape) {
        FStop = true;
        return;
    }
    // A key released without Alt starts the word again. The whole buffer is compared, so "XTEAM"
    // does not match "TEAM" and needs such a restart.
    if (!(modifiers & Qt::AltModifier)) {
        FTyped.clear();
        return;
    }
    // With Alt held the key's text may be empty; the key code of a letter is its capital.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        FTyped += QChar(key);
    else
        FTyped += text.toUpper();
    if ((FTyped == QLatin1String("TEAM") || FTyped == QLatin1String("DEVELOPERS")) && FIdle)
        RollCredits();
}

void TAboutForm::RollCredits()
{
    if (!FIdle)
        return;
    FIdle = false;
    FStop = false;
    FTyped.clear();
    // OK stops being the cancel button: Escape only stops the roll.
    const QStringList lines = CreditLines();
    QFont font = this->font();
    font.setPointSize(12);
    font.setBold(true);
    const int lineHeight = QFontMetrics(font).height();
    delete FCredits;
    FCredits = new QPixmap(width(), 2 * lineHeight * int(lines.size()));
    FCredits->fill(Qt::black);
    {
        // The block ends the painter before the pixmap is used for display.
        QPainter painter(FCredits);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // Lines are one and a half line heights apart: a height of 20 gives a step of 30.
        const int step = lineHeight + qRound(lineHeight / 2.0);
        int y = 0;
        for (int i = 0; i < lines.size() - 1; ++i) {
            y = step * i;
            painter.drawText(QRect(0, y, width(), lineHeight), Qt::AlignHCenter, lines[i]);
        }
        QFont last = font;
        last.setBold(false);
        last.setPointSize(14);
        painter.setFont(last);
        painter.setPen(Qt::blue);
        painter.drawText(QRect(0, y + FCredits->height() / 2, width(), 2 * lineHeight), Qt::AlignHCenter, lines.last());
    }
    // The roll starts just below the visible area: FY goes from 260 to 10 in 250 steps of 20 ms,
    // about five seconds.
    FY = height();
    FPausing = false;
    FTimer->start(StepMs);
    update();
}

void TAboutForm::Step()
{
    if (FStop) {
        EndCredits();
        return;
    }
    if (FPausing) {
        EndCredits();
        return;
    }
    if (FY > StopY) {
        --FY;
        update();
        return;
    }
    // Restarting the timer with PauseMs makes the next timeout come five seconds later; that call
    // finds FPausing set and ends the roll.
    FPausing = true;
    FTimer->start(PauseMs);
}

// May be called with no roll running: stopping a stopped timer and deleting a null pixmap do
// nothing. The null pointer makes paintEvent draw the plain box again.
void TAboutForm::EndCredits()
{
    FTimer->stop();
    delete FCredits;
    FCredits = nullptr;
    FPausing = false;
    FIdle = true;
    update();
}

void TAboutForm::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    if (!FCredits)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.drawPixmap(1, FY, *FCredits);
}
