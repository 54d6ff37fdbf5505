#include "classloader.h"

#include "cacheclass.h"
#include "classrequests.h"
#include "connection/servernames.h"
#include "recordfields.h"
#include "storageloader.h"
#include "storeddesign.h"

#include "connection/classnames.h"
#include "connection/formquestion.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"

#include <functional>

void TClassLoader::Step()
{
    ++FDone;
    C.DoProgress(QStringLiteral("Loading class '%s'..."), ProgressPercent(FDone, FTotal));
}

namespace {

// Record programs (see TClassRequests::FetchRecords).

QByteArray ValueRecord(const QByteArray &expression) { return "s MLX=" + expression + " x MAPP "; }

// The fields of a member kind's table as records of their own, one value each, in place order.
template <class R>
QByteArray ValueRecords(const QByteArray &object)
{
    QByteArray p;
    for (const TRecordField<R> *f : Ordered<R, &TRecordField<R>::Place>())
        p += ValueRecord(object + '.' + PropertyOf(*f, false));
    return p;
}

// Reads back what ValueRecords asked for.
template <class R>
void ReadValues(TRecords &in, R &record)
{
    for (const TRecordField<R> *f : Ordered<R, &TRecordField<R>::Place>()) {
        const QByteArray value = in.Text();
        SetFieldText(record, *f, value, value.toInt());
    }
}

// Runs body once for every member of a collection of the class object v, with the member in MLO.
// The body runs through XECUTE from a local, so that loops of its own end with it.
QByteArray EachMember(const QByteArray &v, const char *collection, const QByteArray &body)
{
    const QByteArray loop =
        Cmd("f MLI=1:1:%s.", v) + collection + Cmd(".Count() s MLO=%s.", v) + collection + ".GetAt(MLI) x MLB";
    return Cmd("s MLB=\"%s\" x \"%s\" ", Lit(body.trimmed()), Lit(loop));
}

// The property of an old server's method definition that holds the code of a code mode.
const char *OldCodeProperty(const QByteArray &codeMode)
{
    if (codeMode == "code")
        return "Code";
    if (codeMode == "generator" || codeMode == "objectgenerator")
        return "Generator";
    if (codeMode == "call")
        return "Call";
    if (codeMode == "expression")
        return "Expression";
    return nullptr;
}

} // namespace

bool TClassLoader::Load(bool keywordsOnly)
{
    C.ForgetFormAnswers();
    C.ServerName = C.Name;
    FVersion = R.MajorVersion(C);
    C.SetName(FullClassName(C.Name, FVersion));
    const QByteArray v = C.GetObjectVarName();

    // Requests whose answers are not needed ride along with the next one that is: the open goes
    // with the program, which runs only when the class opened, and the server's answers whether
    // the class holds a form come with the first records.
    R.BeginBatch();
    R.Exec("s %s=##class(%%Dictionary.ClassDefinition).%%OpenId(\"%s\")", v, Lit(C.Name));
    TStorageLoader storages(C, R, v, FVersion);
    QByteArray program = KeywordsProgram(v);
    if (!keywordsOnly)
        program += MembersProgram(v);
    const QByteArray designedForm = FormQuestion(TFormKind::DesignedForm, C.Name);
    const QByteArray webForm = FormQuestion(TFormKind::WebForm, C.Name);
    QList<QByteArray> formAnswers{designedForm, webForm};
    std::optional<TRecords> records = R.FetchRecords(v, program + storages.Program(), formAnswers);
    if (!records) {
        R.EndBatch();
        // Only a class that exists can be locked by someone else.
        const bool exists = R.Value("##class(%%Dictionary.ClassDefinition).%%ExistsId(\"%s\")", Lit(C.Name)) == "1";
        R.Connection()->Notify().message(
            exists ? QStringLiteral("Класс заблокирован. Возможно уже редактируется в другой программе.")
                   : QStringLiteral("Class '%1' does not exist on the server.").arg(QString::fromLatin1(C.Name)));
        return false;
    }

    // The keywords, every member and the storages come in one program and its records, in the
    // order they are read here.
    TRecords &in = *records;

    TMemberCounts counts{};
    ReadKeywords(in, counts);
    const auto count = [&counts](TMemberKind kind) { return counts[size_t(kind)]; };
    // A progress step for every member but the projections and UDL texts.
    FDone = 0;
    FTotal = 0;
    for (int n : counts)
        FTotal += n;
    FTotal -= count(TMemberKind::Projection) + count(TMemberKind::UDLText);

    // Every member kind in the order of the program: the list emptied, then a progress step a member.
    const auto each = [&](auto &list, TMemberKind kind, const std::function<void()> &read) {
        list.Clear();
        for (int i = count(kind); i > 0; --i) {
            read();
            Step();
        }
    };
    if (!keywordsOnly) {
        ReadProjections(in, count(TMemberKind::Projection));
        ReadUDLTexts(in, count(TMemberKind::UDLText));
        each(C.Methods, TMemberKind::Method, [&] { ReadMethod(in); });
        each(C.XDatas, TMemberKind::XData, [&] { ReadXData(in); });
        each(C.Properties, TMemberKind::Property, [&] { ReadProperty(in); });
        each(C.Queries, TMemberKind::Query, [&] { ReadQuery(in); });
        each(C.Parameters, TMemberKind::Parameter, [&] { ReadParameter(in); });
        each(C.Indices, TMemberKind::Index, [&] { ReadIndex(in); });
        each(C.ForeignKeys, TMemberKind::ForeignKey, [&] { ReadForeignKey(in); });
        each(C.Triggers, TMemberKind::Trigger, [&] { ReadTrigger(in); });
    }
    each(C.Storages, TMemberKind::Storage, [&] { storages.Read(in); });

    QByteArray reply;
    R.CloseObject(v, FVersion, reply);
    R.KillVar(v);
    R.KillVar(MemberObjectVar);
    R.KillVar("MITEMINFO");
    R.Execute("k " + (TClassRequests::RecordLocals() + TStorageLoader::Locals()).join(','));
    R.EndBatch();
    C.Loaded = true;
    C.DesignStream.clear();
    C.HoldsForm = false;
    // Both questions were asked, but the design text is extracted once.
    const auto answered = [&](const QByteArray &expression) -> std::optional<QByteArray> {
        if (expression == designedForm)
            return formAnswers[0];
        if (expression == webForm)
            return formAnswers[1];
        return R.GetValue(expression);
    };
    if (AskHoldsForm(answered)) {
        ExtractDesignLines();
        C.HoldsForm = true;
    }
    C.FormAnswersRead();
    return true;
}

