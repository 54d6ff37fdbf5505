#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Tells the user why typing does nothing. While a watched control is read-only (its readOnly
// property, or a code editor's), a key that would edit it (a character, Backspace, Delete, Enter,
// Paste, Cut) calls Refused; the key still changes nothing.
class TReadOnlyNotice : public QObject
{
public:
    explicit TReadOnlyNotice(std::function<void()> refused, QObject *parent = nullptr);

    // Watches the control until it goes; watching it again changes nothing.
    void Watch(QWidget *control);

    // Whether the key event would edit a control that took it.
    static bool IsEditingKey(const QEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> FRefused;
};
