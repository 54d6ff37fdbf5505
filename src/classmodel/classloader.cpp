#include "classloader.h"

#include "cacheclass.h"
#include "classrequests.h"
#include "servernames.h"
#include "storageloader.h"

#include "connection/helpers.h"
#include "connection/notifier.h"

namespace {

const QByteArray M = "MOREFTEMP";

// Tri-state keywords of the class in the order they are read: dictionary name, its node in
// ^oddDEF, the model field.
struct TTriState
{
    const char *name;
    int node;
    QByteArray TCacheClassHeader::*field;
};
const TTriState TriStates[] = {
    {"ProcedureBlock", 46, &TCacheClassHeader::ProcedureBlockKeyword},
    {"System", 61, &TCacheClassHeader::SystemKeyword},
    {"Final", 7, &TCacheClassHeader::FinalKeyword},
    {"ClassType", 23, &TCacheClassHeader::ClassType},
    {"Abstract", 21, &TCacheClassHeader::AbstractKeyword},
    {"NoContext", 42, &TCacheClassHeader::NoContextKeyword},
};

// "1" and "0" of a tri-state keyword as the model keeps them.
QByteArray TriStateText(const QByteArray &value, const QByteArray &name)
{
    if (value == "1")
        return name;
    if (value == "0")
        return "Not " + name;
    return value;
}

// Trimmed of blanks and control characters at both ends.
QByteArray TrimControls(const QByteArray &line)
{
    qsizetype begin = 0, end = line.size();
    while (begin < end && uchar(line[begin]) <= ' ')
        ++begin;
    while (end > begin && uchar(line[end - 1]) <= ' ')
        --end;
    return line.mid(begin, end - begin);
}

} // namespace

void TClassLoader::Step()
{
    ++FDone;
    C.DoProgress(QStringLiteral("Loading class '%s'..."), ProgressPercent(FDone, FTotal));
}

bool TClassLoader::Load(bool keywordsOnly)
{
    C.ServerName = C.Name;
    FVersion = C.GetCacheVersion();
    C.SetName(FullClassName(C.Name, FVersion));
    const QByteArray v = C.GetObjectVarName();

    R.Exec("s %s=##class(%%Dictionary.ClassDefinition).%%OpenId(\"%s\")", v, Lit(C.Name));
    if (R.GetValue(v).isEmpty()) {
        // Only a class that exists can be locked by someone else.
        const bool exists =
            R.Value("##class(%%Dictionary.ClassDefinition).%%ExistsId(\"%s\")", Lit(C.Name)) == "1";
        Notifier()->message(exists ? QStringLiteral("Класс заблокирован. Возможно уже редактируется в другой программе.")
                                   : QStringLiteral("Class '%1' does not exist on the server.")
                                         .arg(QString::fromLatin1(C.Name)));
        return false;
    }

    QList<int> counts;
    int projections = 0, udlTexts = 0;
    ReadKeywords(v, counts, projections, udlTexts);
    // counts: properties, methods, queries, parameters, indices, storages, triggers, keys, XData
    FDone = 0;
    FTotal = 0;
    for (int n : counts)
        FTotal += n;

    if (!keywordsOnly) {
        ReadProjections(v, projections);
        ReadUDLTexts(v, udlTexts);
        C.Methods.Clear();
        for (int i = 1; i <= counts[1]; ++i) {
            FetchMember(v, "Methods", i);
            LoadMethod(M);
            Step();
        }
        C.XDatas.Clear();
        for (int i = 1; i <= counts[8]; ++i) {
            ReadXData(v, i);
            Step();
        }
        C.Properties.Clear();
        for (int i = 1; i <= counts[0]; ++i) {
            ReadProperty(v, i);
            Step();
        }
        C.Queries.Clear();
        for (int i = 1; i <= counts[2]; ++i) {
            ReadQuery(v, i);
            Step();
        }
        C.Parameters.Clear();
        for (int i = 1; i <= counts[3]; ++i) {
            ReadParameter(v, i);
            Step();
        }
        C.Indices.Clear();
        for (int i = 1; i <= counts[4]; ++i) {
            ReadIndex(v, i);
            Step();
        }
        C.ForeignKeys.Clear();
        for (int i = 1; i <= counts[7]; ++i) {
            ReadForeignKey(v, i);
            Step();
        }
        C.Triggers.Clear();
        for (int i = 1; i <= counts[6]; ++i) {
            ReadTrigger(v, i);
            Step();
        }
    }

    C.Storages.Clear();
    TStorageLoader storages(C, R, v, FVersion);
    for (int i = 1; i <= counts[5]; ++i) {
        storages.Load(i);
        Step();
    }

    QByteArray reply;
    R.CloseObject(v, FVersion, reply);
    R.KillVar(v);
    R.KillVar(M);
    R.KillVar("MITEMINFO");
    C.Loaded = true;
    C.DesignStream.clear();
    C.HoldsForm = false;
    // Both questions are asked, but the design text is extracted once.
    if (AskHoldsForm()) {
        ExtractDesignLines();
        C.HoldsForm = true;
    }
    return true;
}

