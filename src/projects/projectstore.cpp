// The two server stores of a project: the global ^TLProject and the project class, and the
// named blobs of its pictures.
//
// ^TLProject(P)                       $LB("TLVP",P)
// ^TLProject(P,"MainForm")            $LB(main form, its variable in the AUTO lines)
// ^TLProject(P,<setting>)             AppTitle, Description, HelpFile, MainIcon, MainLocale,
//                                     AppLogo, AppLogoTime, RunSingleCopy, PrePostRoutine, HookRoutine
// ^TLProject(P,"AUTO",C)              the variable of form class C
// ^TLProject(P,"Classes",C)           the class's folder
// ^TLProject(P,"Images"|"Icons",N)    empty; the bytes are in the blob named "P.N"
// ^TLProject(P,"StringTables",L,I)    text of string I of locale L (L's own node is empty)
// ^TLProject(P,"Includes"|"Routines"|"Globals",N)  empty
// ^TLProject(P,"CSP pages",U)         the page's server file path
//
// Reads go many to one request: one program walks the whole subtree on the server and answers
// it as records. Writes go many to one request too (batches), first into the job's scratch node
// ^mtempTolvanProject($J) and the class object, and then, in one request, the class object's Save
// and the merge of the scratch node over the project's item nodes.

#include "projects/tolvanproject.h"

#include "classmodel/classrequests.h"
#include "connection/blob.h"
#include "connection/cacheobjecterror.h"
#include "connection/classnames.h"
#include "connection/literalchunks.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "connection/objectscriptstring.h"
#include "listcodec/cachelist.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "projects/projectpagerules.h"

#include <QBuffer>

#include <tuple>