bool TClassLoader::AskHoldsForm()
{
    // An error answer raises here, so every answer given back is the server's value.
    return AskHoldsForm([this](const QByteArray &expression) -> std::optional<QByteArray> {
        return R.GetValue(expression);
    });
}

bool TClassLoader::AskHoldsForm(const TAsk &ask)
{
    const bool designedForm = C.FormAnswer(TCacheClass::TFormQuestion::DesignedForm, ask);
    const bool webForm = C.FormAnswer(TCacheClass::TFormQuestion::WebForm, ask);
    return designedForm || webForm;
}

// ---- programs ------------------------------------------------------------------------------

// Servers of version 5 on send three records more.
QByteArray TClassLoader::KeywordsProgram(const QByteArray &v) const
{
    QByteArray p = FieldsRecord<TCacheClassHeader>(FVersion, v);
    if (FVersion > 4)
        for (int record = 2; record <= 4; ++record)
            p += FieldsRecord<TCacheClassHeader>(FVersion, v, record);
    return p;
}

QByteArray TClassLoader::MembersProgram(const QByteArray &v) const
{
    const QByteArray o = "MLO";
    QByteArray p;
    if (FVersion > 4) {
        p += EachMember(v, "Projections", FieldsRecord<TCacheProjection>(FVersion, o) + "x MLPARM");
        p += EachMember(v, "UDLTexts",
                        FieldsRecord<TCacheUDLTextDefinition>(FVersion, o) + "s MLS=MLO.Content x MLSTRM");
    }
    p += EachMember(v, "Methods", MethodProgram());
    p += EachMember(
        v, "XDatas",
        ValueRecords<TCacheXData>(o)
            + ValueRecord(Cmd("$s($d(^oddDEF(\"%s\",\"x\",MLO.Name,14))=1:$lb(1,MLO.Internal),1:$lb(0))", Lit(C.Name)))
            + ValueRecord(
                Cmd("$s($d(^oddDEF(\"%s\",\"x\",MLO.Name,17))=1:$lb(1,MLO.Deprecated),1:$lb(0))", Lit(C.Name)))
            + "s MLS=MLO.Data x MLSTRM");
    // The UDL texts of a property, each with its relationship information.
    const QByteArray propertyTexts = "f MLJ=1:1:MLO.UDLTexts.Count() s MLU=MLO.UDLTexts.GetAt(MLJ) "
        + FieldsRecord<TCacheUDLTextDefinition>(FVersion, "MLU")
        + "s MLS=MLU.Content x MLSTRM s ClassNameProperties=" + v
        + ".Name,RelationshipInfo=##class(%Library.TLProject).GetRelationshipInfo(ClassNameProperties,MLU.Name)"
          ",MLX=RelationshipInfo x MAPP";
    p += Cmd("s MLPUDL=\"%s\" ", Lit(propertyTexts));
    p += EachMember(v, "Properties",
                    FieldsRecord<TCacheProperty>(FVersion, o) + ValueRecord(o + ".Internal")
                        + ValueRecord(CmdAll("$lb(%s.SequenceNumber,%s.UDLTexts.Count())", o))
                        + FieldsRecord<TCacheProperty>(FVersion, o, 3) + "x MLPUDL x MLPARM");
    p += EachMember(v, "Queries", FieldsRecord<TCacheQuery>(FVersion, o) + "x MLPARM");
    p += EachMember(v, "Parameters",
                    FieldsRecord<TCacheParameter>(FVersion, o) + ValueRecord(o + ".Default")
                        + (FVersion > 4 ? FieldsRecord<TCacheParameter>(FVersion, o, 2) : QByteArray()));
    p += EachMember(v, "Indices", FieldsRecord<TCacheIndex>(FVersion, o) + (FVersion > 4 ? "x MLPARM" : ""));
    p += EachMember(v, "ForeignKeys", FieldsRecord<TForeignKey>(FVersion, o));
    p += EachMember(v, "Triggers", FieldsRecord<TCacheTrigger>(FVersion, o));
    return p + "k MLPUDL ";
}

