/*
 * Shows and edits one date in running forms and passes it to event handlers as $HOROLOG text. The
 * editor keeps the date as a day number, with 0 for no date, and writes it into a masked line
 * edit; the wrapper converts between that number and the text at its own boundary. A picked date
 * passes through AcceptDate to the handler set by HookEvents, which may change or refuse it before
 * SetDate stores it. Calls by name enter through CallMethod and end in the editor's own methods.
 */
#include "formdesign/components/wrappers/widgets/dateedit.h"

#include "connection/horolog.h"

#include <QDate>
#include <QHBoxLayout>

#include <cmath>

namespace {
// Day 0 of the editor's day numbers: day 1 is 31/12/1899 and day 2 is 01/01/1900.
const QDate DateZero(1899, 12, 30);
} // namespace

double DateOfHorolog(const QByteArray &horolog)
{
    // value() yields an empty part where the list is too short, so a text without a comma still
    // converts, with empty seconds.
    const QList<QByteArray> parts = horolog.split(',');
    return HorologToDateTime(parts.value(0), parts.value(1));
}

TDateEditObject::TDateEditObject(QWidget *parent)
    : TControlObject(parent), FEdit(new QLineEdit(this)), FButton(new QToolButton(this)),
      FHints(new TStringListObject(this)), FGlyph(new TPictureObject("TBitmap", this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FEdit);
    layout->addWidget(FButton);
    FEdit->setAccessibleName(QStringLiteral("Date"));
    FButton->setAccessibleName(QStringLiteral("Choose date"));
    FButton->setText(QStringLiteral("..."));
    UpdateMask();
    connect(FEdit, &QLineEdit::textChanged, this, [this] {
        if (OnChange)
            OnChange();
    });
    connect(FButton, &QToolButton::clicked, this, [this] {
        if (OnButtonClick)
            OnButtonClick();
    });
}

// FDate is stored before the text changes, because setText may run OnChange at once and a handler
// reading Date() must see the new value. The fraction is the time of day and is cut off for
// display only: 45000.75 shows 15/03/2023 while FDate keeps the .75.
void TDateEditObject::SetDate(double date)
{
    FDate = date;
    FEdit->setText(date == 0 ? QString() : DateZero.addDays(qint64(std::trunc(date))).toString(QStringLiteral("dd/MM/yyyy")));
}

QString TDateEditObject::DateMask() const
{
    return QStringLiteral("!99/99/9999;1;") + BlanksChar;
}

// BlanksChar is a plain field, so a new value reaches the edit only when this runs again.
void TDateEditObject::UpdateMask()
{
    // Qt's form of the same mask: the digits and separators, then the blank character.
    FEdit->setInputMask(QStringLiteral("99/99/9999;") + BlanksChar);
}

void TDateEditObject::CheckValidDate()
{
    const QString text = FEdit->text();
    // Under the mask an empty edit still reads "//", so the separators must go before the test for
    // emptiness.
    const QString digits = QString(text).remove(QLatin1Char('/')).trimmed();
    if (digits.isEmpty())
        return; // an empty date is no date
    // The calendar is checked as well as the pattern: 31/02/2024 fits the mask but raises the
    // error.
    if (!QDate::fromString(text, QStringLiteral("dd/MM/yyyy")).isValid())
        throw EWrapperError(QStringLiteral("EConvertError"), QStringLiteral("'%1' is not a valid date").arg(text));
}

// The handler gets both values by reference: SetDate takes the date as the handler left it, and
// action set to false keeps the old date.
void TDateEditObject::AcceptDate(double date)
{
    bool action = true;
    if (OnAcceptDate)
        OnAcceptDate(date, action);
    if (action)
        SetDate(date);
}

TMDateEdit::TMDateEdit(QObject *owner) : TMWinControl(owner)
{
    QWidget *parent = qobject_cast<QWidget *>(owner);
    if (auto *c = qobject_cast<TMControl *>(owner))
        parent = c->Control();
    Build(new TDateEditObject(parent), true);
}