bool TClassLoader::AskHoldsForm()
{
    const bool windowsForm = R.Value("##class(%%Library.TLProject).IsTolvanForm(\"%s\")", Lit(C.Name)) == "1";
    const bool webForm = R.Value("##class(%%Library.TLProject).IsWebForm(\"%s\")", Lit(C.Name)) == "1";
    return windowsForm || webForm;
}

void TClassLoader::ReadKeywords(const QByteArray &v, QList<int> &counts, int &projections, int &udlTexts)
{
    const TCacheList h = R.BuildListOf(
        "s %s=$lb(\"\",\"\",%s.Super,%s.Description,%s.Final,\"\",%s.Abstract,%s.System,%s.IncludeCode,"
        "%s.IncludeGenerator,%s.CompileAfter,%s.StorageStrategy,%s.SqlCategory,%s.SqlRowIdName,"
        "%s.SqlRowIdPrivate,%s.SqlTableName,%s.DdlAllowed"
        ",%s.Properties.Count(),%s.Methods.Count(),%s.Queries.Count(),%s.Parameters.Count(),"
        "%s.Indices.Count(),%s.Storages.Count(),%s.Triggers.Count(),%s.Owner,%s.ForeignKeys.Count(),"
        "%s.Hidden ,%s.XDatas.Count() )",
        v);
    C.Persistent = ListNumber(h, 1);
    C.Serial = ListNumber(h, 2);
    C.Super = ListText(h, 3);
    C.Description = ListText(h, 4);
    C.Final = ListNumber(h, 5);
    C.DataType = ListNumber(h, 6);
    C.Abstract = ListNumber(h, 7);
    C.System = ListNumber(h, 8);
    C.IncludeCode = ListText(h, 9);
    C.IncludeGenerator = ListText(h, 10);
    C.CompileAfter = ListText(h, 11);
    C.StorageStrategy = ListText(h, 12);
    C.SqlCategory = ListText(h, 13);
    C.SqlRowIdName = ListText(h, 14);
    C.SqlRowIdPrivate = ListNumber(h, 15);
    C.SqlTableName = ListText(h, 16);
    C.DdlAllowed = ListNumber(h, 17);
    C.Owner = ListText(h, 25);
    C.Hidden = ListFlag(h, 27);
    counts = {ListNumber(h, 18), ListNumber(h, 19), ListNumber(h, 20), ListNumber(h, 21), ListNumber(h, 22),
              ListNumber(h, 23), ListNumber(h, 24), ListNumber(h, 26), ListNumber(h, 28)};
    projections = udlTexts = 0;
    if (FVersion > 4)
        ReadNewKeywords(v, projections, udlTexts);
}