namespace {

const QByteArray Signature = "TLVP";
// The job's scratch node: "P" holds the new project nodes, "B",k,n block n of picture k.
const QByteArray Scratch = "^mtempTolvanProject($j";
const QByteArray ScratchProject = "^mtempTolvanProject($j,\"P\"";
const QByteArray TempOref = "ProjectTempOref";
// The item subtrees a save replaces; the header and the settings are overwritten.
const QList<QByteArray> ItemNodes = {"AUTO",     "Classes",  "Images",  "Icons",    "StringTables",
                                     "Includes", "Routines", "Globals", "CSP pages"};
// Bytes of a picture per stream write.
constexpr int UploadPiece = 15 * 1024;
// Longest literal of one stream write, so that the command fits one request.
constexpr int UploadLiteralLimit = 30000;
// Longest expression of one blob-owner question.
constexpr int OwnerQuestionLimit = 30000;

QByteArray Quoted(const QByteArray &text) { return ObjectScriptString(text); }

// A global reference: base followed by the subscripts (base ends before its own ')' or ',').
QByteArray Node(const QByteArray &base, const QList<QByteArray> &subs, bool baseHasSubscript)
{
    QByteArray ref = base;
    for (int i = 0; i < subs.size(); ++i)
        ref += (i == 0 && !baseHasSubscript ? "(" : ",") + Quoted(subs[i]);
    return ref + ')';
}

QByteArray ProjectNode(const QByteArray &project, const QList<QByteArray> &subs = {})
{
    return Node("^TLProject(" + Quoted(project), subs, true);
}

QByteArray ScratchNode(const QList<QByteArray> &subs = {}) { return Node(ScratchProject, subs, true); }
// block is the block's number or the name of a local holding it.
QByteArray ScratchBlock(int picture, const QByteArray &block)
{
    return Scratch + ",\"B\"," + QByteArray::number(picture) + ',' + block + ')';
}

// Raw bytes per blob block, as the server's blob routines keep them; a block's literal stays
// short enough for one request.
constexpr int BlobBlockSize = 2048;
constexpr int BlobLiteralLimit = 30000;

QByteArray StringList(const QList<QByteArray> &elements)
{
    QList<TListValue> values;
    for (const QByteArray &e : elements)
        values.append(TListValue(e));
    return TCacheList::Build(values);
}

// Longest literal of one list handed to the project class: the command around it stays inside one
// request, and the list inside the list codec's length.
constexpr int ListLiteralLimit = 30000;

// The elements as consecutive lists, each within the list codec's length and with a literal of
// at most ListLiteralLimit bytes; no elements give one empty list. A list is the concatenation of
// its elements' encodings, so the parts are cut element by element.
QList<QByteArray> ListParts(const QList<QByteArray> &elements)
{
    QList<QByteArray> parts{QByteArray()};
    qsizetype literal = 0;
    for (const QByteArray &e : elements) {
        const QByteArray encoded = StringList({e});
        const qsizetype size = LiteralText(encoded).size();
        QByteArray &part = parts.last();
        if (!part.isEmpty()
            && (part.size() + encoded.size() > TCacheList::MaxListLength || literal + size > ListLiteralLimit)) {
            parts.append(encoded);
            literal = size;
        } else {
            part += encoded;
            literal += size;
        }
    }
    return parts;
}

qint32 IntegerOr(const QByteArray &text, qint32 otherwise)
{
    bool ok = false;
    const qint32 v = text.toInt(&ok);
    return ok ? v : otherwise;
}

// The id of the blob named name (the first under ^BLOB(name)), or 0 when there is none.
qint32 PictureBlobId(TClassRequests &requests, const QByteArray &name)
{
    return IntegerOr(requests.GetValue("$o(^BLOB(" + Quoted(name) + ",\"\"))"), 0);
}

QByteArray BlobName(const QByteArray &project, const QByteArray &picture) { return project + '.' + picture; }

// The lock references of the blobs with an id: "^BLOB(4),^BLOB(9)".
QByteArray BlobLocks(const QList<TTolvanProject::TPictureBlob> &blobs)
{
    QByteArray locks;
    for (const TTolvanProject::TPictureBlob &b : blobs)
        if (b.Id > 0)
            locks += (locks.isEmpty() ? "^BLOB(" : ",^BLOB(") + QByteArray::number(b.Id) + ')';
    return locks;
}

struct TBlobOwner
{
    QByteArray Blob, Picture, OtherProject, OtherPicture;
};

// For each picture of project, the first other project that lists a picture or icon under the
// same blob name. The candidates are found by cutting the blob name at each full stop.
QList<TBlobOwner> OtherBlobOwners(TClassRequests &requests, const QByteArray &project,
                                  const QList<QByteArray> &pictures)
{
    QList<TBlobOwner> candidates;
    for (const QByteArray &picture : pictures) {
        const QByteArray blob = BlobName(project, picture);
        for (qsizetype dot = blob.indexOf('.'); dot > 0; dot = blob.indexOf('.', dot + 1)) {
            const QByteArray other = blob.left(dot);
            if (other != project && dot + 1 < blob.size())
                candidates.append({blob, picture, other, blob.mid(dot + 1)});
        }
    }
    QList<TBlobOwner> found;
    for (int first = 0; first < candidates.size();) {
        QByteArray expression;
        int last = first;
        for (; last < candidates.size(); ++last) {
            const TBlobOwner &c = candidates[last];
            const QByteArray term = "$d(" + ProjectNode(c.OtherProject, {"Images", c.OtherPicture}) + ")+$d("
                + ProjectNode(c.OtherProject, {"Icons", c.OtherPicture}) + ')';
            if (last > first && expression.size() + term.size() > OwnerQuestionLimit)
                break;
            expression += (last > first ? "," : "") + term;
        }
        const TCacheList answer(requests.GetValue("$lb(" + expression + ')'));
        for (int i = first; i < last; ++i)
            if (answer.ItemAsInteger(i - first + 1) > 0)
                found.append(candidates[i]);
        first = last;
    }
    return found;
}

} // namespace

// ---- Open ----------------------------------------------------------------------------------

QByteArray TTolvanProject::ReadNode() const { return StagedNode.isEmpty() ? ProjectNode(Name) : StagedNode; }

