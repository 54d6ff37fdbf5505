/*
 * Walks through all descendants of a wizard and fails for each button, line edit, tree, list,
 * plain text edit or progress bar without an accessible name.
 */
#pragma once
// Every control of a wizard that a user works with carries an accessible name.

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

inline void ExpectWizardControlsNamed(const QWidget &wizard)
{
    for (QWidget *w : wizard.findChildren<QWidget *>()) {
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)
            || qobject_cast<QTreeWidget *>(w) || qobject_cast<QListWidget *>(w) || qobject_cast<QPlainTextEdit *>(w)
            || qobject_cast<QProgressBar *>(w);
        if (control) {
            // EXPECT lets the loop go on, so one run reports all unnamed controls.
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString() << " " << w->metaObject()->className();
        }
    }
}
