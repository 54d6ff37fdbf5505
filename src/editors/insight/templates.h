#pragma once
// Code templates: named snippets by language (COS, Basic, CSP) kept in the XML file
// "studio.dci", with the one-time import of the older binary file "tlvdev.dci", and the choice of
// templates for the word before the caret.

#include <QList>
#include <QString>
#include <QStringList>

struct TCodeInsight {
    QString Name;         // the abbreviation typed in the editor
    QString Description;  // shown beside the name in the list
    QString Code;         // may span several lines; a "|" marks where the caret lands
};

using TCodeInsightList = QList<TCodeInsight>;

// Language numbers of an editor: its highlighter decides.
enum TTemplateLanguage : int { tlCOS = 0, tlBasic = 1, tlCSP = 2 };

class TCodeInsightAdaptor {
public:
    // fileName: where the store is read from; saveFileName: where it is written (the program's
    // folder is not writable for a user, so the two differ; an empty saveFileName means fileName).
    // When saveFileName exists it is read instead, being the newer copy.
    explicit TCodeInsightAdaptor(const QString &fileName, const QString &saveFileName = {});

    QString FileName;
    QString SaveFileName;
    TCodeInsightList COSTemplates, BasicTemplates, CSPTemplates;

    // Appends the templates of the store file; a missing file reads nothing. A file that is not
    // well-formed XML reads nothing and answers false with the reason in error.
    bool LoadTemplates(QString *error = nullptr);
    // Writes the three lists, replacing the file; false with the reason when it cannot.
    bool SaveTemplates(QString *error = nullptr);
    // Merges the records of an old binary template file into the COS list (names already there,
    // any case, are dropped), saves the store and only then deletes the old file. A missing file
    // does nothing. A record whose length fields promise more bytes than the file holds ends the
    // reading: only complete records are taken. False with the reason when the store cannot be
    // saved; the old file then stays.
    bool ImportOldTemplates(const QString &oldFileName, QString *error = nullptr);

    TCodeInsightList &TemplatesOf(int language);
    const TCodeInsightList &TemplatesOf(int language) const;
    const TCodeInsight *FindTemplate(int language, const QString &name) const;
    // Sets code to the found template's code; leaves it unchanged when there is none.
    void GetTemplateCode(int language, const QString &name, QString &code) const;
    // Appends a template, its code trimmed of blanks and control characters at both ends.
    static TCodeInsight &AddTemplate(TCodeInsightList &list, const QString &name, const QString &description,
                                     const QString &code);
    static int IndexOfTemplate(const QString &name, const TCodeInsightList &list);

    // The document text the store file holds.
    QByteArray ToXml() const;
    // Appends the templates of a document; false with the reason when it is not well-formed.
    bool FromXml(const QByteArray &xml, QString *error = nullptr);
};

// Reads the records of an old binary template file's bytes: each record three strings (name,
// description, code), each a 32-bit little-endian length and that many bytes of 8-bit text. A
// record cut short by the end of the data, or with a length the data cannot hold, is not taken.
TCodeInsightList ReadOldTemplates(const QByteArray &data);

// Trims blanks and control characters (every character up to U+0020) at both ends.
QString TrimControls(const QString &text);

// What Ctrl+J does with the word before the caret.
struct TTemplateChoice {
    bool InsertDirectly = false;  // a template has exactly that name: Code replaces the word
    QString Code;
    QStringList Items;    // otherwise the list: "name=description"
    QStringList Inserts;  // and the names
};
TTemplateChoice ChooseTemplates(const TCodeInsightList &templates, const QString &word);

// Inserting a template's code: the text that replaces the word and the caret's place within it
// (the first "|" removed, the caret where it stood; the end of the text without a marker).
struct TTemplateInsertion {
    QString Text;
    int CaretIndex = 0;
};
TTemplateInsertion PrepareTemplateInsertion(const QString &code);
