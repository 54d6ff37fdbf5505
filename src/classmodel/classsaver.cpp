#include "classsaver.h"
#include "storeddesign.h"

#include "cacheclass.h"
#include "classrequests.h"
#include "connection/servernames.h"
#include "memberlists.h"
#include "recordfields.h"
#include "storagesaver.h"

#include "connection/cacheobjecterror.h"
#include "connection/classnames.h"
#include "connection/mconnect.h"
#include "platform/codepage.h"

#include <QScopeGuard>

#include <functional>

namespace {

const QByteArray &M = MemberObjectVar;
// A UDL text's own object, apart from its parent's variable.
const QByteArray UDLVar = "MOREFTEMPUDL";

// Server text as UTF-8, for the commands that decode it on the server with $ZCVT.
QByteArray ServerToUtf8(const QByteArray &text) { return ToUnicode(text).toUtf8(); }

QByteArray Utf8Literal(const QByteArray &text) { return LiteralText(ServerToUtf8(text)); }

// 1, 0 or nothing (-1) for a three-valued keyword's text.
int TriStateValue(const QByteArray &keyword, const char *name)
{
    if (keyword == name)
        return 1;
    if (keyword == QByteArray("Not ") + name)
        return 0;
    return -1;
}

QString Latin(const QByteArray &text) { return QString::fromLatin1(text); }

} // namespace

void TClassSaver::Subject(const char *kind, const QByteArray &name)
{
    R.SetSubject(QStringLiteral("The %1 '%2'").arg(QString::fromLatin1(kind), Latin(name)));
}

QByteArray TClassSaver::Id(const QList<QByteArray> &names) const
{
    return JoinNames(QList<QByteArray>{C.Name} + names, FMajor);
}

void TClassSaver::Progress()
{
    ++FStep;
    if (!R.DryRun())
        C.DoProgress(QStringLiteral("Saving class '%s'..."), ProgressPercent(FStep, FTotal));
}

bool TClassSaver::Save()
{
    FMajor = R.MajorVersion(C);
    FOld = !R.Version(C).AtLeast(4, 2);
    CheckClassName(C.Name);
    if (!C.ServerName.isEmpty())
        CheckClassName(C.ServerName);

    // The answers are about the definition the server holds before the write: those kept since
    // the class's read are that definition's, and only a class without them asks. Once the save
    // is over they are kept only when the definition written inherits as the one read.
    const auto forget = qScopeGuard([this] { C.FormAnswersWritten(); });
    const auto ask = [this](const QByteArray &expression) -> std::optional<QByteArray> {
        return R.GetValue(expression);
    };
    if (C.FormAnswer(TCacheClass::TFormQuestion::WebForm, ask))
        C.HoldsForm = true;
    if (C.FormAnswer(TCacheClass::TFormQuestion::DesignedForm, ask))
        C.HoldsForm = true;
    if (C.IsForm())
        PrepareDesign();

    const auto notSaved = [this](const QString &why) {
        return QStringLiteral("The class %1 was not saved: %2 The class on the server is unchanged.")
            .arg(Latin(C.Name), why);
    };
    // Everything that can be refused here is refused before anything is sent.
    try {
        CheckNames();
        R.SetDryRun(true);
        WriteClass();
    } catch (const ETolvanUserError &e) {
        R.SetDryRun(false);
        R.SetSubject({});
        throw ETolvanUserError(notSaved(e.message()));
    }
    R.SetDryRun(false);

    // The delete and every write after it are one transaction on the server, committed by the
    // last request: a save stopped anywhere (a refused step, a lost connection, a server killed)
    // leaves the class as it was, and one that got through leaves it as saved, never half of it.
    const QByteArray serverName = C.ServerName;
    const QByteArray deleteName = serverName.isEmpty() ? C.Name : serverName;
    bool commitSent = false;
    try {
        // The steps go many to a request; each is still checked, and the first one the server
        // refuses stops the save here. Argumentless, TSTART takes two blanks before the delete.
        R.BeginBatch();
        R.Execute("TSTART ");
        R.Exec("d Delete^%%apiOBJ(\"%s\")", Lit(deleteName));
        // Written under Name from here on (a class the server held keeps its creation time).
        C.ServerName = C.Name;
        WriteClass();
        R.Execute("TCOMMIT");
        commitSent = true;
        R.EndBatch();
    } catch (const ETolvanException &e) {
        R.DiscardBatch();
        R.SetSubject({});
        // Still held under its old name: a save stopped before the commit changed nothing, and one
        // whose commit is in doubt repeats the delete of the old name harmlessly.
        C.ServerName = serverName;
        if (RollBack() || !commitSent)
            throw ECacheObjectError(notSaved(e.message()));
        throw ECacheObjectError(QStringLiteral("The class %1 may not have been saved: the connection failed while the "
                                               "server was committing it (%2). The class is still modified here; "
                                               "reload it to see what the server holds, or save it again.")
                                    .arg(Latin(C.Name), e.message()));
    }
    R.SetSubject({});
    C.ServerName = C.Name;
    return true;
}