void TClassLoader::ReadNewKeywords(const QByteArray &v, int &projections, int &udlTexts)
{
    const TCacheList k = R.ValueListOf(
        "$lb(%s.ClassType,%s.Language,%s.ClientDataType,%s.OdbcType,%s.SqlRoutinePrefix,%s.ViewQuery,"
        "%s.ProcedureBlock)",
        v);
    C.ClassType = ListText(k, 1);
    C.UpdateClassTypeFlags();
    for (const TTriState &t : TriStates) {
        const QByteArray value = R.GetValue(v + '.' + t.name);
        C.*t.field = QByteArray(t.name) == "ClassType" ? value : TriStateText(value, t.name);
        if (R.GetValue(Cmd("$d(^oddDEF(%s.Name,%d))", v, t.node)) == "0")
            (C.*t.field).clear();
    }
    C.Language = ListText(k, 2);
    C.ClientDataType = ListText(k, 3);
    C.OdbcType = ListText(k, 4);
    C.SqlRoutinePrefix = ListText(k, 5);
    C.ViewQuery = ListText(k, 6);
    C.ProcedureBlock = ListFlag(k, 7);

    const TCacheList e = R.ValueListOf(
        "$lb(%s.ClassDefinitionError,%s.Import,%s.ModificationAuxiliary,%s.Name,%s.NoContext,"
        "%s.PropertyClass,%s.TimeChanged,%s.TimeCreated,%s.Projections.Count(),%s.UDLTexts.Count(),"
        "%s.Dynamic,%s.SoapBindingStyle,%s.SoapBodyUse)",
        v);
    C.ClassDefinitionError = ListFlag(e, 1);
    C.Import = ListText(e, 2);
    C.ModificationAuxiliary = ListText(e, 3);
    C.FullName = ListText(e, 4);
    C.NoContext = ListFlag(e, 5);
    C.PropertyClass = ListText(e, 6);
    C.TimeChanged = ListText(e, 7);
    C.TimeCreated = ListText(e, 8);
    projections = ListNumber(e, 9);
    udlTexts = ListNumber(e, 10);
    C.Dynamic = ListFlag(e, 11);
    C.SoapBindingStyle = ListText(e, 12);
    C.SoapBodyUse = ListText(e, 13);
}

void TClassLoader::FetchMember(const QByteArray &v, const char *collection, int i)
{
    R.Execute(Cmd("s %s=%s.", M, v) + collection + Cmd(".GetAt(%d)", i));
}

QList<QByteArray> TClassLoader::ReadParameters(const QByteArray &v, const char *collection, int i)
{
    const QByteArray path = v + '.' + collection + Cmd(".GetAt(%d).Parameters", i);
    QList<QByteArray> lines;
    QByteArray key = R.GetValue(path + Cmd(".Next(\"%s\")", Lit({})));
    while (!key.isEmpty()) {
        lines.append(key + '=' + R.GetValue(path + Cmd(".GetAt(\"%s\")", Lit(key))));
        key = R.GetValue(path + Cmd(".Next(\"%s\")", Lit(key)));
    }
    return lines;
}

void TClassLoader::ReadProjections(const QByteArray &v, int count)
{
    C.Projections.Clear();
    for (int i = 1; i <= count; ++i) {
        FetchMember(v, "Projections", i);
        const TCacheList l = R.BuildListOf("s %s=$lb(%s.Description,%s.Name,%s.SequenceNumber,%s.Type)", M);
        TCacheProjection *p = C.AddProjection(ListText(l, 2));
        p->ClassName = C.Name;
        p->Description = ListText(l, 1);
        p->SequenceNumber = ListNumber(l, 3);
        p->Type = ListText(l, 4);
        p->Parameters = ReadParameters(v, "Projections", i);
    }
}

void TClassLoader::ReadUDLTexts(const QByteArray &v, int count)
{
    C.UDLTexts.Clear();
    for (int i = 1; i <= count; ++i) {
        FetchMember(v, "UDLTexts", i);
        const TCacheList l = R.BuildListOf("s %s=$lb(%s.Name,%s.SequenceNumber,%s.TextType)", M);
        auto text = TCacheClass::NewUDLText(ListText(l, 1));
        text->SequenceNumber = ListNumber(l, 2);
        text->TextType = ListNumber(l, 3);
        text->ClassName = C.Name;
        text->Lines = SplitServerLines(R.ReadStream(M + ".Content"));
        C.UDLTexts.Add(std::move(text));
    }
}

