#pragma once

#include <QPixmap>
#include <QWidget>

// The splash shown while the main window is being built: a borderless window centred on the
// desktop that shows the logo. Closing it frees it; the main window closes it when it shows.
class TLogoForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int LogoWidth = 400;
    static constexpr int LogoHeight = 300;

    explicit TLogoForm(QWidget *parent = nullptr);

    // The bitmap resource "TOLVANLOGO" when the program carries one, else the logo drawn here.
    static QPixmap Logo();

    const QPixmap &Picture() const { return FPicture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap FPicture;
};