bool TClassSaver::RollBack()
{
    // A job that still has the transaction open has committed nothing of it. Without the
    // connection, or on a new one (after a time-out), the server rolls back the transaction of
    // the job that ended.
    TMConnect *connection = R.Connection();
    if (!connection || !connection->Active())
        return false;
    try {
        if (R.GetValue("$TLEVEL").toInt() <= 0)
            return false;
        R.Execute("TROLLBACK");
        return true;
    } catch (const ETolvanException &) {
        return false;
    }
}

void TClassSaver::PrepareDesign()
{
    // Every continuation the reading takes goes, so that none of an older, longer design is left
    // to be read back after the new one.
    for (int i = 1; i <= TStoredDesign::MaxPieces; ++i) {
        const QByteArray name = TStoredDesign::MethodName(i);
        if (C.IndexOfMethod(name) >= 0)
            C.DeleteMethod(name);
    }
    // A design made by the form import or the Form Wizard is a binary form: the method holds
    // form text, so it is converted there; splitting its bytes into lines would store garbage.
    const QList<QByteArray> lines = TStoredDesign::Lines(C.DesignStream);
    TCacheMethod *m = C.GetMethod("DesignDefinition");
    if (!m)
        m = C.AddMethod("DesignDefinition");
    m->Code.clear();
    m->FormalSpec.clear();
    for (const QByteArray &line : lines)
        m->Code.append(" ;" + line);
    C.SplitLongMethod(*m, true);
}

void TClassSaver::CheckNames() const
{
    CheckClassName(C.Name);
    ForEachMemberList(C, [](const char *kind, const auto &list) {
        for (const auto &member : list) {
            CheckMemberName(kind, member.Name);
            if constexpr (requires { member.UDLTexts; })
                for (const TCacheUDLTextDefinition &text : member.UDLTexts)
                    CheckMemberName("UDL text", text.Name);
        }
    });
    TStorageSaver::CheckNames(C);
}