void TClassLoader::LoadMethod(const QByteArray &var)
{
    const TCacheList l = R.BuildListOf(
        FVersion > 4 ? "s %s=$lb(%s.Name,%s.Description,\"\",%s.ClassMethod,%s.Private,%s.Final,%s.SqlProc,"
                       "%s.ReturnType,%s.FormalSpec,%s.CodeMode,%s.ClientMethod)"
                     : "s %s=$lb(%s.Name,%s.Description,\"\",%s.ClassMethod,%s.Private,%s.Final,%s.SQLProc,"
                       "%s.ReturnType,%s.FormalSpec,%s.CodeMode,%s.ClientMethod)",
        var);
    TCacheMethod *m = C.AddMethod(ListText(l, 1));
    m->Description = ListText(l, 2);
    m->ClassMethod = ListNumber(l, 4);
    m->Private = ListNumber(l, 5);
    m->Final = ListNumber(l, 6);
    m->SqlProc = ListNumber(l, 7);
    m->ReturnType = ListText(l, 8);
    m->HasReturnType = !m->ReturnType.isEmpty();
    m->ReturnTypeKind = TCacheClass::ReturnTypeKind(m->ReturnType);
    m->FormalSpec = ListText(l, 9);
    m->CodeMode = ListText(l, 10);
    m->ClientMethod = ListText(l, 11) == "1";

    if (FVersion > 4) {
        m->Code = SplitServerLines(R.ReadStream(var + ".Implementation"));
        R.Execute("k stream");
        const TCacheList k = R.ValueListOf(
            "$lb(%s.Abstract,%s.ProcedureBlock,%s.SequenceNumber,%s.ServerOnly,%s.SoapBindingStyle,"
            "%s.SoapBodyUse,%s.SqlProc,%s.SoapNameSpace,%s.GenerateAfter,%s.NotForProperty,"
            "%s.NotInheritable,%s.SqlName,%s.PlaceAfter,%s.Language,%s.ClientName,%s.WebMethod,"
            "%s.PublicList)",
            var);
        m->Abstract = ListFlag(k, 1);
        m->SequenceNumber = ListNumber(k, 3);
        m->ServerOnly = false;
        m->SoapBindingStyle = ListText(k, 5);
        m->SoapBodyUse = ListText(k, 6);
        m->SqlProcListed = ListFlag(k, 7);
        m->SoapNameSpace = ListText(k, 8);
        m->GenerateAfter = ListText(k, 9);
        m->NotForProperty = ListFlag(k, 10);
        m->NotInheritable = ListFlag(k, 11);
        m->SqlName = ListText(k, 12);
        m->PlaceAfter = ListText(k, 13);
        m->Language = ListText(k, 14);
        m->ClientName = ListText(k, 15);
        m->WebMethod = ListFlag(k, 16);
        m->PublicList = ListText(k, 17);
        const QByteArray block = R.GetValue(var + ".ProcedureBlock");
        m->ProcedureBlock = block == "1" ? "ProcedureBlock" : block == "0" ? "Not ProcedureBlock" : "";
        m->Internal = R.GetValue(var + ".Internal") == "1";
        return;
    }
    // Older servers keep the code in one property per code mode; "objectgenerator" is read from
    // where the save writes it.
    const char *property = m->CodeMode == "code"                                               ? "Code"
                           : m->CodeMode == "generator" || m->CodeMode == "objectgenerator" ? "Generator"
                           : m->CodeMode == "call"                                             ? "Call"
                           : m->CodeMode == "expression"                                       ? "Expression"
                                                                                               : nullptr;
    m->Code.clear();
    if (property)
        m->Code = SplitServerLines(R.GetValue(var + '.' + property));
}

bool TClassLoader::LoadMethodById(const QByteArray &methodName)
{
    FVersion = C.GetCacheVersion();
    const QByteArray cls = QualifyClassName(C.Name, FVersion, {});
    CheckClassName(cls);
    CheckMemberName("method", methodName);
    if (R.Value("##class(%%Dictionary.MethodDefinition).%%Exists($lb(\"%s||%s\"))", Lit(cls), Lit(methodName)) != "1")
        return false;
    R.Exec("s %s=##class(%%Dictionary.MethodDefinition).%%OpenId(\"%s||%s\")", M, Lit(cls), Lit(methodName));
    LoadMethod(M);
    QByteArray reply;
    R.CloseObject(M, FVersion, reply);
    R.KillVar(M);
    return true;
}