void TTolvanProject::CheckHeader(TClassRequests &requests)
{
    const TCacheList header(requests.GetValue("$g(" + ReadNode() + ",\"\")"));
    if (header.Data().isEmpty() || header.Count() != 2 || header.Item(1) != Signature || header.Item(2) != Name)
        throw ETolvanUserError(QStringLiteral("Invalid format of project global."));
}

void TTolvanProject::LoadFromGlobal(TClassRequests &requests, int serverVersion)
{
    const QByteArray projectClass = FullClassName("%TLProject", serverVersion);
    // The node read, open for subscripts: ^TLProject(MLU (the name in MLU) or the staged node.
    const QByteArray root = StagedNode.isEmpty() ? QByteArray("^TLProject(MLU") : StagedNode.chopped(1);
    const auto setting = [&](const char *node) { return "$g(" + root + ",\"" + QByteArray(node) + "\"),\"\")"; };
    QByteArray nodes;
    for (const QByteArray &node : ItemNodes)
        nodes += (nodes.isEmpty() ? "" : ",") + Quoted(node);
    // MLB walks the strings of the table MLK.
    const QByteArray strings = "s MLJ=\"\" f  s MLJ=$o(" + root + ",\"StringTables\",MLK,MLJ)) q:MLJ=\"\"  "
                               "s MLX=$lb(\"String\",MLJ," + root + ",\"StringTables\",MLK,MLJ)) x MAPP";
    const QByteArray program =
        "s MLU=" + Quoted(Name) + ",MLB=" + Quoted(strings) + " s MLX=$lb(" + setting("AppTitle") + ','
        + setting("Description") + ',' + setting("HelpFile") + ",$lg($g(" + root + ",\"MainForm\"),\"\"),1,\"\"),"
        + setting("MainIcon") + ',' + setting("MainLocale") + ',' + setting("AppLogo") + ',' + setting("AppLogoTime")
        + ",$g(" + root + ",\"RunSingleCopy\"),0)," + setting("PrePostRoutine") + ',' + setting("HookRoutine")
        + ") x MAPP f MLI=" + nodes + " s MLK=\"\" f  s MLK=$o(" + root + ",MLI,MLK)) q:MLK=\"\"  s MLT=$g(" + root
        + ",MLI,MLK)) s:MLI=\"CSP pages\"&(MLT=\"\") MLT=##class(" + projectClass
        + ").GetFileNameByUrl(MLK) s MLX=$lb(MLI,MLK,MLT) x MAPP x:MLI=\"StringTables\" MLB";
    TRecords records = requests.FetchRecords(program);
    requests.Execute("k " + TClassRequests::RecordLocals().join(','));

    const TCacheList settings = records.List();
    AppTitle = settings.Item(1);
    Description = settings.Item(2);
    HelpFile = settings.Item(3);
    MainForm = settings.Item(4).isEmpty() ? QByteArray() : FullClassName(settings.Item(4), serverVersion);
    MainIcon = settings.Item(5);
    MainLocale = settings.Item(6);
    AppLogo = settings.Item(7);
    AppLogoTime = IntegerOr(settings.Item(8), -1);
    RunSingleCopy = IntegerOr(settings.Item(9), 0) != 0;
    PrePostRoutine = settings.Item(10);
    HookRoutine = settings.Item(11);

    TStringTableItem *table = nullptr;
    while (!records.AtEnd()) {
        const TCacheList r = records.List();
        const QByteArray node = r.Item(1), key = r.Item(2), value = r.Item(3);
        if (node == "AUTO")
            AUTO.append(FullClassName(key, serverVersion) + '=' + value);
        else if (node == "Classes") {
            TFormItem *item = Classes.Add();
            item->Name = FullClassName(key, serverVersion);
            item->Folder = value;
        } else if (node == "Images" || node == "Icons")
            (node == "Images" ? Images : Icons).Add()->Name = key;
        else if (node == "StringTables") {
            table = StringTables.Add();
            table->Locale = key;
        } else if (node == "String" && table)
            table->Strings.append(key + '=' + value);
        else if (node == "Includes")
            Includes.Add()->Name = key;
        else if (node == "Routines")
            Routines.Add()->Name = key;
        else if (node == "Globals")
            Globals.Add()->Name = key;
        else if (node == "CSP pages") {
            TCSPItem *item = CSP.Add();
            item->Name = key;
            item->Path = value;
        }
    }

    for (TImageItems *pictures : {&Images, &Icons})
        for (const auto &item : *pictures) {
            const qint32 id = PictureBlobId(requests, BlobName(Name, item->Name));
            if (id <= 0)
                continue; // no blob: the picture is empty
            QBuffer data;
            data.open(QIODevice::ReadWrite);
            if (FConnection->ReadBlob(id, data) == id)
                item->SetData(data.data());
            else
                item->MarkUnread();
        }
    Modified = false;
}

