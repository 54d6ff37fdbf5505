/*
 * Builds a fresh editor over its own tab widget for each test and routes its messages and its save
 * question into plain members, so that no dialog opens. SetUp installs both callbacks before it
 * configures the pages for version 5. A test sets Answer before it triggers the question, then
 * reads Questions and Messages; controls are reached by type and object name through the tab
 * widget.
 */
#pragma once

// A class editor on a page control of its own, with its questions and messages recorded.

#include "editors/classpages/classeditor.h"
#include "platform/codepage.h"
#include "platform/gui/codeeditor.h"
#include "platform/gui/radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

class ClassEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Pages = std::make_unique<QTabWidget>();
        Editor = std::make_unique<TClassEditor>(Pages.get(), Connection);
        Editor->ShowMessage = [this](const QString &text, bool) { Messages << text; };
        Editor->AskSaveChanges = [this] {
            ++Questions;
            return Answer;
        };
        Editor->ConfigureEditorPages({5, {5, 2}});
    }

    template <class W>
    W *Control(const char *name) const
    {
        // findChild matches the type as well as the name, so asking for the wrong widget class
        // also gives null.
        W *w = Pages->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QStringList VisiblePages() const
    {
        QStringList names;
        for (int i = 0; i < Pages->count(); ++i)
            if (Pages->isTabVisible(i))
                names << Pages->widget(i)->objectName();
        return names;
    }
    static QByteArray S(const char *utf8) { return FromUnicode(QString::fromUtf8(utf8)); }

    TMConnect *Connection = nullptr;
    // Declared before Editor, so the editor, which was given this pointer, is destroyed first.
    std::unique_ptr<QTabWidget> Pages;
    std::unique_ptr<TClassEditor> Editor;
    QStringList Messages;
    int Questions = 0;
    TPaneState::TAnswer Answer = TPaneState::TAnswer::Cancel;
};
