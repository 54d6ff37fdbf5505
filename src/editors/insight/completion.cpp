/*
 * Works out which names may follow the text left of the caret and how a chosen one changes the
 * line. Build picks the language; its builder splits off the expression before the caret and
 * chooses a source from its shape: built-in objects, macros, functions, labels, the members of an
 * inferred type, or the variables in scope. Items and Inserts are parallel lists, so whatever
 * adds, sorts or removes a row must do it in both. The item texts also carry meaning: later steps
 * cut the name at "=" and look for words such as "property" or "function".
 */
#include "editors/insight/completion.h"

#include "editors/insight/exprsplit.h"
#include "editors/insight/funcinfo.h"
#include "editors/insight/labels.h"
#include "editors/insight/systemobjects.h"

#include <algorithm>

namespace {

// "%" belongs to a name, so "%String" is one word; ".", "$" and "_" end it.
bool IsIdentChar(QChar c) { return c == u'%' || c.isLetterOrNumber(); }

// The run of identifier characters at the end of text.
QString TrailingIdentifier(const QString &text)
{
    // For "a.b.Na" this gives "Na"; for text ending in "." it gives an empty string.
    qsizetype start = text.size();
    while (start > 0 && IsIdentChar(text.at(start - 1)))
        --start;
    return text.mid(start);
}

TCacheFuncInfo &CacheFuncInfo()
{
    // Built at the first call and shared by all later completions.
    static TCacheFuncInfo info;
    return info;
}

void AddVariable(QStringList &items, QStringList &inserts, const QString &name, const QString &type = {})
{
    // With name "x" and type "%String" the item is "x=var :%String"; without a type it is "x=var
    // ".
    items << (type.isEmpty() ? QStringLiteral("%1=var ").arg(name) : QStringLiteral("%1=var :%2").arg(name, type));
    inserts << name;
}

// The declared arguments: "name:Type" typed, a bare name as %String; defaults dropped.
void AddFormalArguments(const QString &formalSpec, QStringList &items, QStringList &inserts)
{
    for (const QString &entry : formalSpec.split(u',', Qt::SkipEmptyParts)) {
        // The default goes first, so a ":" inside it cannot be taken for the type: "a:%Integer=5"
        // becomes "a:%Integer", then name "a" and type "%Integer".
        const QString spec = entry.section(u'=', 0, 0).trimmed();
        if (spec.isEmpty())
            continue;
        const qsizetype colon = spec.indexOf(u':');
        if (colon < 0)
            AddVariable(items, inserts, spec, QStringLiteral("%String"));
        else
            AddVariable(items, inserts, spec.left(colon).trimmed(), spec.mid(colon + 1).trimmed());
    }
}

void AddLabels(const QStringList &lines, const QString &prefix, QStringList &items, QStringList &inserts)
{
    for (const QString &label : RoutineLabels(lines)) {
        // A label entry holds the name, "=" and the arguments. With prefix "$$", "Add=a,b" becomes
        // the item "$$Add=method (a,b)" and the insert "$$Add".
        const qsizetype eq = label.indexOf(u'=');
        const QString name = prefix + label.left(eq);
        items << QStringLiteral("%1=method (%2)").arg(name, label.mid(eq + 1));
        inserts << name;
    }
}

bool ContainsIgnoringCase(const QStringList &list, const QString &name)
{
    return list.contains(name, Qt::CaseInsensitive);
}

// Reads the comma-separated names at the start of text (blanks after a comma skipped), ending at
// the first blank; returns the index after that blank (or the end).
qsizetype ReadVariableList(const QString &text, qsizetype from, QStringList &items, QStringList &inserts)
{
    qsizetype i = from;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    QString name;
    // Compares with everything inserted so far, not just this statement, so a formal argument
    // added earlier keeps its typed item. An empty name, as between two commas, adds nothing.
    const auto flush = [&] {
        if (!name.isEmpty() && !ContainsIgnoringCase(inserts, name))
            AddVariable(items, inserts, name);
        name.clear();
    };
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u' ')
            break;
        if (c == u',') {
            flush();
            // Without this skip the blank in "a, b" would end the list after "a". The loop's own
            // ++i then steps on to "b".
            while (i + 1 < text.size() && text.at(i + 1) == u' ')
                ++i;
            continue;
        }
        name += c;
    }
    flush();
    return i + 1;
}