QByteArray TClassLoader::MethodProgram() const
{
    const QByteArray o = "MLO";
    QByteArray p = FieldsRecord<TCacheMethod>(FVersion, o);
    if (FVersion > 4)
        return p + "s MLS=MLO.Implementation x MLSTRM k stream " + FieldsRecord<TCacheMethod>(FVersion, o, 2)
            + ValueRecord(o + ".ProcedureBlock") + ValueRecord(o + ".Internal");
    // Older servers keep the code in one property per code mode; it goes in pieces, so that a
    // record never reaches their string limit.
    return p
        + "s MLT=$s(MLO.CodeMode=\"code\":MLO.Code,(MLO.CodeMode=\"generator\")!(MLO.CodeMode=\"objectgenerator\")"
          ":MLO.Generator,MLO.CodeMode=\"call\":MLO.Call,MLO.CodeMode=\"expression\":MLO.Expression,1:\"\") "
          "x MLTEXT ";
}

// ---- reading the records -------------------------------------------------------------------

void TClassLoader::ReadKeywords(TRecords &in, TMemberCounts &counts)
{
    TCacheClassHeader &h = C;
    ReadFields(in.List(), h, FVersion, 1, &counts);
    if (FVersion <= 4)
        return;
    // The class-type flags follow ClassType as the dictionary gives it, before the three-valued
    // record empties a ClassType the class does not store.
    ReadFields(in.List(), h, FVersion, 2);
    C.UpdateClassTypeFlags();
    ReadFields(in.List(), h, FVersion, 3);
    ReadFields(in.List(), h, FVersion, 4, &counts);
}

void TClassLoader::ReadProjections(TRecords &in, int count)
{
    C.Projections.Clear();
    for (int i = 1; i <= count; ++i) {
        const TCacheList l = in.List();
        TCacheProjection *p = C.AddProjection(ListText(l, 2));
        p->ClassName = C.Name;
        ReadFields(l, *p, FVersion);
        p->Parameters = in.ParameterLines();
    }
}

void TClassLoader::ReadUDLTexts(TRecords &in, int count)
{
    C.UDLTexts.Clear();
    for (int i = 1; i <= count; ++i)
        ReadUDLText(in, *C.UDLTexts.Add());
}

void TClassLoader::ReadUDLText(TRecords &in, TCacheUDLTextDefinition &text)
{
    ReadFields(in.List(), text, FVersion);
    text.ClassName = C.Name;
    text.Lines = SplitServerLines(in.Stream());
}

void TClassLoader::LoadMethod(const QByteArray &var)
{
    TRecords in = R.FetchRecords("s MLO=" + var + ' ' + MethodProgram());
    R.Execute("k " + TClassRequests::RecordLocals().join(','));
    ReadMethod(in);
}