void TClassSaver::WriteClass()
{
    V = C.GetObjectVarName();
    FStep = 0;
    // A step for every member, the keywords and the storages.
    FTotal = 2;
    ForEachMemberList(C, [this](const char *, const auto &list) { FTotal += list.Count(); });

    R.SetSubject(QStringLiteral("A keyword of the class"));
    if (R.Value("##class(%%Dictionary.ClassDefinition).%%ExistsId(\"%s\")", Lit(C.Name)) == "0") {
        R.Exec("s %s=##class(%%Dictionary.ClassDefinition).%%New(\"%s\")", V, Lit(C.Name));
        // The save writes the class anew: a class the server held keeps the time it was created.
        if (!C.ServerName.isEmpty() && !C.TimeCreated.isEmpty())
            R.Exec("s %s.TimeCreated=\"%s\"", V, Lit(C.TimeCreated));
    } else
        R.Exec("s %s=##class(%%Dictionary.ClassDefinition).%%OpenId(\"%s\",0)", V, Lit(C.Name));
    // The keywords, a command per hundred of the save rank; then the keywords the model holds empty
    // are removed from the stored definition.
    const TCacheClassHeader &h = C;
    const int groups =
        Ordered<TCacheClassHeader, &TRecordField<TCacheClassHeader>::SaveRank>().last()->SaveRank / Command;
    for (int group = 0; group <= groups; ++group)
        SaveGroup(h, group, false, V);
    QByteArray reply;
    R.SaveObject(V, reply);
    for (const auto *f : Ordered<TCacheClassHeader, &TRecordField<TCacheClassHeader>::RemoveRank>())
        if (FieldText(h, *f).isEmpty())
            RemoveNode(f->Node);
    R.SaveObject(V, reply);
    Progress();

    // Every member, a progress step each.
    const auto each = [this](int count, const std::function<void(int)> &save) {
        for (int i = 0; i < count; ++i) {
            save(i);
            Progress();
        }
    };
    each(C.Projections.Count(), [this](int i) { SaveProjection(i); });
    each(C.UDLTexts.Count(), [this](int i) {
        Subject("UDL text", C.UDLTexts[i].Name);
        SaveUDLText(C.UDLTexts[i], V, false);
    });
    each(C.Properties.Count(), [this](int i) { SaveProperty(C.Properties[i]); });
    each(C.XDatas.Count(), [this](int i) { SaveXData(i); });
    each(C.Methods.Count(), [this](int i) { SaveMethod(C.Methods[i]); });
    each(C.Parameters.Count(), [this](int i) { SaveParameter(i); });
    each(C.Queries.Count(), [this](int i) { SaveQuery(i); });
    each(C.Indices.Count(), [this](int i) { SaveIndex(i); });
    each(C.ForeignKeys.Count(), [this](int i) { SaveForeignKey(i); });
    each(C.Triggers.Count(), [this](int i) { SaveTrigger(i); });

    R.SetSubject(QStringLiteral("A storage of the class"));
    R.SaveObject(V, reply);
    TStorageSaver(C, R, V, FOld, FMajor).Save();
    Progress();
    R.SetSubject(QStringLiteral("The class"));
    R.CloseObject(V, FMajor, reply);
}

void TClassSaver::RemoveNode(int node) { R.Exec("k ^oddDEF(%s.Name,%d)", V, node); }

void TClassSaver::NewMember(const char *oldClass, const char *newClass, bool useOld, const QByteArray &id)
{
    R.Execute(Cmd("s %s=##class(", M) + (useOld ? oldClass : newClass) + Cmd(").%%New(\"%s\")", Lit(id)));
}

void TClassSaver::BeginMember(const char *kind, const QByteArray &name, const char *oldClass, const char *newClass,
                              bool useOld, const char *collection)
{
    Subject(kind, name);
    NewMember(oldClass, newClass, useOld, Id({name}));
    R.Execute(Cmd("d %s.", V) + collection + Cmd(".Insert(%s)", M));
}

void TClassSaver::FinishMember()
{
    QByteArray reply;
    R.CloseObject(M, FMajor, reply);
    R.KillVar(M);
}

template <class Record>
void TClassSaver::SaveGroup(const Record &record, int group, std::optional<bool> old, const QByteArray &var)
{
    TSetCommand set(var.isEmpty() ? M : var);
    QList<const TRecordField<Record> *> removed;
    if (SetFields(set, record, old.value_or(FOld), FMajor, C.Name, group * Command, (group + 1) * Command, &removed))
        R.Execute(set.Command());
    for (const auto *f : removed)
        RemoveNode(f->Node);
}

void TClassSaver::SaveParameterLines(const QList<QByteArray> &lines, bool skipEmptyNames)
{
    for (const QByteArray &line : lines) {
        const qsizetype eq = line.indexOf('=');
        const QByteArray name = eq < 0 ? line : line.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : line.mid(eq + 1);
        if (skipEmptyNames && name.isEmpty())
            continue;
        R.Exec("d %s.Parameters.SetAt(\"%s\",\"%s\")", M, Lit(value), Lit(name));
    }
}