void SortByName(QStringList &items, QStringList &inserts, qsizetype from)
{
    // Each item is paired with its insert before sorting so the two lists stay aligned. Rows
    // before from are left in place, and rows equal but for case keep their order.
    std::vector<std::pair<QString, QString>> rows;
    for (qsizetype i = from; i < items.size(); ++i)
        rows.emplace_back(items.at(i), inserts.at(i));
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    for (size_t i = 0; i < rows.size(); ++i) {
        items[from + qsizetype(i)] = rows[i].first;
        inserts[from + qsizetype(i)] = rows[i].second;
    }
}

void AddMember(QStringList &items, QStringList &inserts, const TInsightModel::Member &m)
{
    // The word after "=" is read again later: RemoveAccessors searches for "=property", and
    // CompletionInsertion adds "()" when it sees "function" or "procedure".
    if (!m.IsMethod)
        items << QStringLiteral("%1=property : %2").arg(m.Name, m.Type);
    else if (!m.Type.isEmpty())
        items << QStringLiteral("%1=function (%2):%3").arg(m.Name, m.FormalSpec, m.Type);
    else
        items << QStringLiteral("%1=procedure (%2)").arg(m.Name, m.FormalSpec);
    inserts << m.Name;
}

// Removes the Get and Set accessor methods of the listed properties.
void RemoveAccessors(QStringList &items, QStringList &inserts)
{
    // The names are gathered first because the second loop shrinks the list being read.
    QStringList properties;
    for (const QString &item : items)
        if (item.contains(QLatin1StringView("=property")))
            properties << item.section(u'=', 0, 0);
    for (const QString &property : properties) {
        // Walks backwards so that a removal does not shift rows still to be visited. For a
        // property "Name" it drops the items named "NameGet" and "NameSet", case included.
        for (qsizetype i = items.size() - 1; i >= 0; --i) {
            if (items.at(i).startsWith(property + QStringLiteral("Get="))
                || items.at(i).startsWith(property + QStringLiteral("Set="))) {
                items.removeAt(i);
                inserts.removeAt(i);
            }
        }
    }
}

// The members of a built-in object, selected by what follows its name.
TCompletionList HolderList(const TCacheSystemObjectHolder &holder, const QString &rest)
{
    TCompletionList list;
    holder.FillLists(list.Items, list.Inserts);
    // Callers pass a rest without ".", so it is the part of the member name typed so far.
    list.AString = rest;
    list.CanExecute = !list.Items.isEmpty();
    return list;
}

// The lines an assignment is searched in: in the class method editor every line above the
// caret's and the caret line before the expression (trailing blanks and commas removed); in a
// routine the caret line and the lines above it up to the label line governing it.
QStringList ScopeLines(const TInsightEditor &editor, const QString &expr)
{
    QStringList scope;
    if (editor.ClassMethodEditor) {
        scope = editor.Lines.mid(0, editor.CaretLine);
        QString before = editor.TextBeforeCaret();
        // The expression being typed is cut off so that it is not offered as a variable: with the
        // caret after " new a, b" and "b" as the expression, " new a" remains and only "a" is
        // found.
        before.chop(expr.size());
        while (!before.isEmpty() && (before.endsWith(u' ') || before.endsWith(u',')))
            before.chop(1);
        scope << before;
        return scope;
    }
    // A caret line past the end is clamped to the last line; with no lines the index is -1 and the
    // scope stays empty.
    for (int i = std::min<int>(editor.CaretLine, int(editor.Lines.size()) - 1); i >= 0; --i) {
        const QString &line = editor.Lines.at(i);
        // The label line itself is left out, so a caret standing on one gives an empty scope.
        if (!line.isEmpty() && line.at(0).isLetter())
            break;
        scope.prepend(line);
    }
    return scope;
}

} // namespace

QString TInsightEditor::TextBeforeCaret() const
{
    QString line = CaretLineText();
    // A caret line outside the text reads as empty, and the result is then CaretColumn blanks.
    if (line.size() < CaretColumn)
        line += QString(CaretColumn - line.size(), u' ');
    return line.left(CaretColumn);
}

QString LabelFormalList(const QStringList &lines, int lineIndex)
{
    for (int i = std::min<int>(lineIndex, int(lines.size()) - 1); i >= 0; --i) {
        const QString &line = lines.at(i);
        if (line.isEmpty() || line.at(0) == u' ')
            continue;
        const qsizetype open = line.indexOf(u'('), close = line.indexOf(u')');
        // The first line found settles the result, even when it has no parentheses. "Add(a,b)" has
        // them at 3 and 7, so three characters from 4 are taken: "a,b".
        return open >= 0 && close >= 0 ? line.mid(open + 1, close - open - 1) : QString();
    }
    return QString();
}