void TClassLoader::ReadMethod(TRecords &in)
{
    const TCacheList l = in.List();
    TCacheMethod *m = C.AddMethod(ListText(l, 1));
    ReadFields(l, *m, FVersion);
    m->HasReturnType = !m->ReturnType.isEmpty();
    m->ReturnTypeKind = TCacheClass::ReturnTypeKind(m->ReturnType);

    if (FVersion > 4) {
        m->Code = SplitServerLines(in.Stream());
        ReadFields(in.List(), *m, FVersion, 2);
        const QByteArray block = in.Text();
        m->ProcedureBlock = block == "1" ? "ProcedureBlock" : block == "0" ? "Not ProcedureBlock" : "";
        m->Internal = in.Text() == "1";
        return;
    }
    // "objectgenerator" is read from where the save writes it.
    const QByteArray code = in.Stream();
    m->Code.clear();
    if (OldCodeProperty(m->CodeMode))
        m->Code = SplitServerLines(code);
}

bool TClassLoader::LoadMethodById(const QByteArray &methodName)
{
    FVersion = R.MajorVersion(C);
    const QByteArray cls = QualifyClassName(C.Name, FVersion, {});
    CheckClassName(cls);
    CheckMemberName("method", methodName);
    if (R.Value("##class(%%Dictionary.MethodDefinition).%%Exists($lb(\"%s||%s\"))", Lit(cls), Lit(methodName)) != "1")
        return false;
    R.BeginBatch();
    R.Exec("s %s=##class(%%Dictionary.MethodDefinition).%%OpenId(\"%s||%s\")", MemberObjectVar, Lit(cls),
           Lit(methodName));
    LoadMethod(MemberObjectVar);
    QByteArray reply;
    R.CloseObject(MemberObjectVar, FVersion, reply);
    R.KillVar(MemberObjectVar);
    R.EndBatch();
    return true;
}

void TClassLoader::ReadXData(TRecords &in)
{
    TCacheXData *x = C.XDatas.Add();
    ReadValues(in, *x);
    x->ClassName = C.Name;
    const TCacheList internal = in.List();
    if (ListFlag(internal, 1))
        x->Internal = ListText(internal, 2);
    const TCacheList deprecated = in.List();
    if (ListFlag(deprecated, 1))
        x->Deprecated = ListText(deprecated, 2);
    // Read as the save writes it: the whole text, in chunks, not line by line (a line longer than
    // one read would otherwise be broken in two).
    x->Data = in.Stream();
}

void TClassLoader::ReadProperty(TRecords &in)
{
    const TCacheList l = in.List();
    TCacheProperty *p = C.AddProperty(ListText(l, 1));
    ReadFields(l, *p, FVersion);
    p->Collection = CollectionIndex(ListText(l, 4));
    p->TypeKind = TCacheClass::ReturnTypeKind(p->Type);
    if (in.Text() == "1")
        p->Internal = true;

    const TCacheList s = in.List();
    p->SequenceNumber = ListNumber(s, 1);
    const int texts = ListNumber(s, 2);

    ReadFields(in.List(), *p, FVersion, 3);

    for (int j = 1; j <= texts; ++j) {
        ReadUDLText(in, *p->UDLTexts.Add());
        p->HasRelationshipInfo = TCacheList(in.Text()).Count() > 0;
    }
    p->Parameters = in.ParameterLines();
}

void TClassLoader::ReadQuery(TRecords &in)
{
    const TCacheList l = in.List();
    TCacheQuery *q = C.AddQuery(ListText(l, 1));
    ReadFields(l, *q, FVersion);
    q->Parameters = in.ParameterLines();
}

void TClassLoader::ReadParameter(TRecords &in)
{
    const TCacheList l = in.List();
    TCacheParameter *p = C.AddParameter(ListText(l, 1));
    ReadFields(l, *p, FVersion);
    p->Default = in.Text();
    if (FVersion > 4)
        ReadFields(in.List(), *p, FVersion, 2);
}

void TClassLoader::ReadIndex(TRecords &in)
{
    const TCacheList l = in.List();
    TCacheIndex *x = C.AddIndex(ListText(l, 1));
    ReadFields(l, *x, FVersion);
    if (FVersion > 4)
        x->Parameters = in.ParameterLines();
}

void TClassLoader::ReadForeignKey(TRecords &in)
{
    const TCacheList l = in.List();
    ReadFields(l, *C.AddForeignKey(ListText(l, 3)), FVersion);
}

void TClassLoader::ReadTrigger(TRecords &in)
{
    const TCacheList l = in.List();
    ReadFields(l, *C.AddTrigger(ListText(l, 5)), FVersion);
}

void TClassLoader::ExtractDesignLines()
{
    // Replaces the text rather than appending, so that extracting twice cannot double it.
    C.DesignStream = TStoredDesign::Extract(C);
}