void TClassSaver::SaveProjection(int i)
{
    const TCacheProjection &p = C.Projections[i];
    BeginMember("projection", p.Name, nullptr, "%Dictionary.ProjectionDefinition", false, "Projections");
    SaveGroup(p, 0, false);
    SaveParameterLines(p.Parameters, false);
    FinishMember();
}

void TClassSaver::SaveUDLText(const TCacheUDLTextDefinition &text, const QByteArray &parent, bool ofProperty)
{
    R.Execute(Cmd("s %s=##class(", UDLVar)
              + (ofProperty ? "%Dictionary.PropertyUDLTextDefinition" : "%Dictionary.UDLTextDefinition")
              + Cmd(").%%New(\"%s\")", Lit(Id({text.Name}))));
    R.Exec("d %s.UDLTexts.Insert(%s)", parent, UDLVar);
    SaveGroup(text, 0, false, UDLVar);
    for (const QByteArray &piece :
         CutForRequests(JoinServerLines(text.Lines), TClassRequests::MaxLiteralBytes, LiteralText))
        R.Exec("d %s.Content.Write(\"%s\")", UDLVar, Lit(piece));
    QByteArray reply;
    R.CloseObject(UDLVar, FMajor, reply);
    R.KillVar(UDLVar);
}

void TClassSaver::SaveProperty(const TCacheProperty &p)
{
    BeginMember("property", p.Name, "%PropertyDefinition", "%Dictionary.PropertyDefinition", FOld, "Properties");
    SaveGroup(p, 0);
    SaveGroup(p, 1);
    SaveGroup(p, 2);
    if (p.Relationship)
        SaveGroup(p, 3);
    SaveParameterLines(p.Parameters, !FOld);
    if (!FOld) {
        SaveGroup(p, 4);
        if (p.Internal)
            R.Exec("s %s.Internal=1", M);
        for (const TCacheUDLTextDefinition &text : p.UDLTexts)
            SaveUDLText(text, M, true);
    }
    FinishMember();
}

void TClassSaver::SaveXData(int i)
{
    const TCacheXData &x = C.XDatas[i];
    Subject("XData", x.Name);
    NewMember(nullptr, "%Dictionary.XDataDefinition", false, x.Name);
    // Each field in a command of its own.
    const int groups = Ordered<TCacheXData, &TRecordField<TCacheXData>::SaveRank>().last()->SaveRank / Command;
    for (int group = 0; group <= groups; ++group)
        SaveGroup(x, group, false);
    // Pieces are measured in the bytes the command carries, not in characters.
    for (const QByteArray &piece : CutForRequests(x.Data, TClassRequests::MaxLiteralBytes, Utf8Literal))
        R.Exec("d %s.Data.Write($ZCVT(\"%s\",\"I\",\"UTF8\"))", M, Utf8Literal(piece));
    if (x.Internal == "1" || x.Internal == "0")
        R.Execute("s " + M + ".Internal=" + x.Internal);
    if (x.Deprecated == "1" || x.Deprecated == "0")
        R.Execute("s " + M + ".Deprecated=" + x.Deprecated);
    R.Exec("d %s.%%Save()", M);
    R.Exec("d %s.XDatas.Insert(%s)", V, M);
    R.Exec("d %s.%%Save()", V);
    const struct
    {
        const QByteArray *value;
        int node;
    } kills[] = {{&x.MimeType, 24}, {&x.Internal, 14}, {&x.Deprecated, 17}, {&x.Description, 4}};
    for (const auto &k : kills)
        if (k.value->isEmpty())
            R.Exec("k ^oddDEF(\"%s\",\"x\",\"%s\",%d)", Lit(C.Name), Lit(x.Name), k.node);
    R.Exec("d %s.%%Save()", V);
    FinishMember();
}

