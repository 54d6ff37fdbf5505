/*
 * Holds the project pages' rules as plain functions without state: which page a tree node opens,
 * how an empty field maps to "(None)" and back, and how "name=description" lines are read.
 */
#include "projects/projectpagerules.h"

#include "platform/codepage.h"

const char NoneChoice[] = "(None)";

int ProjectPageOfNode(TProjectNodeKind kind)
{
    using K = TProjectNodeKind;
    switch (kind) {
    case K::Project:
        return int(TProjectPage::Settings);
    case K::PictureGroup:
    case K::IconGroup:
    case K::Picture:
    case K::Icon:
        return int(TProjectPage::Pictures);
    case K::StringTableGroup:
    case K::StringTable:
        return int(TProjectPage::StringTables);
    case K::ClassGroup:
    case K::Class:
        return int(TProjectPage::Classes);
    case K::IncludeGroup:
    case K::Include:
        return int(TProjectPage::Includes);
    case K::RoutineGroup:
    case K::Routine:
        return int(TProjectPage::Routines);
    case K::CSPGroup:
    case K::CSPPage:
        return int(TProjectPage::CSPPages);
    case K::GlobalGroup:
    case K::Global:
        return int(TProjectPage::Globals);
    // These kinds have no page of their own and give -1.
    case K::None:
    case K::Folder:
        break;
    }
    return -1;
}

QList<QByteArray> NoneChoiceItems(const QList<QByteArray> &names)
{
    // An empty list stays empty, without a lone "(None)".
    if (names.isEmpty())
        return {};
    return QList<QByteArray>{NoneChoice} + names;
}

QByteArray NoneChoiceSelection(const QList<QByteArray> &items, const QByteArray &field)
{
    // For a list from NoneChoiceItems, an empty field selects "(None)"; an empty list gives an
    // empty text. A filled field is returned even when items lacks it.
    return field.isEmpty() ? items.value(0) : field;
}

QByteArray NoneChoiceField(const QByteArray &entry) { return entry == NoneChoice ? QByteArray() : entry; }

qint32 LogoTimeFromText(const QByteArray &text)
{
    bool ok = false;
    const qint32 value = text.trimmed().toInt(&ok);
    // " 42 " gives 42; blank text or "12x" gives -1.
    return ok ? value : -1;
}

QPair<QByteArray, QByteArray> SplitProjectLine(const QByteArray &line)
{
    const qsizetype eq = line.indexOf('=');
    // Only the first '=' splits: "Main=a=b" gives "Main" and "a=b".
    return eq < 0 ? qMakePair(line, QByteArray()) : qMakePair(line.left(eq), line.mid(eq + 1));
}

int IndexOfLineName(const QList<QByteArray> &lines, const QByteArray &name)
{
    // Comparing as Unicode ignores case for non-ASCII letters too, which a QByteArray comparison
    // would not.
    const QString wanted = ToUnicode(name);
    for (int i = 0; i < lines.size(); ++i)
        if (ToUnicode(SplitProjectLine(lines[i]).first).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
