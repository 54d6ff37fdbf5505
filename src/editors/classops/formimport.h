#pragma once

#include <QByteArray>
#include <QString>

class TCacheClass;
class TClassExplorer;

// File > Import > External...: a form file of the component library becomes a new form class.
// A text form file (.txt) is read and kept as a binary form resource named after the form's
// class in upper case; a binary form file (.dfm, resource header first) is checked and kept as
// it is. The class is named by the form's first line ("object Form1: TForm1" gives TForm1),
// qualified for the server version, made with the form base class as its superclass, flagged
// as holding a form and left modified and unsaved: the next save writes it to the server.
//
// Everything that can fail is done before anything changes: the design is read and every class
// it names checked, then the class name is checked against the class-name grammar. Replacing a
// class the studio knows forgets only the studio's copy; the server's copy stays until the new
// class is saved.
class TFormImport
{
public:
    explicit TFormImport(TClassExplorer &explorer);

    // The file dialog's filter.
    static QString FileFilter();

    // Imports the file. Null when the user declined to replace a class of that name or the
    // file is neither .txt nor .dfm. A form that does not read, a class it names that the
    // registry lacks or a class name outside the grammar raise their error; the status line
    // shows "Ready" either way and no class is made.
    TCacheClass *Import(const QString &fileName, const QByteArray &contents);

private:
    TCacheClass *DoImport(const QString &fileName, const QByteArray &contents);
    TClassExplorer &FExplorer;
};
