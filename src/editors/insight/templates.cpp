/*
 * Keeps the code templates of three languages in memory, reads and writes them as XML, and works
 * out what a typed word inserts. LoadTemplates and SaveTemplates handle the files, while FromXml
 * and ToXml do the conversion. ImportOldTemplates merges older binary records and then saves all
 * three lists, so LoadTemplates has to run before it: templates not yet in memory would be missing
 * from the file it writes. ChooseTemplates and PrepareTemplateInsertion work on their arguments
 * alone.
 */
#include "editors/insight/templates.h"

#include "platform/codepage.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtEndian>

namespace {

// Indexed by TTemplateLanguage, so the order must match that enum. Reading and writing both take
// the element names from here.
const char *const kLanguageElements[] = {"COS", "Basic", "CSP"};

QString Unix(const QString &text)
{
    QString s = text;
    // Only "\r\n" pairs are changed; a "\r" standing alone stays.
    s.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n"));
    return s;
}

// The text content of an element the reader stands at the start of; nested elements are skipped.
QString ElementText(QXmlStreamReader &reader)
{
    return reader.readElementText(QXmlStreamReader::SkipChildElements);
}

void ReadTemplate(QXmlStreamReader &reader, TCodeInsightList &list)
{
    // The first Name, Description and Code count, and repeated or unknown elements are skipped.
    // Each branch must consume its element up to the end tag, or the loop would step into its
    // children. A missing element leaves its field empty, and the template is still appended.
    TCodeInsight t;
    bool name = false, description = false, code = false;
    while (reader.readNextStartElement()) {
        const auto element = reader.name();
        if (element == QLatin1StringView("Name") && !name) {
            t.Name = TrimControls(ElementText(reader));
            name = true;
        } else if (element == QLatin1StringView("Description") && !description) {
            t.Description = TrimControls(ElementText(reader));
            description = true;
        } else if (element == QLatin1StringView("Code") && !code) {
            // Trimming also takes off the newline that ToXml writes in front of the code.
            t.Code = TrimControls(ElementText(reader));
            code = true;
        } else {
            reader.skipCurrentElement();
        }
    }
    list.append(t);
}

} // namespace