void AddNewVariables(const QStringList &lines, QStringList &items, QStringList &inserts)
{
    for (const QString &scopeLine : lines) {
        QString line = scopeLine + u' ';
        // Both spellings are reduced to " n " so one search finds them. The match is
        // case-sensitive and needs a blank on either side.
        line.replace(QStringLiteral(" new "), QStringLiteral(" n "));
        // Searched after the replacement, which shortens the line, so that comment and at are
        // columns of the same text. "//" is tried only when there is no ";".
        qsizetype comment = line.indexOf(u';');
        if (comment < 0)
            comment = line.indexOf(QStringLiteral("//"));
        qsizetype at = line.indexOf(QStringLiteral(" n "));
        // A statement that starts behind the comment mark ends the scan of this line.
        while (at >= 0 && (comment < 0 || comment >= at)) {
            const qsizetype next = ReadVariableList(line, at + 3, items, inserts);
            // Starts at the blank that ended the list, since it may also open the next statement:
            // in " n a n b " the first read returns 5, and the search from 4 finds the second " n
            // ".
            at = line.indexOf(QStringLiteral(" n "), next - 1);
        }
    }
}

void AddDimVariables(const QStringList &lines, QStringList &items, QStringList &inserts)
{
    for (const QString &scopeLine : lines) {
        const QString line = scopeLine + u' ';
        // In Basic the apostrophe starts a comment, so a "dim" behind it is not read.
        const qsizetype quote = line.indexOf(u'\'');
        qsizetype at = line.indexOf(QStringLiteral(" dim "), 0, Qt::CaseInsensitive);
        while (at >= 0 && (quote < 0 || quote >= at)) {
            // 5 is the length of " dim ". Reading stops at the first blank after a name, so " Dim
            // a, b As X" adds "a" and "b" and leaves the "As" part alone.
            const qsizetype next = ReadVariableList(line, at + 5, items, inserts);
            at = line.indexOf(QStringLiteral(" dim "), next - 1, Qt::CaseInsensitive);
        }
    }
}

TCompletionList TCompletion::Build(const TInsightEditor &editor, const TInsightModel &model)
{
    // Model() dereferences this pointer, so the builders and AddClassMembers rely on it being set
    // here first. It is not reset afterwards and must not be used outside a Build call.
    FModelPtr = &model;
    return editor.Basic ? BuildBasic(editor) : BuildObjectScript(editor);
}

bool TCompletion::AddClassMembers(TCompletionList &list, const QString &typeName, bool classRef, bool sorted)
{
    list.Items.clear();
    list.Inserts.clear();
    // The lookup is optional. Without it, or when it has no answer for the type, the lists stay
    // empty and the result is false.
    if (!Model().Members)
        return false;
    const std::optional<TInsightModel::ClassMembers> members = Model().Members(typeName);
    if (!members)
        return false;
    const auto addGroup = [&](const QList<TInsightModel::Member> &properties,
                              const QList<TInsightModel::Member> &methods) {
        // Each group is sorted from its own start, which keeps the class's own members ahead of
        // the inherited ones.
        const qsizetype from = list.Items.size();
        // A reference to the class itself, not to an object, offers no properties and only class
        // methods.
        if (!classRef)
            for (const auto &m : properties)
                AddMember(list.Items, list.Inserts, m);
        for (const auto &m : methods)
            if (!classRef || m.ClassMethod)
                AddMember(list.Items, list.Inserts, m);
        if (sorted)
            SortByName(list.Items, list.Inserts, from);
    };
    addGroup(members->OwnProperties, members->OwnMethods);
    addGroup(members->InheritedProperties, members->InheritedMethods);
    // Runs after both groups, so an own method that serves an inherited property is dropped too.
    // For a class reference no properties are listed and nothing is removed.
    RemoveAccessors(list.Items, list.Inserts);
    return true;
}