void TClassLoader::ReadXData(const QByteArray &v, int i)
{
    FetchMember(v, "XDatas", i);
    TCacheXData *x = C.AddXData(R.GetValue(M + ".Name"));
    x->ClassName = C.Name;
    x->Description = R.GetValue(M + ".Description");
    x->MimeType = R.GetValue(M + ".MimeType");
    x->XMLNamespace = R.GetValue(M + ".XMLNamespace");
    x->SchemaSpec = R.GetValue(M + ".SchemaSpec");
    if (R.Value("$d(^oddDEF(\"%s\",\"x\",\"%s\",14))", Lit(C.Name), Lit(x->Name)) == "1")
        x->Internal = R.GetValue(M + ".Internal");
    if (R.Value("$d(^oddDEF(\"%s\",\"x\",\"%s\",17))", Lit(C.Name), Lit(x->Name)) == "1")
        x->Deprecated = R.GetValue(M + ".Deprecated");
    // Read as the save writes it: the whole text, in chunks, not line by line (a line longer than
    // one read would otherwise be broken in two).
    x->Data = R.ReadStream(M + ".Data");
}

void TClassLoader::ReadProperty(const QByteArray &v, int i)
{
    FetchMember(v, "Properties", i);
    const TCacheList l = R.BuildListOf(
        "s %s=$lb(%s.Name,%s.Description,\"\",%s.Collection,%s.Type,%s.InitialExpression,%s.Private,"
        "%s.Calculated,%s.Required,%s.Final,%s.MultiDimensional,%s.Transient,"
        "%s.SqlCollation,%s.SqlColumnNumber,%s.SqlComputeCode,%s.SqlComputeOnChange,%s.SqlComputed,"
        "%s.SqlFieldName,%s.SqlListDelimiter,%s.SqlListType,"
        "%s.ClientName,%s.NotInheritable,%s.ReadOnly)",
        M);
    TCacheProperty *p = C.AddProperty(ListText(l, 1));
    p->Description = ListText(l, 2);
    if (R.GetValue(M + ".Internal") == "1")
        p->Internal = true;
    p->Collection = CollectionIndex(ListText(l, 4));
    p->Type = ListText(l, 5);
    p->TypeKind = TCacheClass::ReturnTypeKind(p->Type);
    p->InitialExpression = ListText(l, 6);
    p->Private = ListNumber(l, 7);
    p->Calculated = ListNumber(l, 8);
    p->Required = ListNumber(l, 9);
    p->Final = ListNumber(l, 10);
    p->MultiDimensional = ListNumber(l, 11);
    p->Transient = ListNumber(l, 12);
    p->SqlCollation = ListText(l, 13);
    p->SqlColumnNumber = ListText(l, 14);
    p->SqlComputeCode = ListText(l, 15);
    p->SqlComputeOnChange = ListText(l, 16);
    p->SqlComputed = ListNumber(l, 17);
    p->SqlFieldName = ListText(l, 18);
    p->SqlListDelimiter = ListText(l, 19);
    p->SqlListType = ListText(l, 20);
    p->ClientName = ListText(l, 21);
    p->NotInheritable = ListFlag(l, 22);
    p->ReadOnly = ListFlag(l, 23);

    const TCacheList s = R.ValueListOf("$lb(%s.SequenceNumber,%s.UDLTexts.Count())", M);
    p->SequenceNumber = ListNumber(s, 1);
    const int texts = ListNumber(s, 2);

    const TCacheList rel = R.BuildListOf("s %s=$lb(%s.Relationship,%s.Cardinality,%s.Inverse)", M);
    p->Relationship = ListNumber(rel, 1);
    p->Cardinality = ListText(rel, 2);
    p->Inverse = ListText(rel, 3);

    for (int j = 1; j <= texts; ++j) {
        R.Exec("s %s=%s.Properties.GetAt(%d).UDLTexts.GetAt(%d)", M, v, i, j);
        const TCacheList t = R.BuildListOf("s %s=$lb(%s.Name,%s.SequenceNumber,%s.TextType)", M);
        TCacheUDLTextDefinition *text = p->UDLTexts.Add();
        text->Name = ListText(t, 1);
        text->SequenceNumber = ListNumber(t, 2);
        text->TextType = ListNumber(t, 3);
        text->ClassName = C.Name;
        text->Lines = SplitServerLines(R.ReadStream(M + ".Content"));
        R.Exec("s ClassNameProperties=%s.Name", v);
        R.Exec("s RelationshipInfo=##class(%%Library.TLProject).GetRelationshipInfo(ClassNameProperties,\"%s\")",
               Lit(text->Name));
        p->HasRelationshipInfo = TCacheList(R.GetValue("RelationshipInfo")).Count() > 0;
    }
    p->Parameters = ReadParameters(v, "Properties", i);
}