// ---- Save ----------------------------------------------------------------------------------

void TTolvanProject::CheckBlobOwners(TClassRequests &requests) const
{
    QList<QByteArray> pictures;
    for (const TImageItems *items : {&Images, &Icons})
        for (const auto &item : *items)
            pictures.append(item->Name);
    if (pictures.isEmpty())
        return;
    const QList<TBlobOwner> owners = OtherBlobOwners(requests, Name, pictures);
    if (owners.isEmpty())
        return;
    const TBlobOwner &o = owners.first();
    throw ETolvanUserError(QStringLiteral("Project \"%1\" cannot be saved: its picture \"%2\" and the picture \"%3\" of "
                                          "project \"%4\" are both stored in the blob \"%5\". Rename the picture or "
                                          "the project.")
                               .arg(ToUnicode(Name), ToUnicode(o.Picture), ToUnicode(o.OtherPicture),
                                    ToUnicode(o.OtherProject), ToUnicode(o.Blob)));
}

void TTolvanProject::UploadPicture(TClassRequests &requests, const QByteArray &var, const QByteArray &data)
{
    for (qsizetype at = 0; at < data.size(); at += UploadPiece)
        for (const QByteArray &piece : CutForRequests(data.mid(at, UploadPiece), UploadLiteralLimit, LiteralText)) {
            requests.Execute("d " + var + ".Write(\"" + LiteralText(piece) + "\")");
            requests.Execute("d " + var + ".MoveToEnd()");
        }
}