TCompletionList TCompletion::BuildObjectScript(const TInsightEditor &editor)
{
    TCompletionList list;
    const QString line = editor.CaretLineText();
    // Tests the whole line, not just the part before the caret. An empty line passes as well,
    // because all_of is true for no characters.
    if (std::all_of(line.begin(), line.end(), [](QChar c) { return c == u' ' || c == u'\t' || c == u'.'; }))
        return list;
    const SplitResult split = SplitExpression(editor.TextBeforeCaret(), false);
    const QString &expr = split.Expr;
    if (expr.isEmpty() || expr.startsWith(u'.'))
        return list;
    // Outside a class method there is no current object whose members could be listed.
    if (!editor.ClassMethodEditor && (expr == QStringLiteral("%this.") || expr == QStringLiteral("##this.")))
        return list;
    const QString formalSpec =
        editor.ClassMethodEditor ? editor.FormalSpec : LabelFormalList(editor.Lines, editor.CaretLine);
    list.AString = TrailingIdentifier(expr);

    bool classRef = false;
    const QString systemPrefix = QStringLiteral("$SYSTEM.");
    // Must come before the general "$" branch, which would offer functions instead. "$SYSTEM.OB"
    // is answered at once; with a further "." the text goes on to type inference, limited to class
    // methods.
    if (expr.startsWith(systemPrefix)) {
        const QString rest = expr.mid(systemPrefix.size());
        if (!rest.contains(u'.'))
            return HolderList(TCacheSystemObjectSystem(Model().LoadedClassNames), rest);
        classRef = true;
    } else if (expr.startsWith(u'$')) {
        if (expr.startsWith(QStringLiteral("$$$"))) {
            const auto read = [this](const QString &include) {
                return Model().IncludeLines ? Model().IncludeLines(include) : QStringList();
            };
            if (editor.ClassMethodEditor) {
                // Built once from the class's include list and kept while the editor has the focus.
                if ((!FDefines || !FDefinesOfClass) && !Model().CurrentClassName.isEmpty()) {
                    QString includes = editor.ClassIncludeCode;
                    // A form also gets the macros of %Const: "A" becomes "A,%Const", and an empty
                    // list becomes "%Const".
                    if (editor.ClassIsForm)
                        includes += (includes.isEmpty() ? QString() : QStringLiteral(",")) + QStringLiteral("%Const");
                    FDefines = std::make_unique<TCacheDefineInfo>();
                    FDefinesOfClass = true;
                    // No editor lines are passed, so the macros come from the includes alone.
                    FDefines->Fill(read, includes, {});
                }
            } else {
                if (!FDefines)
                    FDefines = std::make_unique<TCacheDefineInfo>();
                // Marks the list as a routine's, so that the class method editor rebuilds it
                // instead of reusing it.
                FDefinesOfClass = false;
                FDefines->Fill(read, CollectIncludes(editor.Lines), editor.Lines);
            }
            // Can still be null in the class method editor when there is no current class name.
            if (FDefines) {
                list.Items = FDefines->Items;
                list.Inserts = FDefines->Names;
            }
            // The items begin with "$$$", but TrailingIdentifier stops at "$": for "$$$Er" it gave
            // "Er", and the prefix has to be put back for the selection to match.
            list.AString = QStringLiteral("$$$") + list.AString;
        } else if (expr.size() > 1 && expr.at(1) == u'$') {
            // Labels exist only in a routine; in the class method editor the list stays empty and
            // CanExecute false.
            if (!editor.ClassMethodEditor)
                AddLabels(editor.Lines, QStringLiteral("$$"), list.Items, list.Inserts);
            list.AString.clear();
        } else {
            list.Items = CacheFuncInfo().ItemList();
            list.Inserts = CacheFuncInfo().InsertList();
            if (Model().ServerMajorVersion >= 5) {
                list.Items.prepend(QStringLiteral("$SYSTEM=var "));
                list.Inserts.prepend(QStringLiteral("$SYSTEM"));
            }
            list.AString = u'$' + list.AString;
        }
        list.CanExecute = !list.Items.isEmpty();
        return list;
    }

    const QStringList scope = ScopeLines(editor, expr);
    if (expr.contains(u'.')) {
        QStringList segments = split.Segments;
        TInferResult inferred;
        InferType(segments, formalSpec, scope, Model(), inferred);
        // Besides a type, this wants either at most one segment left unresolved or some part of a
        // member name already typed.
        if (inferred.TypeName.isEmpty()
            || !(inferred.Resolved >= segments.size() - 1 || !list.AString.isEmpty()))
            return list;
        // True means the class was found, even if it has no members to show.
        list.CanExecute = AddClassMembers(list, inferred.TypeName, classRef, true);
        return list;
    }

    if (editor.ClassMethodEditor)
        AddVariable(list.Items, list.Inserts, QStringLiteral("%MApplication"), QStringLiteral("%TMApplication"));
    // Arguments go in before the "new" variables, whose reader skips names already present.
    AddFormalArguments(formalSpec, list.Items, list.Inserts);
    AddNewVariables(scope, list.Items, list.Inserts);
    if (!editor.ClassMethodEditor)
        AddLabels(editor.Lines, QString(), list.Items, list.Inserts);
    list.AString.clear();
    list.CanExecute = !list.Items.isEmpty();
    return list;
}

