#pragma once

#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

// A one-line text box over parent, named by its caption for screen readers (and by objectName
// for tests and automation tools), with label over the box (the caption when label is empty),
// run through run (exec() when run is empty): the text typed, none when cancelled.
std::optional<QString> AskText(QWidget *parent, const QString &caption, const QString &label, const QString &text,
                               const QString &objectName, const std::function<int(QDialog &)> &run);