void TTolvanProject::SaveToProjectClass(TClassRequests &requests, int serverVersion)
{
    const QByteArray cls = FullClassName("%TLProject", serverVersion);
    // Every list is built before the first command goes out: an item too long for a list refuses
    // the save with nothing sent. Longer lists are cut into parts (ListParts).
    const auto pairs = [](const QList<QPair<QByteArray, QByteArray>> &items) {
        QList<QByteArray> elements;
        for (const auto &p : items)
            elements.append(StringList({p.first, p.second}));
        return ListParts(elements);
    };
    const auto names = [](const auto &items) {
        QList<QByteArray> elements;
        for (const auto &item : items)
            elements.append(item->Name);
        return ListParts(elements);
    };
    // A long list goes in parts: the first sets the list, each further one (second argument 1)
    // appends to it.
    const auto setList = [&](const char *method, const QList<QByteArray> &parts) {
        for (int i = 0; i < parts.size(); ++i)
            requests.Execute("d " + TempOref + '.' + method + "(\"" + LiteralText(parts[i]) + '"' + (i > 0 ? ",1)" : ")"));
    };
    QList<QPair<QByteArray, QByteArray>> classes, csp, autoLines;
    for (const auto &c : Classes)
        classes.append({c->Name, c->Folder});
    for (const auto &c : CSP)
        csp.append({c->Name, c->Path});
    for (const QByteArray &line : AUTO)
        autoLines.append(SplitProjectLine(line));
    const QList<QPair<const char *, QList<QByteArray>>> lists = {
        {"SetClassesList", pairs(classes)}, {"SetRoutinesList", names(Routines)}, {"SetIncludesList", names(Includes)},
        {"SetGlobalsList", names(Globals)}, {"SetCSPList", pairs(csp)},          {"SetAutoList", pairs(autoLines)}};
    const QList<QByteArray> pictures = names(Images), icons = names(Icons);

    requests.SetSubject(QStringLiteral("Project \"%1\"").arg(ToUnicode(Name)));
    requests.Execute("s " + TempOref + "=##class(" + cls + ").%New(" + Quoted(Name) + ')');
    TSetCommand settings(TempOref);
    settings.Text("PrePostRoutine", PrePostRoutine)
        .Text("Title", AppTitle)
        .Text("LogoImage", AppLogo)
        .Text("LogoTime", QByteArray::number(AppLogoTime))
        .Text("HelpFile", HelpFile)
        .Text("MainForm", MainForm)
        .Text("Icon", MainIcon)
        .Text("Locale", MainLocale)
        .Number("SingleInstance", RunSingleCopy ? 1 : 0);
    requests.Execute(settings.Command());
    requests.Execute(TSetCommand(TempOref).Text("Description", Description).Command());
    for (const auto &[method, parts] : lists)
        setList(method, parts);
    for (const auto &[method, parts, items] :
         {std::tuple{"SetPicturesList", pictures, &Images}, std::tuple{"SetIconsList", icons, &Icons}}) {
        setList(method, parts);
        for (const auto &item : *items)
            if (!item->Unread())
                UploadPicture(requests, "stream(" + Quoted(item->Name) + ')', item->Data());
    }
    requests.Execute("d " + TempOref + ".StringTables.Clear()");
    for (const auto &table : StringTables) {
        requests.Execute("s arr=##class(%ArrayOfDataTypes).%New()");
        for (const QByteArray &line : table->Strings) {
            const auto [id, text] = SplitProjectLine(line);
            requests.Execute("d arr.SetAt(" + Quoted(text) + ',' + Quoted(id) + ')');
        }
        requests.Execute("d " + TempOref + ".StringTables.SetAt(arr," + Quoted(table->Locale) + ')');
    }
    requests.Execute(TSetCommand(TempOref).Text("OldName", OldName).Command());
}

void TTolvanProject::SaveToGlobal(TClassRequests &requests)
{
    const auto set = [&](const QList<QByteArray> &subs, const QByteArray &value) {
        requests.Execute("s " + ScratchNode(subs) + '=' + Quoted(value));
    };
    QByteArray mainFormVariable;
    for (const QByteArray &line : AUTO) {
        const auto [name, value] = SplitProjectLine(line);
        if (name.compare(MainForm, Qt::CaseInsensitive) == 0) {
            mainFormVariable = value;
            break;
        }
    }
    // Only the save's own parts of the job's scratch node: a staged node beside them stays.
    requests.Execute("k " + ScratchNode() + ',' + Scratch + ",\"B\")");
    set({}, StringList({Signature, Name}));
    set({"MainForm"}, StringList({MainForm, mainFormVariable}));
    const QList<QPair<const char *, QByteArray>> settings = {{"AppTitle", AppTitle},
                                                             {"Description", Description},
                                                             {"HelpFile", HelpFile},
                                                             {"MainIcon", MainIcon},
                                                             {"MainLocale", MainLocale},
                                                             {"AppLogo", AppLogo},
                                                             {"AppLogoTime", QByteArray::number(AppLogoTime)},
                                                             {"RunSingleCopy", RunSingleCopy ? "1" : "0"},
                                                             {"PrePostRoutine", PrePostRoutine},
                                                             {"HookRoutine", HookRoutine}};
    for (const auto &[node, value] : settings)
        set({node}, value);
    for (const QByteArray &line : AUTO) {
        const auto [name, value] = SplitProjectLine(line);
        set({"AUTO", name}, value);
    }
    for (const auto &c : Classes)
        set({"Classes", c->Name}, c->Folder);
    for (const auto &p : Images)
        set({"Images", p->Name}, {});
    for (const auto &p : Icons)
        set({"Icons", p->Name}, {});
    for (const auto &table : StringTables) {
        set({"StringTables", table->Locale}, {});
        for (const QByteArray &line : table->Strings) {
            const auto [id, text] = SplitProjectLine(line);
            set({"StringTables", table->Locale, id}, text);
        }
    }
    for (const auto &[node, items] :
         {qMakePair("Includes", &Includes), qMakePair("Routines", &Routines)})
        for (const auto &r : *items)
            set({node, r->Name}, {});
    for (const auto &g : Globals)
        set({"Globals", g->Name}, {});
    for (const auto &c : CSP)
        set({"CSP pages", c->Name}, c->Path);
}