TCompletionList TCompletion::BuildBasic(const TInsightEditor &editor)
{
    TCompletionList list;
    const SplitResult split = SplitBasicExpression(editor.TextBeforeCaret(), false);
    const QString &expr = split.Expr;
    // Unlike in ObjectScript, an empty expression is let through and leads to the full list of
    // variables and functions.
    if (expr.startsWith(u'.')
        || (!editor.ClassMethodEditor && expr.compare(QStringLiteral("me."), Qt::CaseInsensitive) == 0))
        return list;
    const QString formalSpec =
        editor.ClassMethodEditor ? editor.FormalSpec : LabelFormalList(editor.Lines, editor.CaretLine);
    list.AString = TrailingIdentifier(expr);

    if (expr.contains(u'.')) {
        const QString rest = expr.mid(expr.indexOf(u'.') + 1);
        bool classRef = false;
        if (expr.startsWith(QStringLiteral("err."), Qt::CaseInsensitive) && !rest.contains(u'.'))
            return HolderList(TCacheSystemObjectErr(), rest);
        // One level is answered from the built-in list; anything deeper, such as "system.x.y", is
        // inferred and shows class methods only.
        if (expr.startsWith(QStringLiteral("system."), Qt::CaseInsensitive)) {
            if (!rest.contains(u'.'))
                return HolderList(TCacheSystemObjectSystem(Model().LoadedClassNames), rest);
            classRef = true;
        }
        QStringList segments = split.Segments;
        TInferResult inferred;
        InferBasicType(segments, formalSpec, editor.Lines.mid(0, editor.CaretLine + 1), Model(), inferred);
        if (inferred.TypeName.isEmpty())
            return list;
        // Not sorted: members keep the order of the model, own ones before inherited ones.
        AddClassMembers(list, inferred.TypeName, classRef || inferred.IsClassRef, false);
        list.CanExecute = !list.Items.isEmpty();
        return list;
    }

    if (editor.ClassMethodEditor && !Model().CurrentClassName.isEmpty())
        AddVariable(list.Items, list.Inserts, QStringLiteral("Me"), Model().CurrentClassName);
    AddVariable(list.Items, list.Inserts, QStringLiteral("Err"));
    AddVariable(list.Items, list.Inserts, QStringLiteral("System"));
    if (editor.ClassMethodEditor)
        AddVariable(list.Items, list.Inserts, QStringLiteral("%MApplication"), QStringLiteral("%TMApplication"));
    AddFormalArguments(formalSpec, list.Items, list.Inserts);
    // Scans the whole text, including lines below the caret. A name already listed, such as an
    // argument or "Err", is not added again.
    AddDimVariables(editor.Lines, list.Items, list.Inserts);
    TCacheBasicFuncInfo basic;
    list.Items << basic.ItemList();
    list.Inserts << basic.InsertList();
    if (!editor.ClassMethodEditor)
        AddLabels(editor.Lines, QString(), list.Items, list.Inserts);
    list.CanExecute = !list.Items.isEmpty();
    return list;
}

TCompletionInsertion CompletionInsertion(const QString &lineText, int caretColumn, const QString &itemText)
{
    // The name ends at the first "(", ")" or "=", whichever comes first: "$$$Max(a,b)=define"
    // gives "$$$Max".
    qsizetype nameEnd = itemText.size();
    for (QChar stop : {u'(', u')', u'='}) {
        const qsizetype at = itemText.indexOf(stop);
        if (at >= 0)
            nameEnd = std::min(nameEnd, at);
    }
    const QString name = itemText.left(nameEnd);
    QString line = lineText;
    // The scan below reads the character before the caret, so the line must reach at least that
    // far.
    if (line.size() < caretColumn)
        line += QString(caretColumn - line.size(), u' ');
    // "$" counts here so that a typed "$$$Er" is replaced as a whole and its prefix is not
    // doubled.
    const auto wordChar = [](QChar c) { return IsIdentChar(c) || c == u'$'; };
    qsizetype start = caretColumn, end = caretColumn;
    while (start > 0 && wordChar(line.at(start - 1)))
        --start;
    while (end < line.size() && wordChar(line.at(end)))
        ++end;
    const bool call = itemText.contains(QLatin1StringView("function")) || itemText.contains(QLatin1StringView("procedure"));
    const QString suffix = call && !(end < line.size() && line.at(end) == u'(') ? QStringLiteral("()") : QString();
    TCompletionInsertion out;
    out.Line = line.left(start) + name + suffix + line.mid(end);
    // With "do x.Op", caret 7 and the item "Open=function (id):%Status", the word spans 5 to 7.
    // The line becomes "do x.Open()" and the caret 5 + 4 + 2 - 1 = 10, between the parentheses.
    out.CaretColumn = int(start + name.size() + suffix.size() - (suffix.isEmpty() ? 0 : 1));
    return out;
}
