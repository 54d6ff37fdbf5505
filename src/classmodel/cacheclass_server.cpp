// The server text of TCacheClass: the class variable, the form answers and long methods split
// over continuation methods. Nothing here sends a request (TClassStore does).

#include "cacheclass.h"
#include "storeddesign.h"

#include "connection/servernames.h"
#include "connection/textfunctions.h"

// Builds the name of a class's variable, remembers form answers and cuts long methods into pieces.
// Questions go out through a callback the caller supplies, and an answer is kept only while the
// class is loaded. The variable name is "CClass" plus the checked class name, with blanks and dots
// turned into "a" and the first percent sign dropped: "%My.Form" gives "CClassMyaForm".
QByteArray TCacheClass::GetObjectVarName() const
{
    CheckClassName(Name);
    QByteArray var = ReplaceChar(ReplaceChar(Name, ' ', 'a'), '.', 'a');
    const qsizetype percent = var.indexOf('%');
    if (percent >= 0)
        var.remove(percent, 1);
    return "CClass" + var;
}

bool TCacheClass::FormAnswer(TFormQuestion Question,
                             const std::function<std::optional<QByteArray>(const QByteArray &Expression)> &Ask)
{
    std::optional<bool> &kept = FFormAnswers[int(Question)];
    if (Loaded && kept)
        return *kept;
    const std::optional<QByteArray> value = Ask(::FormQuestion(Question, Name));
    const bool yes = value && *value == "1";
    // A question that brought no value returns false but is not kept, so the next call asks again.
    if (Loaded && value)
        kept = yes;
    return yes;
}

void TCacheClass::SplitLongMethod(TCacheMethod &method, bool wrap)
{
    qsizetype total = 0;
    for (const QByteArray &line : method.Code)
        total += line.size() + 2;
    if (total <= TStoredDesign::MethodLimit) {
        if (wrap) {
            method.Code.prepend("#if 0");
            method.Code.append("#endif");
        }
        return;
    }
    const QList<QByteArray> lines = method.Code;
    method.Code.clear();
    int piece = 1;
    qsizetype size = 0;
    TCacheMethod *target = &method;
    bool open = true;
    if (wrap)
        target->Code.append("#if 0");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        target->Code.append(lines[i]);
        open = true;
        size += lines[i].size() + 2;
        // The limit is tested after the line is added, so the line that crosses it still belongs
        // to this piece.
        if (size <= TStoredDesign::MethodLimit)
            continue;
        if (wrap)
            target->Code.append("#endif");
        target->Code.append(" q");
        open = false;
        ++piece;
        if (i + 1 < lines.size()) {
            // piece is already 2 when the first continuation is named, so M continues in M1, then
            // M2.
            const QByteArray name = method.Name + QByteArray::number(piece - 1);
            const QByteArray formalSpec = method.FormalSpec;
            target = AddMethod(name);
            target->FormalSpec = formalSpec;
            target->PublicList = "MApplication";
            target->Code.clear();
            if (wrap)
                target->Code.append("#if 0");
            open = true;
        }
        size = 0;
    }
    // Skipped when the last line has just closed its piece, which already has its "#endif".
    if (open && wrap)
        target->Code.append("#endif");
}
