#pragma once

#include <QDate>
#include <QLineEdit>

// A date edit that can be empty, as the designed forms' date editors are: the text is the
// locale's short date, an empty text the empty date. Typing a text that is not a date leaves
// the date empty.
class TRxDateEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TRxDateEdit(QWidget *parent = nullptr);

    // The date shown; a null date when the edit is empty or holds no date.
    QDate Date() const;
    // A null date empties the edit.
    void SetDate(const QDate &date);
    static QString DateFormat();

signals:
    // The user changed the text.
    void DateEdited();
};