QString TrimControls(const QString &text)
{
    // For " \tab\n", start stops at 2 and end at 4, which leaves "ab". In a text of nothing but
    // blanks the two meet and the result is empty.
    qsizetype start = 0, end = text.size();
    while (start < end && text.at(start).unicode() <= 0x20)
        ++start;
    while (end > start && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(start, end - start);
}

TCodeInsightAdaptor::TCodeInsightAdaptor(const QString &fileName, const QString &saveFileName)
    : FileName(fileName), SaveFileName(saveFileName.isEmpty() ? fileName : saveFileName)
{
}

TCodeInsightList &TCodeInsightAdaptor::TemplatesOf(int language)
{
    // A number that is neither tlBasic nor tlCSP selects the COS list.
    return language == tlBasic ? BasicTemplates : language == tlCSP ? CSPTemplates : COSTemplates;
}

const TCodeInsightList &TCodeInsightAdaptor::TemplatesOf(int language) const
{
    return language == tlBasic ? BasicTemplates : language == tlCSP ? CSPTemplates : COSTemplates;
}

int TCodeInsightAdaptor::IndexOfTemplate(const QString &name, const TCodeInsightList &list)
{
    // Case is ignored, and the first of several matching names wins.
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

const TCodeInsight *TCodeInsightAdaptor::FindTemplate(int language, const QString &name) const
{
    const TCodeInsightList &list = TemplatesOf(language);
    const int i = IndexOfTemplate(name, list);
    // The pointer leads into the adaptor's own list, so it must not be kept across a change to
    // that list.
    return i < 0 ? nullptr : &list.at(i);
}

void TCodeInsightAdaptor::GetTemplateCode(int language, const QString &name, QString &code) const
{
    if (const TCodeInsight *t = FindTemplate(language, name))
        code = t->Code;
}

TCodeInsight &TCodeInsightAdaptor::AddTemplate(TCodeInsightList &list, const QString &name,
                                                const QString &description, const QString &code)
{
    list.append(TCodeInsight{name, description, TrimControls(code)});
    // The reference holds only until the list is next changed, since an append may move the
    // elements.
    return list.last();
}

QByteArray TCodeInsightAdaptor::ToXml() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"));
    w.writeStartElement(QStringLiteral("Templates"));
    // The newlines written between elements are only layout; readNextStartElement passes over them
    // when the file is read.
    w.writeCharacters(QStringLiteral("\n"));
    // Counts through the enum, so its values must stay consecutive. A language without templates
    // still gets its empty element.
    for (int language = tlCOS; language <= tlCSP; ++language) {
        w.writeStartElement(QLatin1StringView(kLanguageElements[language]));
        for (const TCodeInsight &t : TemplatesOf(language)) {
            w.writeCharacters(QStringLiteral("\n"));
            w.writeStartElement(QStringLiteral("Template"));
            w.writeCharacters(QStringLiteral("\n"));
            w.writeTextElement(QStringLiteral("Name"), Unix(t.Name));
            w.writeCharacters(QStringLiteral("\n"));
            w.writeTextElement(QStringLiteral("Description"), Unix(t.Description));
            w.writeCharacters(QStringLiteral("\n"));
            w.writeTextElement(QStringLiteral("Code"), QStringLiteral("\n") + Unix(t.Code));
            w.writeCharacters(QStringLiteral("\n"));
            w.writeEndElement();
            w.writeCharacters(QStringLiteral("\n"));
        }
        w.writeEndElement();
        w.writeCharacters(QStringLiteral("\n"));
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

bool TCodeInsightAdaptor::FromXml(const QByteArray &xml, QString *error)
{
    QXmlStreamReader reader(xml);
    // Read into copies first: a document that turns out malformed half-way adds nothing.
    TCodeInsightList lists[3] = {COSTemplates, BasicTemplates, CSPTemplates};
    // Another root element adds nothing, and the answer is still true if the document is
    // well-formed.
    if (reader.readNextStartElement() && reader.name() == QLatin1StringView("Templates")) {
        while (reader.readNextStartElement()) {
            int language = -1;
            for (int i = tlCOS; i <= tlCSP; ++i)
                if (reader.name() == QLatin1StringView(kLanguageElements[i]))
                    language = i;
            if (language < 0) {
                reader.skipCurrentElement();
                continue;
            }
            while (reader.readNextStartElement()) {
                if (reader.name() == QLatin1StringView("Template"))
                    ReadTemplate(reader, lists[language]);
                else
                    reader.skipCurrentElement();
            }
        }
    }
    // Whatever follows the root must be well-formed too.
    while (!reader.atEnd() && !reader.hasError())
        reader.readNext();
    if (reader.hasError()) {
        if (error)
            *error = QStringLiteral("%1 (line %2, column %3)")
                         .arg(reader.errorString())
                         .arg(reader.lineNumber())
                         .arg(reader.columnNumber());
        return false;
    }
    // The copies began with the templates already present, so these assignments append to the
    // lists rather than replace them.
    COSTemplates = lists[tlCOS];
    BasicTemplates = lists[tlBasic];
    CSPTemplates = lists[tlCSP];
    return true;
}

bool TCodeInsightAdaptor::LoadTemplates(QString *error)
{
    // Only one of the two files is read; their contents are not merged.
    const QString path = QFileInfo::exists(SaveFileName) ? SaveFileName : FileName;
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    QString reason;
    if (FromXml(file.readAll(), &reason))
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(path, reason);
    return false;
}

bool TCodeInsightAdaptor::SaveTemplates(QString *error)
{
    QSaveFile file(SaveFileName);
    // QSaveFile writes to a temporary file, and commit() puts it in place of the target. A failed
    // write makes commit() return false, so the result of write() needs no check of its own, and
    // the previous store stays intact.
    if (file.open(QIODevice::WriteOnly)) {
        file.write(ToXml());
        if (file.commit())
            return true;
    }
    if (error)
        *error = QStringLiteral("%1: %2").arg(SaveFileName, file.errorString());
    return false;
}

TCodeInsightList ReadOldTemplates(const QByteArray &data)
{
    TCodeInsightList records;
    qsizetype at = 0;
    const auto readString = [&](QString &text) {
        if (data.size() - at < 4)
            return false;
        const quint32 length = qFromLittleEndian<quint32>(data.constData() + at);
        // At least four bytes remain here, so the subtraction cannot go negative, and comparing in
        // 64 bits leaves room for the largest length. With 10 bytes left, a length of 6 fits and 7
        // is refused.
        if (quint64(length) > quint64(data.size() - at - 4))
            return false;
        text = ToUnicode(data.mid(at + 4, qsizetype(length)));
        at += 4 + qsizetype(length);
        return true;
    };
    while (at < data.size()) {
        TCodeInsight t;
        // If one string fails, the strings already read for this record are dropped with it.
        // Reading stops there, because the start of the next record is unknown.
        if (!readString(t.Name) || !readString(t.Description) || !readString(t.Code))
            break;
        records.append(t);
    }
    return records;
}

bool TCodeInsightAdaptor::ImportOldTemplates(const QString &oldFileName, QString *error)
{
    QFile file(oldFileName);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(oldFileName, file.errorString());
        return false;
    }
    const TCodeInsightList records = ReadOldTemplates(file.readAll());
    file.close();
    // Kept so that a failed save can put the list back as it was.
    const TCodeInsightList before = COSTemplates;
    // Each name is checked against the growing list, so of two old records with the same name only
    // the first is taken.
    for (const TCodeInsight &t : records)
        if (IndexOfTemplate(t.Name, COSTemplates) < 0)
            COSTemplates.append(t);
    // The merged templates reach the store before the old file goes, so a failed save loses
    // nothing: the old file is read again at the next start.
    if (COSTemplates.size() != before.size() && !SaveTemplates(error)) {
        COSTemplates = before;
        return false;
    }
    // Also reached when no record was new; the save is then skipped and the old file still goes.
    QFile::remove(oldFileName);
    return true;
}

TTemplateChoice ChooseTemplates(const TCodeInsightList &templates, const QString &word)
{
    TTemplateChoice choice;
    // An exact name takes precedence over longer ones: with templates "For" and "ForEach", the
    // word "for" inserts "For" at once and offers no list.
    const int exact = TCodeInsightAdaptor::IndexOfTemplate(word, templates);
    if (exact >= 0) {
        choice.InsertDirectly = true;
        choice.Code = templates.at(exact).Code;
        return choice;
    }
    const auto add = [&](const TCodeInsight &t) {
        choice.Items << t.Name + u'=' + t.Description;
        choice.Inserts << t.Name;
    };
    for (const TCodeInsight &t : templates)
        if (t.Name.startsWith(word, Qt::CaseInsensitive))
            add(t);
    // When no name begins with the word, all templates are offered.
    if (choice.Items.isEmpty())
        for (const TCodeInsight &t : templates)
            add(t);
    return choice;
}

TTemplateInsertion PrepareTemplateInsertion(const QString &code)
{
    // "a|b" becomes "ab" with the caret at 1. Only the first "|" is removed, and later ones stay
    // in the text. Without a marker the caret keeps the initial value, the end of the text.
    TTemplateInsertion insertion{code, int(code.size())};
    const qsizetype marker = code.indexOf(u'|');
    if (marker >= 0) {
        insertion.Text.remove(marker, 1);
        insertion.CaretIndex = int(marker);
    }
    return insertion;
}