void TClassLoader::ReadQuery(const QByteArray &v, int i)
{
    FetchMember(v, "Queries", i);
    const TCacheList l = R.BuildListOf(
        FVersion > 4 ? "s %s=$lb(%s.Name,%s.Description,\"\",%s.Type,%s.FormalSpec,%s.SqlProc,%s.SqlQuery,"
                       "%s.SqlView,%s.SqlViewName,%s.SqlName,%s.Private,%s.Final,%s.NotInheritable,%s.WebMethod)"
                     : "s %s=$lb(%s.Name,%s.Description,%s.ClassName,%s.Type,%s.FormalSpec,%s.SQLProc,%s.SQLQuery,"
                       "%s.SQLView,%s.SQLViewName)",
        M);
    TCacheQuery *q = C.AddQuery(ListText(l, 1));
    q->Description = ListText(l, 2);
    q->Type = ListText(l, 4);
    q->FormalSpec = ListText(l, 5);
    q->SqlProc = ListNumber(l, 6);
    q->SqlQuery = ListText(l, 7);
    q->SqlView = ListNumber(l, 8);
    q->SqlViewName = ListText(l, 9);
    if (FVersion > 4) {
        q->SqlName = ListText(l, 10);
        q->Private = ListFlag(l, 11);
        q->Final = ListFlag(l, 12);
        q->NotInheritable = ListFlag(l, 13);
        q->WebMethod = ListFlag(l, 14);
    }
    q->Parameters = ReadParameters(v, "Queries", i);
}

void TClassLoader::ReadParameter(const QByteArray &v, int i)
{
    FetchMember(v, "Parameters", i);
    const TCacheList l = R.BuildListOf("s %s=$lb(%s.Name,%s.Description,\"\",%s.Final)", M);
    TCacheParameter *p = C.AddParameter(ListText(l, 1));
    p->Description = ListText(l, 2);
    p->Default = R.GetValue(M + ".Default");
    p->Final = ListNumber(l, 4);
    if (FVersion > 4) {
        const TCacheList k = R.ValueListOf("$lb(%s.Type,%s.Flags,%s.Constraint,%s.SequenceNumber)", M);
        p->Type = ListText(k, 1);
        p->Flags = ListText(k, 2);
        p->Constraint = ListText(k, 3);
        p->SequenceNumber = ListNumber(k, 4);
    }
}

void TClassLoader::ReadIndex(const QByteArray &v, int i)
{
    FetchMember(v, "Indices", i);
    const TCacheList l = R.BuildListOf(
        FVersion > 4 ? "s %s=$lb(%s.Name,%s.Description,\"\",%s.Properties,%s.Condition,%s.Data,%s.Extent,"
                       "%s.IdKey,%s.PrimaryKey,%s.Unique,%s.SqlName,%s.Type,%s.SequenceNumber)"
                     : "s %s=$lb(%s.Name,%s.Description,\"\",%s.Attributes,%s.Condition,%s.Data,%s.Extent,"
                       "%s.IdKey,%s.PrimaryKey,%s.Unique)",
        M);
    TCacheIndex *x = C.AddIndex(ListText(l, 1));
    x->Description = ListText(l, 2);
    x->Properties = ListText(l, 4);
    x->Condition = ListText(l, 5);
    x->Data = ListText(l, 6);
    x->Extent = ListNumber(l, 7);
    x->IdKey = ListNumber(l, 8);
    x->PrimaryKey = ListNumber(l, 9);
    x->Unique = ListNumber(l, 10);
    if (FVersion > 4) {
        x->SqlName = ListText(l, 11);
        x->Type = ListText(l, 12);
        x->SequenceNumber = ListNumber(l, 13);
        x->Parameters = ReadParameters(v, "Indices", i);
    }
}

