#pragma once
// The completion list of a code editor: what may follow the text left of the caret (members after
// a ".", system functions after "$", "$$$" macros, labels after "$$", otherwise the variables in
// scope), as item texts with a parallel insert list, and the insertion of a chosen item.

#include "editors/insight/defineinfo.h"
#include "editors/insight/infertype.h"

#include <QString>
#include <QStringList>

#include <memory>

// The editor as completion and parameter hints see it.
struct TInsightEditor {
    bool ClassMethodEditor = false;  // the class editor's method code (else a routine editor)
    bool Basic = false;              // the Basic highlighter
    QStringList Lines;
    int CaretLine = 0;    // 0-based
    int CaretColumn = 0;  // characters left of the caret
    // Class method editor: the argument list of the method shown, the current class's include list
    // (its IncludeCode) and whether it holds a designed form.
    QString FormalSpec;
    QString ClassIncludeCode;
    bool ClassIsForm = false;

    QString CaretLineText() const { return CaretLine >= 0 && CaretLine < Lines.size() ? Lines.at(CaretLine) : QString(); }
    // The caret line up to the caret, padded with blanks when the caret stands past its end.
    QString TextBeforeCaret() const;
};

struct TCompletionList {
    QStringList Items;
    QStringList Inserts;
    QString AString;  // the list selects the first item beginning with it (any case)
    bool CanExecute = false;
};

// The formal list of the routine label governing a line: the first line from it upward that is
// not empty and does not begin with a blank; the text between its first "(" and first ")".
QString LabelFormalList(const QStringList &lines, int lineIndex);

// The variables of "new" (ObjectScript) or "dim" (Basic) statements in the lines, as items
// without type added to the lists unless their name is already an insert (any case).
void AddNewVariables(const QStringList &lines, QStringList &items, QStringList &inserts);
void AddDimVariables(const QStringList &lines, QStringList &items, QStringList &inserts);

class TCompletion {
public:
    // Builds the list with the lookups of model, which must outlive the call only.
    TCompletionList Build(const TInsightEditor &editor, const TInsightModel &model);

    // The "$$$" macro list of the last macro completion; kept for the class method editor until
    // it loses the focus (DropDefines), refilled for routine editors at every use.
    TCacheDefineInfo *Defines() const { return FDefines.get(); }
    void DropDefines() { FDefines.reset(); }

private:
    TCompletionList BuildObjectScript(const TInsightEditor &editor);
    TCompletionList BuildBasic(const TInsightEditor &editor);
    // Fills the list with the members of typeName; false when the class cannot be had.
    bool AddClassMembers(TCompletionList &list, const QString &typeName, bool classRef, bool sorted);

    const TInsightModel *FModelPtr = nullptr;
    const TInsightModel &Model() const { return *FModelPtr; }
    std::unique_ptr<TCacheDefineInfo> FDefines;
    bool FDefinesOfClass = false;
};

// The editor line and caret after choosing an item: the word around the caret (identifier
// characters and "$") replaced by the item's name, with "()" after a function or procedure not
// already followed by "(" and the caret between them.
struct TCompletionInsertion {
    QString Line;
    int CaretColumn = 0;
};
TCompletionInsertion CompletionInsertion(const QString &line, int caretColumn, const QString &itemText);