QList<TTolvanProject::TPictureBlob> TTolvanProject::StagePictures(TClassRequests &requests)
{
    QList<TPictureBlob> blobs;
    for (const TImageItems *pictures : {&Images, &Icons})
        for (const auto &item : *pictures) {
            if (item->Unread())
                continue; // its bytes here are not the picture's
            TPictureBlob b{BlobName(Name, item->Name), 0, int(blobs.size()) + 1, 0};
            QBuffer data;
            data.setData(item->Data());
            data.open(QIODevice::ReadWrite);
            if (FConnection->OnBlobWrite)
                FConnection->OnBlobWrite(data);
            for (const QByteArray &literal : LiteralChunks(data.data(), BlobBlockSize, BlobLiteralLimit))
                requests.Execute("s " + ScratchBlock(b.Index, QByteArray::number(++b.Blocks)) + '=' + literal);
            blobs.append(b);
        }
    return blobs;
}

void TTolvanProject::LockPictureBlobs(TClassRequests &requests, QList<TPictureBlob> &blobs)
{
    if (blobs.isEmpty())
        return;
    QStringList names;
    for (TPictureBlob &b : blobs) {
        b.Id = PictureBlobId(requests, b.Name);
        if (b.Id <= 0)
            b.Id = IntegerOr(requests.GetValue("$$CreateBLOB(" + Quoted(b.Name) + ')'), 0);
        if (b.Id <= 0)
            throw ECacheObjectError(QStringLiteral("The blob \"%1\" could not be created on the server; project \"%2\" "
                                                   "was not saved.")
                                        .arg(ToUnicode(b.Name), ToUnicode(Name)));
        names.append(ToUnicode(b.Name));
    }
    requests.Execute("l +(" + BlobLocks(blobs) + "):" + QByteArray::number(FConnection->BlobLockTimeOut())
                     + " s ProjectBlobLock=$t");
    if (requests.GetValue("ProjectBlobLock") != "1")
        throw ECacheObjectError(QStringLiteral("The picture blobs of project \"%1\" (%2) are in use by another process: "
                                               "their locks were not obtained within %3 seconds, so the project was "
                                               "not saved.")
                                    .arg(ToUnicode(Name), names.join(QStringLiteral(", ")))
                                    .arg(FConnection->BlobLockTimeOut()));
}