void TClassSaver::SaveMethod(const TCacheMethod &m)
{
    Subject("method", m.Name);
    if (FOld) {
        NewMember("%MethodDefinition", nullptr, true, Id({m.Name}));
        R.Exec("d %s.Methods.Insert(%s)", V, M);
        TSetCommand set(M);
        SetFields(set, m, true, FMajor, C.Name);
        R.Execute(set.Command() + ' ');
        const bool oneLine = m.CodeMode == "expression" || m.CodeMode == "call";
        const char *property = m.CodeMode == "call"                        ? "Call"
            : m.CodeMode == "generator" || m.CodeMode == "objectgenerator" ? "Generator"
            : m.CodeMode == "expression"                                   ? "Expression"
                                                                           : "Code";
        QByteArray code = JoinServerLines(m.Code);
        if (oneLine) {
            qsizetype begin = 0, end = code.size();
            while (begin < end && uchar(code[begin]) <= ' ')
                ++begin;
            while (end > begin && uchar(code[end - 1]) <= ' ')
                --end;
            code = code.mid(begin, end - begin).replace("\r\n", "");
        }
        R.SetVar(M + '.' + property, code);
        FinishMember();
        return;
    }
    NewMember(nullptr, "%Dictionary.MethodDefinition", false, C.Name + ':' + m.Name);
    SaveGroup(m, 0);
    for (const QByteArray &line : m.Code) {
        // A line too long for one command goes in pieces; only the last one ends the line.
        const QList<QByteArray> pieces = CutForRequests(line, TClassRequests::MaxLiteralBytes, Utf8Literal);
        for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
            R.Exec("d %s.Implementation.Write($ZCVT(\"%s\",\"I\",\"UTF8\"))", M, Utf8Literal(pieces[i]));
        R.Exec("d %s.Implementation.WriteLine($ZCVT(\"%s\",\"I\",\"UTF8\"))", M,
               Utf8Literal(pieces.isEmpty() ? QByteArray() : pieces.last()));
    }
    SaveGroup(m, 1);
    const int block = TriStateValue(m.ProcedureBlock, "ProcedureBlock");
    if (block >= 0)
        R.Execute(TSetCommand(M).QuotedNumber("ProcedureBlock", block).Command());
    if (m.Internal)
        R.Execute(TSetCommand(M).QuotedNumber("Internal", 1).Command());
    R.Exec("d %s.Methods.Insert(%s)", V, M);
    FinishMember();
}

void TClassSaver::SaveParameter(int i)
{
    const TCacheParameter &p = C.Parameters[i];
    BeginMember("parameter", p.Name, "%ParameterDefinition", "%Dictionary.ParameterDefinition", FOld, "Parameters");
    SaveGroup(p, 0);
    SaveGroup(p, 1);
    FinishMember();
}

void TClassSaver::SaveQuery(int i)
{
    const TCacheQuery &q = C.Queries[i];
    BeginMember("query", q.Name, "%QueryDefinition", "%Dictionary.QueryDefinition", FOld, "Queries");
    SaveGroup(q, 0);
    SaveParameterLines(q.Parameters, false);
    SaveGroup(q, 1);
    FinishMember();
}

void TClassSaver::SaveIndex(int i)
{
    const TCacheIndex &x = C.Indices[i];
    BeginMember("index", x.Name, "%IndexDefinition", "%Dictionary.IndexDefinition", FOld, "Indices");
    SaveGroup(x, 0);
    if (!FOld)
        SaveParameterLines(x.Parameters, false);
    FinishMember();
}

void TClassSaver::SaveForeignKey(int i)
{
    const TForeignKey &k = C.ForeignKeys[i];
    BeginMember("foreign key", k.Name, "%ForeignKeyDefinition", "%Dictionary.ForeignKeyDefinition", FMajor <= 4,
                "ForeignKeys");
    SaveGroup(k, 0, FMajor <= 4);
    FinishMember();
}

void TClassSaver::SaveTrigger(int i)
{
    const TCacheTrigger &t = C.Triggers[i];
    BeginMember("trigger", t.Name, "%TriggerDefinition", "%Dictionary.TriggerDefinition", FOld, "Triggers");
    SaveGroup(t, 0);
    SaveGroup(t, 1);
    R.Exec("d %s.%%Close()", M);
    R.KillVar(M);
}