void TClassLoader::ReadForeignKey(const QByteArray &v, int i)
{
    FetchMember(v, "ForeignKeys", i);
    const char *format =
        FVersion <= 3 ? "s %s=$lb(\"\",%s.Description,%s.Name,%s.OnDelete,%s.OnUpdate,%s.Attributes,\"\",%s.Key,"
                        "%s.SQLName,0)"
        : FVersion == 4
            ? "s %s=$lb(\"\",%s.Description,%s.Name,%s.OnDelete,%s.OnUpdate,%s.Attributes,%s.FClass,%s.Key,"
              "%s.SQLName,0)"
            : "s %s=$lb(\"\",%s.Description,%s.Name,%s.OnDelete,%s.OnUpdate,%s.Properties,%s.ReferencedClass,"
              "%s.ReferencedKey,%s.SqlName,%s.SequenceNumber)";
    const TCacheList l = R.BuildListOf(format, M);
    TForeignKey *k = C.AddForeignKey(ListText(l, 3));
    k->Description = ListText(l, 2);
    k->OnDelete = ListText(l, 4);
    k->OnUpdate = ListText(l, 5);
    k->Properties = ListText(l, 6);
    k->ReferencedClass = ListText(l, 7);
    k->ReferencedKey = ListText(l, 8);
    k->SqlName = ListText(l, 9);
    k->SequenceNumber = ListNumber(l, 10);
}

void TClassLoader::ReadTrigger(const QByteArray &v, int i)
{
    FetchMember(v, "Triggers", i);
    const char *format =
        FVersion <= 3 ? "s %s=$lb(\"\",%s.Code,%s.Description,%s.Event,%s.Name,%s.Order,%s.Time,\"\",\"\")"
        : FVersion == 4
            ? "s %s=$lb(\"\",%s.Code,%s.Description,%s.Event,%s.Name,%s.Order,%s.Time,%s.Final,%s.SqlName,\"\")"
            : "s %s=$lb(\"\",%s.Code,%s.Description,%s.Event,%s.Name,%s.Order,%s.Time,%s.Final,%s.SqlName,"
              "%s.SequenceNumber)";
    const TCacheList l = R.BuildListOf(format, M);
    TCacheTrigger *t = C.AddTrigger(ListText(l, 5));
    t->Code = ListText(l, 2);
    t->Description = ListText(l, 3);
    t->Event = ListText(l, 4);
    t->Order = ListText(l, 6);
    t->Time = ListText(l, 7);
    t->Final = ListFlag(l, 8);
    t->SqlName = ListText(l, 9);
    t->SequenceNumber = ListNumber(l, 10);
}

void TClassLoader::ExtractDesignLines()
{
    QList<QByteArray> lines;
    TCacheMethod *first = C.GetMethod("DesignDefinition");
    if (!first) {
        C.DesignStream.clear();
        return;
    }
    for (const QByteArray &line : first->Code) {
        const QByteArray t = TrimControls(line);
        if (t.startsWith(';') && t.size() > 1)
            lines.append(t.mid(1));
    }
    for (int i = 1; i <= 1000; ++i) {
        TCacheMethod *next = C.GetMethod("DesignDefinition" + QByteArray::number(i));
        if (!next)
            break;
        for (const QByteArray &line : next->Code) {
            const QByteArray t = TrimControls(line);
            if (t.startsWith(';'))
                lines.append(t.mid(1));
        }
    }
    // Replaces the text rather than appending, so that extracting twice cannot double it.
    C.DesignStream = JoinServerLines(lines);
}