TMDateEdit::TMDateEdit(QObject *owner, TDateEditObject *editor) : TMWinControl(owner)
{
    Build(editor, false);
}

void TMDateEdit::Build(TDateEditObject *editor, bool owned)
{
    // The editor may die first with its parent widget; the guarded pointer and the editor as
    // connection context keep it from being deleted twice. A borrowed editor gets no such
    // connection.
    if (owned)
        connect(this, &QObject::destroyed, editor, [editor = QPointer<TDateEditObject>(editor)] { delete editor.data(); });
    FHints = new TMStrings(this);
    FHints->AttachObject(editor->CalendarHints());
    FGlyph = new TMBitmap(this);
    FGlyph->AttachObject(editor->Glyph());
    SetWrappedObject(editor);
}

void TMDateEdit::SetConnection(TMConnect *connection)
{
    TMWinControl::SetConnection(connection);
    FGlyph->SetConnection(connection);
}

void TMDateEdit::SetProjectName(const QString &name)
{
    TMWinControl::SetProjectName(name);
    FGlyph->SetProjectName(name);
}

void TMDateEdit::HookEvents()
{
    if (TDateEditObject *e = Editor()) {
        e->OnAcceptDate = [this](double &date, bool &action) {
            if (!OnEvent)
                return;
            // The date and the action go out as the first two values given to EventArgs but are
            // read back as items 2 and 3 of the list. With no OnEvent both stay untouched, so the
            // picked date is accepted.
            QByteArray args = EventArgs({date == 0 ? QByteArray() : DateTimeToHorolog(date), BoolToText(action)});
            Forward(QStringLiteral("OnAcceptDate"), args);
            const TCacheList answer(args);
            // An emptied date is no date, as the Date writer reads it.
            date = answer.Item(2).isEmpty() ? 0 : DateOfHorolog(answer.Item(2));
            action = TextToBool(answer.Item(3));
        };
        e->OnButtonClick = [this] { ForwardWithOref(QStringLiteral("OnButtonClick")); };
        e->OnChange = [this] { ForwardWithOref(QStringLiteral("OnChange")); };
        // The handle under "Tag" is what WrapperOfTag reads to get from an object back to its
        // wrapper.
        e->setProperty("Tag", HandleOf());
        FHints->AttachObject(e->CalendarHints());
    }
    TMWinControl::HookEvents();
}

QByteArray TMDateEdit::Date() const
{
    return !Editor() || Editor()->Date() == 0 ? QByteArray() : DateTimeToHorolog(Editor()->Date());
}

void TMDateEdit::SetDate(const QByteArray &horolog)
{
    if (!Editor())
        return;
    // $HOROLOG counts days from 31/12/1840, which makes day 21548 the same day as DateZero,
    // 30/12/1899; at midnight it equals the editor's 0 for no date.
    Editor()->SetDate(horolog.isEmpty() || horolog == "21548,0" ? 0 : DateOfHorolog(horolog));
}

void TMDateEdit::CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result)
{
    result.clear();
    // Names missing from this table make RunMethod return false and go on to the base class.
    if (!RunMethod<TMDateEdit>(this,
                               {
                                   {"CheckValidDate", &TMDateEdit::CallCheckValidDate},
                                   {"GetDateMask", &TMDateEdit::CallGetDateMask},
                                   {"UpdateMask", &TMDateEdit::CallUpdateMask},
                               },
                               methodName, args, result))
        TMWinControl::CallMethod(methodName, args, result);
}

void TMDateEdit::CallCheckValidDate(QByteArray &, QByteArray &)
{
    if (Editor())
        Editor()->CheckValidDate();
}

void TMDateEdit::CallGetDateMask(QByteArray &, QByteArray &result)
{
    if (Editor())
        result = Editor()->DateMask().toUtf8();
}

void TMDateEdit::CallUpdateMask(QByteArray &, QByteArray &)
{
    if (Editor())
        Editor()->UpdateMask();
}