void TTolvanProject::PutInPlace(TClassRequests &requests, const QList<TPictureBlob> &blobs)
{
    QByteArray kill;
    for (const QByteArray &node : ItemNodes)
        kill += (kill.isEmpty() ? "k " : ",") + ProjectNode(Name, {node});
    QByteArray write;
    for (const TPictureBlob &b : blobs) {
        const QByteArray id = QByteArray::number(b.Id);
        write += " d ClearBLOB(" + id + ",0)";
        if (b.Blocks > 0)
            write += " x \"f MLI=1:1:" + QByteArray::number(b.Blocks) + " d AddBLOBBlock(" + id + ','
                + DoubleQuotes(ScratchBlock(b.Index, "MLI")) + ")\"";
    }
    const QByteArray unlock = BlobLocks(blobs);
    requests.BeginBatch();
    try {
        requests.SetSubject(QStringLiteral("Project \"%1\"").arg(ToUnicode(Name)));
        if (HasProjectClass) {
            // A failed status stops the request here, before anything is put in place.
            requests.Execute("s ProjectTempSC=" + TempOref
                             + ".Save() s:'ProjectTempSC MFAILED=ProjectTempSC,MFAILED=MSTATUSFAILED");
            requests.KillVar(TempOref);
        }
        // A staged node replaces the stored one whole before the save's own nodes go over it.
        const QByteArray replace = StagedNode.isEmpty() ? QByteArray()
                                                        : "k " + ProjectNode(Name) + " m " + ProjectNode(Name) + '='
                + StagedNode + " k " + StagedNode + ' ';
        requests.Execute(replace + kill + " m " + ProjectNode(Name) + '=' + ScratchNode() + write + " k " + Scratch
                         + ')' + (unlock.isEmpty() ? QByteArray() : " l -(" + unlock + ')')
                         + " k ProjectTempSC,ProjectBlobLock,MLI");
        requests.EndBatch();
    } catch (const std::exception &) {
        requests.DiscardBatch();
        throw;
    }
}

void TTolvanProject::ReleasePictureBlobs(const QList<TPictureBlob> &blobs)
{
    const QByteArray locks = BlobLocks(blobs);
    try {
        if (!locks.isEmpty() && FConnection->Active())
            FConnection->Execute("l -(" + locks + ')');
    } catch (const ETolvanException &) {
        // The connection is gone; the server drops the job's locks with it.
    }
}

// ---- Existence and deletion ----------------------------------------------------------------

bool TTolvanProject::ProjectExists(const QByteArray &name)
{
    TClassRequests requests(FConnection);
    if (HasProjectClass)
        return requests.GetValue("##class(%TLProject).CheckExistsProject(" + Quoted(name) + ')') == "1";
    return requests.GetValue("$d(" + ProjectNode(name) + ")>0") == "1";
}

void TTolvanProject::DeleteProject(TMConnect &connection, const QByteArray &name, bool hasProjectClass)
{
    if (name.isEmpty())
        throw ETolvanUserError(QStringLiteral("A project without a name cannot be deleted."));
    TClassRequests requests(&connection);
    if (hasProjectClass) {
        requests.Execute("d ##class(%TLProject).Delete(" + Quoted(name) + ')');
        return;
    }
    // The names of its pictures and icons, walked on the server and answered as records, so that
    // no list of them grows past one answer.
    TRecords records = requests.FetchRecords("f MLI=\"Images\",\"Icons\" s MLK=\"\" f  s MLK=$o("
                                             + ProjectNode(name).chopped(1) + ",MLI,MLK)) q:MLK=\"\"  s MLX=MLK x MAPP");
    requests.Execute("k " + TClassRequests::RecordLocals().join(','));
    QList<QByteArray> pictures;
    while (!records.AtEnd())
        pictures.append(records.Text());
    QList<QByteArray> shared;
    for (const TBlobOwner &o : OtherBlobOwners(requests, name, pictures))
        if (!shared.contains(o.Blob)) {
            shared.append(o.Blob);
            connection.Notify().message(QStringLiteral("The blob \"%1\" of the picture \"%2\" of project \"%3\" is kept: "
                                                       "project \"%4\" lists it for its picture \"%5\".")
                                            .arg(ToUnicode(o.Blob), ToUnicode(o.Picture), ToUnicode(name),
                                                 ToUnicode(o.OtherProject), ToUnicode(o.OtherPicture)));
        }
    for (const QByteArray &picture : pictures) {
        const QByteArray blob = BlobName(name, picture);
        if (shared.contains(blob))
            continue;
        const qint32 id = PictureBlobId(requests, blob);
        if (id > 0 && connection.DeleteBlob(id) != id)
            throw ECacheObjectError(QStringLiteral("The blob \"%1\" of project \"%2\" could not be deleted (it is in use "
                                                   "or the server refused it); the project was not deleted.")
                                        .arg(ToUnicode(blob), ToUnicode(name)));
    }
    requests.Execute("k " + ProjectNode(name));
}
