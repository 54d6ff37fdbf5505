#pragma once

// The date editor of running forms (an edit box with a button that drops down a calendar) and
// its wrapper. Dates travel as $HOROLOG texts: the day count, a comma and the second count.

#include "formdesign/components/wrappers/picturewrappers.h"
#include "formdesign/components/wrappers/stringlistwrappers.h"
#include "formdesign/components/wrappers/widgets/controlwrappers.h"

#include <QLineEdit>
#include <QToolButton>

// The date of a $HOROLOG text cut at its commas: days, then seconds (0 for a part that is not a
// number); anything after a second comma is not read.
double DateOfHorolog(const QByteArray &horolog);

class TDateEditObject : public TControlObject
{
    Q_OBJECT
public:
    explicit TDateEditObject(QWidget *parent = nullptr);
    // 0: no date.
    double Date() const { return FDate; }
    void SetDate(double date);
    TStringListObject *CalendarHints() const { return FHints; }
    TPictureObject *Glyph() const { return FGlyph; }
    QLineEdit *Edit() const { return FEdit; }
    QToolButton *Button() const { return FButton; }

    bool AutoSelect = true;
    QChar BlanksChar = QLatin1Char(' ');
    bool CheckOnExit = false;
    int ClickKey = 0x8028; // Alt+Down
    bool DefaultToday = false;
    QString DialogTitle;
    bool DirectInput = true;
    int NumGlyphs = 2;
    int PopupAlign = 0;
    int PopupColor = 0xE1FFFF;
    int CalendarStyle = 0;
    int StartOfWeek = 0;
    int Weekends = 1;
    int WeekendColor = 0x0000FF;
    int YearDigits = 1; // four digits

    QString DateMask() const;
    void UpdateMask();
    // Raises "'<text>' is not a valid date" for a text that is not one.
    void CheckValidDate();
    // What the calendar does with the day picked: asks the handler, then takes the date.
    void AcceptDate(double date);

    std::function<void(double &date, bool &action)> OnAcceptDate;
    TNotify OnButtonClick;
    TNotify OnChange;

private:
    QLineEdit *FEdit;
    QToolButton *FButton;
    TStringListObject *FHints;
    TPictureObject *FGlyph;
    double FDate = 0;
};

class TMDateEdit : public TMWinControl
{
    Q_OBJECT
    Q_PROPERTY(bool AutoSelect READ AutoSelect WRITE SetAutoSelect)
    Q_PROPERTY(QString ButtonHint READ ButtonHint WRITE SetButtonHint)
    Q_PROPERTY(TMStrings *CalendarHints READ CalendarHints WRITE SetCalendarHints)
    Q_PROPERTY(bool DefaultToday READ DefaultToday WRITE SetDefaultToday)
    Q_PROPERTY(QString DialogTitle READ DialogTitle WRITE SetDialogTitle)
    Q_PROPERTY(TMBitmap *Glyph READ Glyph WRITE SetGlyph)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QByteArray Date READ Date WRITE SetDate)
public:
    explicit TMDateEdit(QObject *owner = nullptr);
    // A wrapper of an editor that belongs to someone else.
    TMDateEdit(QObject *owner, TDateEditObject *editor);
    TDateEditObject *Editor() const { return qobject_cast<TDateEditObject *>(WrappedObject()); }
    void SetConnection(TMConnect *connection) override;
    void SetProjectName(const QString &name) override;
    void HookEvents() override;
    void CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result) override;

    bool AutoSelect() const { return Editor() && Editor()->AutoSelect; }
    void SetAutoSelect(bool v) { if (Editor()) Editor()->AutoSelect = v; }
    QString ButtonHint() const { return Editor() ? Editor()->Button()->toolTip() : QString(); }
    void SetButtonHint(const QString &v) { if (Editor()) Editor()->Button()->setToolTip(v); }
    TMStrings *CalendarHints() const { return FHints; }
    // Copies the given wrapper's lines.
    void SetCalendarHints(TMStrings *v) { if (v) FHints->Assign(v); }
    bool DefaultToday() const { return Editor() && Editor()->DefaultToday; }
    void SetDefaultToday(bool v) { if (Editor()) Editor()->DefaultToday = v; }
    QString DialogTitle() const { return Editor() ? Editor()->DialogTitle : QString(); }
    void SetDialogTitle(const QString &v) { if (Editor()) Editor()->DialogTitle = v; }
    TMBitmap *Glyph() const { return FGlyph; }
    // Copies the given wrapper's picture.
    void SetGlyph(TMBitmap *v) { if (v) FGlyph->Assign(v); }
    int NumGlyphs() const { return Editor() ? Editor()->NumGlyphs & 0x7F : 0; }
    void SetNumGlyphs(int v) { if (Editor()) Editor()->NumGlyphs = v; }
    bool ReadOnly() const { return Editor() && Editor()->Edit()->isReadOnly(); }
    void SetReadOnly(bool v) { if (Editor()) Editor()->Edit()->setReadOnly(v); }
    // The $HOROLOG text of the date; empty for no date.
    QByteArray Date() const;
    // "21548,0" and the empty text clear the date.
    void SetDate(const QByteArray &horolog);

private:
    void Build(TDateEditObject *editor, bool owned);
    void CallCheckValidDate(QByteArray &args, QByteArray &result);
    void CallGetDateMask(QByteArray &args, QByteArray &result);
    void CallUpdateMask(QByteArray &args, QByteArray &result);

    TMStrings *FHints = nullptr;
    TMBitmap *FGlyph = nullptr;
};
