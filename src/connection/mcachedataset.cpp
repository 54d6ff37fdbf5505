/*
 * Holds the rows a server query returned in memory and offers them through a cursor with browse,
 * edit, insert and filter states. A row is one delimited text, and a field reads or writes the
 * piece numbered FieldNo - 1, converting on the way. The cursor FCurrent, FState and the FBof/FEof
 * flags are shared by nearly all methods, so a public call settles pending edits first, then
 * moves, then fires its events. Each query kind is sent as the text of a server function with
 * field and master values set as locals ahead of it. The base class leaves the server steps empty
 * or as messages; TMListQuery overrides them, choosing before a select or create whether arriving
 * texts append rows or replace the active one.
 */
#include "connection/mcachedataset.h"
#include "connection/servernames.h"

#include "connection/cacheobjecterror.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "connection/objectscriptstring.h"
#include "platform/codepage.h"

#include <cmath>

namespace {

// The longest text a string field gives.
constexpr int MaxStringValue = 8192;

ETolvanUserError conversionError(const QByteArray &text, const char *what)
{
    return ETolvanUserError(
        QStringLiteral("'%1' is not a valid %2").arg(QString::fromLatin1(text), QLatin1String(what)));
}

// Key and field values in the bytes the server stores: byte arrays pass unchanged, Unicode text
// goes through the code page, and other types take their printed form, so the integer 42 becomes
// "42".
QByteArray serverText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    if (v.typeId() == QMetaType::QString)
        return FromUnicode(v.toString());
    return v.toString().toLatin1();
}

// The size test comes first because texts of different length cannot match. Qt folds only ASCII
// letters for byte arrays, so accented letters in a code page still have to match exactly.
bool equalIgnoringCase(const QByteArray &a, const QByteArray &b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

qint64 toInteger(const QByteArray &text, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok || v < low || v > high)
        throw conversionError(text, "integer value");
    return v;
}

bool isText(TFieldType t) { return t == TFieldType::ftString || IsBlobFieldType(t); }

} // namespace

bool IsBlobFieldType(TFieldType type)
{
    switch (type) {
    case TFieldType::ftBlob:
    case TFieldType::ftMemo:
    case TFieldType::ftGraphic:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftParadoxOle:
    case TFieldType::ftDBaseOle:
        return true;
    default:
        return false;
    }
}

// ---- TField ------------------------------------------------------------------------------

QVariant TField::Value() const
{
    // A field keeps no value of its own; the data set looks it up in the active row at each call.
    // An invalid QVariant stands for no value, which the As... methods turn into an empty text, 0
    // or false.
    const std::optional<QVariant> v = FDataSet->GetFieldData(*this);
    return v ? *v : QVariant();
}

QByteArray TField::AsString() const
{
    const QVariant v = Value();
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return v.toByteArray();
    case QMetaType::Bool:
        return v.toBool() ? "True" : "False";
    case QMetaType::Double:
        // Fifteen significant digits are what a double reliably carries in decimal, so 0.1 prints
        // as "0.1" and not with trailing noise. Date and time fields arrive here as doubles too
        // and print as day numbers.
        return QByteArray::number(v.toDouble(), 'g', 15);
    default:
        return v.toString().toLatin1();
    }
}

qint32 TField::AsInteger() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    // Text fields hand over raw bytes, so the number is parsed here and a text that is no 32-bit
    // integer throws. Numeric fields were already checked in GetFieldData.
    if (v.typeId() == QMetaType::QByteArray)
        return qint32(toInteger(v.toByteArray(), INT32_MIN, INT32_MAX));
    return v.toInt();
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QByteArray) {
        bool ok = false;
        const double d = v.toByteArray().trimmed().toDouble(&ok);
        if (!ok)
            throw conversionError(v.toByteArray(), "floating point value");
        return d;
    }
    return v.toDouble();
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (v.typeId() == QMetaType::QByteArray)
        return toInteger(v.toByteArray(), INT64_MIN, INT64_MAX) != 0;
    return v.toBool();
}

TDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    // A text field is read as $HOROLOG, so "21548,43200" gives 0.5. Date and time fields already
    // hold the day number as a double.
    if (v.typeId() == QMetaType::QByteArray)
        return HorologTextToDateTime(v.toByteArray());
    return v.toDouble();
}

namespace {

// SetFieldData itself does not look at the state, so the setters of TField call this first. It
// keeps a row from changing without the copy that Edit takes for Cancel.
void checkEditing(const TMCacheDataSet &ds)
{
    if (ds.State() != TDataSetState::dsEdit && ds.State() != TDataSetState::dsInsert)
        throw ETolvanUserError(QStringLiteral("Dataset not in edit or insert mode"));
}

} // namespace

void TField::SetAsString(const QByteArray &value)
{
    checkEditing(*FDataSet);
    FDataSet->SetFieldData(*this, value);
}

void TField::SetAsInteger(qint32 value)
{
    checkEditing(*FDataSet);
    FDataSet->SetFieldData(*this, value);
}

void TField::SetAsFloat(double value)
{
    checkEditing(*FDataSet);
    FDataSet->SetFieldData(*this, value);
}

// ---- TMQueries, TMasterField ----------------------------------------------------------------

const QByteArray &TMQueries::Text(TMQueryKind kind) const
{
    switch (kind) {
    case TMQueryKind::qkCreate:
        return CreateQuery;
    case TMQueryKind::qkUpdate:
        return UpdateQuery;
    case TMQueryKind::qkDelete:
        return DeleteQuery;
    case TMQueryKind::qkSelect:
        break;
    }
    return SelectQuery;
}

TMasterField::~TMasterField() { QObject::disconnect(FLink); }

void TMasterField::SetDataSource(TMCacheDataSet *master)
{
    // The old link is cut before the new one is made; otherwise the former master would go on
    // triggering refreshes. A null master just leaves the data set unlinked. Setting a master does
    // not reload the rows by itself.
    QObject::disconnect(FLink);
    FDataSource = master;
    if (master)
        FLink = QObject::connect(master, &TMCacheDataSet::DataChanged, FOwner, &TMCacheDataSet::MasterChanged);
}

// ---- TMCacheDataSet: set-up ---------------------------------------------------------------

TMCacheDataSet::TMCacheDataSet(QObject *parent) : QObject(parent)
{
    // Default fields are 40-byte strings that map straight to pieces: "F0" has FieldNo 1 and reads
    // piece 0, "F1" has FieldNo 2 and reads piece 1.
    for (int i = 0; i < DefaultFieldCount; ++i) {
        TFieldDef def;
        def.Name = "F" + QByteArray::number(i);
        def.FieldNo = i + 1;
        def.DataType = TFieldType::ftString;
        def.Size = 40;
        def.Precision = 10;
        FFieldDefs.append(def);
    }
}

TMCacheDataSet::~TMCacheDataSet()
{
    // Destroying the master fields cuts their DataChanged links. The virtual InternalClose is not
    // used here, since in a base destructor it would reach this class's version and not the
    // derived one.
    FMasterFields.clear();
    FFields.clear();
    FRows.clear();
}

TMasterField &TMCacheDataSet::AddMasterField()
{
    FMasterFields.push_back(std::make_unique<TMasterField>(this));
    return *FMasterFields.back();
}

TField *TMCacheDataSet::FindField(const QByteArray &name) const
{
    for (const auto &f : FFields)
        if (equalIgnoringCase(f->FieldName(), name))
            return f.get();
    return nullptr;
}

TField &TMCacheDataSet::FieldByName(const QByteArray &name) const
{
    TField *f = FindField(name);
    if (!f)
        throw ETolvanUserError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), QString::fromLatin1(name)));
    return *f;
}

void TMCacheDataSet::CreateDefaultFields()
{
    // Fields that already exist are kept, so a second call neither duplicates them nor invalidates
    // pointers to them.
    if (!FFields.empty())
        return;
    for (const TFieldDef &def : FFieldDefs)
        FFields.push_back(std::make_unique<TField>(this, def));
}

void TMCacheDataSet::DestroyFields() { FFields.clear(); }

void TMCacheDataSet::FreeRows()
{
    FRows.clear();
    // The filter pointer refers to a row owned by FRows, so it must not outlive them.
    FFilterRow = nullptr;
}

void TMCacheDataSet::Fire(const std::function<void(TMCacheDataSet &)> &handler, TMCacheDataSet &self)
{
    if (handler)
        handler(self);
}

void TMCacheDataSet::CheckActive() const
{
    if (!Active())
        throw ETolvanUserError(
            QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(objectName()));
}

void TMCacheDataSet::CheckBrowseMode()
{
    CheckActive();
    // Moving away from a changed row stores it first. When Post throws, the calling method stops
    // here, with the cursor still on the unsaved row.
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        Post();
}

TMCacheRow *TMCacheDataSet::ActiveRow() const
{
    // While a filter handler runs, the active row is the candidate being offered and not the
    // cursor row. That is how field reads inside OnFilterRecord see the right values.
    if (FState == TDataSetState::dsFilter)
        return FFilterRow;
    if (FCurrent >= 0 && FCurrent < int(FRows.size()))
        return FRows[size_t(FCurrent)].get();
    return nullptr;
}

// ---- TMCacheDataSet: opening and navigation -----------------------------------------------------

void TMCacheDataSet::Open()
{
    if (Active())
        return;
    Fire(BeforeOpen, *this);
    try {
        // The state is still inactive while the rows load. If loading fails, InternalClose drops
        // whatever fields and rows were already made, and the caller gets the original exception.
        InternalOpen();
    } catch (const std::exception &) {
        InternalClose();
        FState = TDataSetState::dsInactive;
        throw;
    }
    // The state must be dsBrowse before First, because First goes through CheckBrowseMode, which
    // throws on an inactive data set.
    FState = TDataSetState::dsBrowse;
    FCurrent = -1;
    First();
    Fire(AfterOpen, *this);
}

void TMCacheDataSet::Close()
{
    if (!Active())
        return;
    // An insert left pending would leave the object the create query made on the server.
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        Cancel();
    Fire(BeforeClose, *this);
    InternalClose();
    FState = TDataSetState::dsInactive;
    FBof = FEof = true;
    FCurrent = -1;
    Fire(AfterClose, *this);
    // Emitted after the state has become inactive, so detail sets that refresh on it find their
    // master closed and send an empty parameter value.
    emit DataChanged();
}

void TMCacheDataSet::Refresh()
{
    if (!Active())
        return;
    // A pending edit is posted before the rows are reloaded, as the reload would lose it. The
    // cursor then starts again at the first accepted row and does not return to its old place.
    CheckBrowseMode();
    InternalRefresh();
    FCurrent = -1;
    First();
}

void TMCacheDataSet::MasterChanged()
{
    // A detail in edit or insert state is left alone: Refresh would post the unfinished row just
    // because the master moved.
    if (Active() && FState == TDataSetState::dsBrowse)
        Refresh();
}

void TMCacheDataSet::InternalOpen()
{
    CreateDefaultFields();
    FCurrent = -1;
}

void TMCacheDataSet::InternalClose()
{
    DestroyFields();
    FreeRows();
    FCurrent = -1;
}

void TMCacheDataSet::InternalRefresh() {}

TNotifier &TMCacheDataSet::ReportTo() const { return FConnect ? FConnect->Notify() : LoggingNotifier(); }

bool TMCacheDataSet::Offer(TMCacheRow *row)
{
    if (!OnFilterRecord)
        return true;
    // The state switches to dsFilter for the length of the handler and is put back afterwards,
    // also when the handler throws. Such an exception is reported and not passed on, so one bad
    // row does not stop the navigation. The row then counts as accepted unless the handler had
    // already set accept to false.
    const TDataSetState saved = FState;
    FState = TDataSetState::dsFilter;
    FFilterRow = row;
    bool accept = true;
    try {
        OnFilterRecord(*this, accept);
    } catch (const ETolvanException &e) {
        ReportTo().message(e.message());
    } catch (const std::exception &e) {
        ReportTo().message(QString::fromLocal8Bit(e.what()));
    }
    FFilterRow = nullptr;
    FState = saved;
    return accept;
}

TMCacheDataSet::TGetResult TMCacheDataSet::GetRecord(TGetMode mode)
{
    const int count = int(FRows.size());
    if (count == 0)
        return TGetResult::grEOF;
    // The cursor is only pulled into range here; the filter is not asked again about the current
    // row.
    if (mode == TGetMode::gmCurrent) {
        FCurrent = std::clamp(FCurrent, 0, count - 1);
        return TGetResult::grOK;
    }
    const int step = mode == TGetMode::gmNext ? 1 : -1;
    // The search runs on a local index, so FCurrent stays put when no accepted row is found. With
    // three rows, FCurrent -1 and gmNext, a refused row 0 leads on to index 1, and an accepted row
    // 1 becomes current.
    int index = FCurrent;
    for (;;) {
        index += step;
        if (index < 0)
            return TGetResult::grBOF;
        if (index >= count)
            return TGetResult::grEOF;
        if (Offer(FRows[size_t(index)].get()))
            break;
    }
    FCurrent = index;
    return TGetResult::grOK;
}

void TMCacheDataSet::Scrolled()
{
    Fire(AfterScroll, *this);
    emit DataChanged();
}

void TMCacheDataSet::MoveToEnd(bool first)
{
    CheckBrowseMode();
    // The cursor starts just outside the list, at -1 or at the row count, so that the step inward
    // also offers the outermost row to the filter.
    FCurrent = first ? -1 : int(FRows.size());
    if (GetRecord(first ? TGetMode::gmNext : TGetMode::gmPrior) == TGetResult::grOK) {
        FBof = first;
        FEof = !first;
    } else {
        FCurrent = -1;
        // With no rows, or none that the filter accepts, both flags are set. This is how a caller
        // tells an empty view from a cursor at one end.
        FBof = FEof = true;
    }
    Scrolled();
}

void TMCacheDataSet::First() { MoveToEnd(true); }

void TMCacheDataSet::Last() { MoveToEnd(false); }

bool TMCacheDataSet::Step(bool forward)
{
    CheckBrowseMode();
    // A reference to the flag of the direction of travel. It turns true only when a step finds no
    // further row, so standing on the last row after Next is not yet the end; the following Next
    // sets FEof and leaves the cursor where it is.
    bool &atEnd = forward ? FEof : FBof;
    if (atEnd)
        return false;
    if (GetRecord(forward ? TGetMode::gmNext : TGetMode::gmPrior) != TGetResult::grOK) {
        atEnd = true;
        return false;
    }
    (forward ? FBof : FEof) = false;
    Scrolled();
    return true;
}

void TMCacheDataSet::Next() { Step(true); }

void TMCacheDataSet::Prior() { Step(false); }

int TMCacheDataSet::MoveBy(int distance)
{
    int moved = 0;
    // The result is signed and counts the accepted rows really passed: MoveBy(-5) from the third
    // row of an unfiltered set makes two steps and returns -2.
    while (distance != 0 && Step(distance > 0)) {
        const int one = distance > 0 ? 1 : -1;
        moved += one;
        distance -= one;
    }
    return moved;
}

// Numbers start at 1 and count the rows in memory, including those a filter refuses. 0 means there
// is no active row.
int TMCacheDataSet::RecNo() const { return Active() && ActiveRow() ? FCurrent + 1 : 0; }

void TMCacheDataSet::SetRecNo(int recNo)
{
    CheckBrowseMode();
    // A number out of range leaves the cursor alone, though a pending edit has been posted by
    // then. The filter is not consulted, so a refused row can become current this way.
    if (recNo < 1 || recNo > int(FRows.size()))
        return;
    FCurrent = recNo - 1;
    FBof = FEof = false;
    Scrolled();
}

qint32 TMCacheDataSet::GetBookmark() const
{
    const TMCacheRow *row = ActiveRow();
    // The row id and not the position serves as bookmark, so it survives the removal of other
    // rows. Rows that are loaded again get new ids, which makes a bookmark taken before a reload
    // find nothing. 0 stands for no row.
    return row ? row->RowId : 0;
}

bool TMCacheDataSet::GotoBookmark(qint32 bookmark)
{
    CheckBrowseMode();
    for (size_t i = 0; i < FRows.size(); ++i) {
        if (FRows[i]->RowId == bookmark) {
            FCurrent = int(i);
            FBof = FEof = false;
            Scrolled();
            return true;
        }
    }
    return false;
}

// ---- TMCacheDataSet: search ------------------------------------------------------------------

namespace {

// The two lists run in parallel: pieces[k] says where in the row values[k] must be found.
struct KeyMatch
{
    QList<int> pieces; // field number - 1 of each key
    QList<QByteArray> values;
};

} // namespace

static std::optional<KeyMatch> keyMatch(const TMCacheDataSet &ds, const QByteArray &keyFields,
                                        const QVariant &keyValues)
{
    // The key values must come as a list, even for a single key; any other variant makes the
    // search report no match.
    if (keyValues.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList values = keyValues.toList();
    const QList<QByteArray> names = keyFields.split(';');
    KeyMatch m;
    // The values set the number of keys and the names are matched to them by position. With the
    // default fields, "F1;F3" and the values "a" and 7 give pieces 1 and 3 and texts "a" and "7".
    // Surplus names are ignored, and a missing name is looked up as an empty one, which normally
    // throws.
    for (qsizetype i = 0; i < values.size(); ++i) {
        m.pieces.append(ds.FieldByName(names.value(i).trimmed()).FieldNo() - 1);
        m.values.append(serverText(values[i]));
    }
    return m;
}

bool TMCacheDataSet::Locate(const QByteArray &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    const auto keys = keyMatch(*this, keyFields, keyValues);
    if (!keys)
        return false;
    const bool ci = options & loCaseInsensitive;
    const bool partial = options & loPartialKey;
    // The search starts at the first row, not at the cursor, and compares stored texts, so a
    // number matches only in the form the server sent it. The filter is not asked. When nothing
    // matches, the cursor stays where it is.
    for (size_t r = 0; r < FRows.size(); ++r) {
        const TMCacheRow &row = *FRows[r];
        bool all = true;
        for (qsizetype k = 0; k < keys->values.size() && all; ++k) {
            const QByteArray &key = keys->values[k];
            QByteArray text = row.Values ? row.Values->Piece(keys->pieces[k]) : QByteArray();
            // Cutting the text to the key's length turns the equality test into a prefix test:
            // "Smithson" becomes "Smith" for the key "Smith".
            if (partial)
                text.truncate(key.size());
            all = ci ? equalIgnoringCase(text, key) : text == key;
        }
        if (all) {
            FCurrent = int(r);
            FBof = FEof = false;
            Scrolled();
            return true;
        }
    }
    return false;
}

QVariant TMCacheDataSet::Lookup(const QByteArray &keyFields, const QVariant &keyValues, const QByteArray &resultFields)
{
    // Unlike Locate, this neither posts an edit nor moves the cursor, and it compares exactly.
    CheckActive();
    const auto keys = keyMatch(*this, keyFields, keyValues);
    if (!keys)
        return QVariant(false);
    for (const auto &rowPtr : FRows) {
        const TMCacheRow &row = *rowPtr;
        bool all = true;
        for (qsizetype k = 0; k < keys->values.size() && all; ++k)
            all = (row.Values ? row.Values->Piece(keys->pieces[k]) : QByteArray()) == keys->values[k];
        if (!all)
            continue;
        // The result is a list of raw server texts, even for a single field. A search without a
        // match returns a QVariant holding false, so callers have to test the type before reading
        // a list.
        QVariantList result;
        for (const QByteArray &name : resultFields.split(';')) {
            const int piece = FieldByName(name.trimmed()).FieldNo() - 1;
            result.append(row.Values ? row.Values->Piece(piece) : QByteArray());
        }
        return result;
    }
    return QVariant(false);
}

// ---- TMCacheDataSet: changes -------------------------------------------------------------------

void TMCacheDataSet::Insert()
{
    CheckBrowseMode();
    Fire(BeforeInsert, *this);
    const int previous = FCurrent;
    auto row = std::make_unique<TMCacheRow>();
    row->RowId = FNextRowId++;
    row->BookmarkFlag = TBookmarkFlag::bfInserted;
    // 2 marks a row that was created but never posted. InternalCancel relies on it to undo the
    // creation on the server; Edit turns 0 into 1 and Post sets 0 again.
    row->UpdateStatus = 2;
    row->RowIndex = int(FRows.size());
    TMCacheRow &added = *row;
    FRows.push_back(std::move(row));
    // The new row must be in the list, current and in insert state before DoCreateRecord, because
    // the create query's reply is written into the active row.
    FCurrent = added.RowIndex;
    FState = TDataSetState::dsInsert;
    try {
        DoCreateRecord(added);
    } catch (const std::exception &) {
        // The new row is still the last one, so taking it off the end restores the list, and the
        // cursor goes back to where it stood.
        FRows.pop_back();
        FCurrent = previous;
        FState = TDataSetState::dsBrowse;
        throw;
    }
    FBof = FEof = false;
    Fire(OnNewRecord, *this);
    Fire(AfterInsert, *this);
    emit DataChanged();
}

void TMCacheDataSet::DoCreateRecord(TMCacheRow &) {}

void TMCacheDataSet::Edit()
{
    CheckActive();
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        return;
    TMCacheRow *row = ActiveRow();
    // Editing with no active row, as in an empty set, starts an insert instead.
    if (!row) {
        Insert();
        return;
    }
    Fire(BeforeEdit, *this);
    // Cancel restores from this copy. The flag keeps apart a row that had no values at all and one
    // whose values were empty.
    FEditHadValues = bool(row->Values);
    FEditValues = row->Values ? row->Values->Pieces() : QList<QByteArray>();
    if (row->UpdateStatus == 0)
        row->UpdateStatus = 1;
    FState = TDataSetState::dsEdit;
    Fire(AfterEdit, *this);
}

void TMCacheDataSet::Post()
{
    CheckActive();
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
        return;
    Fire(BeforePost, *this);
    // Runs before the state and the saved copy are touched. If the server refuses the update, the
    // exception leaves the row in edit or insert state, so it can be corrected, posted again or
    // cancelled.
    InternalPost();
    if (TMCacheRow *row = ActiveRow()) {
        // Stored: a later cancel must not take the row for an unsaved insert and delete it.
        row->UpdateStatus = 0;
        row->BookmarkFlag = TBookmarkFlag::bfCurrent;
    }
    FEditValues.reset();
    FState = TDataSetState::dsBrowse;
    Fire(AfterPost, *this);
    emit DataChanged();
}

void TMCacheDataSet::InternalPost() { ReportTo().message(QStringLiteral("Internal Post")); }

void TMCacheDataSet::AppendRecord(const QVariantList &) { InternalAddRecord(); }

void TMCacheDataSet::InternalAddRecord() { ReportTo().message(QStringLiteral("Internal add")); }

void TMCacheDataSet::Cancel()
{
    if (!Active() || (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert))
        return;
    Fire(BeforeCancel, *this);
    InternalCancel();
    FState = TDataSetState::dsBrowse;
    if (FRows.empty()) {
        FCurrent = -1;
        FBof = FEof = true;
    } else {
        // A cancelled insert removed the last row, which leaves the cursor one past the end: with
        // four rows left it stands at 4 and is pulled back to 3.
        FCurrent = std::clamp(FCurrent, 0, int(FRows.size()) - 1);
    }
    Fire(AfterCancel, *this);
    Scrolled();
}

void TMCacheDataSet::InternalCancel()
{
    TMCacheRow *row = ActiveRow();
    if (!row)
        return;
    if (row->UpdateStatus == 2) {
        // What the create query made on the server goes again.
        RunCacheQuery(TMQueryKind::qkDelete);
        // The row goes after the delete query, not before, since the query text is built from the
        // fields of the active row. If the query throws, the row stays in the list.
        RemoveActiveRow();
    } else if (FEditValues) {
        if (FEditHadValues) {
            row->Values = std::make_unique<TCachePiece>(QByteArray(), DelimiterChar());
            for (qsizetype i = 0; i < FEditValues->size(); ++i)
                row->Values->SetPiece(int(i), (*FEditValues)[i]);
        } else {
            row->Values.reset();
        }
        row->UpdateStatus = 0;
    }
    FEditValues.reset();
}

void TMCacheDataSet::Delete()
{
    CheckActive();
    // A row never posted is undone by Cancel, which runs the delete query itself, so BeforeDelete
    // and AfterDelete do not fire for it.
    if (FState == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (FRows.empty() || !ActiveRow())
        throw ETolvanUserError(
            QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(objectName()));
    Fire(BeforeDelete, *this);
    InternalDelete();
    FEditValues.reset();
    FState = TDataSetState::dsBrowse;
    if (FRows.empty()) {
        FCurrent = -1;
        FBof = FEof = true;
    } else {
        // Once the row is erased, the same index points to the row that followed it. Clamping
        // matters only when the last row was deleted.
        FCurrent = std::clamp(FCurrent, 0, int(FRows.size()) - 1);
        FBof = FEof = false;
    }
    Fire(AfterDelete, *this);
    Scrolled();
}

void TMCacheDataSet::InternalDelete() {}

void TMCacheDataSet::AddRow(const QByteArray &text)
{
    auto row = std::make_unique<TMCacheRow>();
    row->RowId = FNextRowId++;
    row->BookmarkFlag = TBookmarkFlag::bfCurrent;
    row->UpdateStatus = 0;
    row->Values = std::make_unique<TCachePiece>(text, DelimiterChar());
    row->RowIndex = int(FRows.size());
    FRows.push_back(std::move(row));
}

void TMCacheDataSet::ReplaceActiveRow(const QByteArray &text)
{
    // The reply of a create query replaces the whole text of the new row. With no active row the
    // text is dropped.
    TMCacheRow *row = ActiveRow();
    if (!row)
        return;
    row->Values = std::make_unique<TCachePiece>(text, DelimiterChar());
    row->BookmarkFlag = TBookmarkFlag::bfInserted;
}

void TMCacheDataSet::RemoveActiveRow()
{
    if (FCurrent < 0 || FCurrent >= int(FRows.size()))
        return;
    FRows.erase(FRows.begin() + FCurrent);
    // The rows behind the gap move up by one, so their RowIndex has to follow. FCurrent is left to
    // the callers, which clamp it.
    for (size_t i = size_t(FCurrent); i < FRows.size(); ++i)
        FRows[i]->RowIndex = int(i);
}

// ---- TMCacheDataSet: server text -------------------------------------------------------------

QByteArray TMCacheDataSet::FieldValueText(const TField &field) const
{
    // For a blob the server gets what the row holds, the blob's id, and not the content. The piece
    // is read directly because Value would cut it to MaxStringValue.
    if (field.IsBlob()) {
        const TMCacheRow *row = ActiveRow();
        return row && row->Values ? row->Values->Piece(field.FieldNo() - 1) : QByteArray();
    }
    const QVariant v = field.Value();
    if (v.isNull())
        return {};
    switch (field.DataType()) {
    case TFieldType::ftString:
        return v.toByteArray();
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
        return QByteArray::number(v.toLongLong());
    case TFieldType::ftBoolean:
        return v.toBool() ? "1" : "0";
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
        return QByteArray::number(v.toDouble(), 'g', 15);
    case TFieldType::ftDate: {
        // floor drops the time of day and also goes down for negative values: 2.75 gives "21550,0"
        // and -0.5 gives "21547,0".
        const qint64 days = qint64(std::floor(v.toDouble())) + HorologDayOffset;
        return QByteArray::number(days) + ",0";
    }
    case TFieldType::ftTime: {
        // The date of a time value is day 0 of the time-stamp calendar.
        const QByteArray h = DateTimeToHorolog(v.toDouble() - std::floor(v.toDouble()));
        const qsizetype comma = h.indexOf(',');
        // Normally 0, as only the day fraction was converted: 0.5 gives "21548,43200". A time that
        // rounds up to midnight gives "21549,0", and the carried 1 moves the result one day on.
        const qint64 carried = h.left(comma).toLongLong() - HorologDayOffset;
        return QByteArray::number(carried - HorologToTimeStampDays) + h.mid(comma);
    }
    case TFieldType::ftDateTime:
        return DateTimeToHorolog(v.toDouble());
    default:
        return {};
    }
}

QByteArray TMCacheDataSet::BuildQueryText(TMQueryKind kind) const
{
    QByteArray body;
    // Values travel as string literals with CR and LF outside the quotes, so no value can end
    // a line of the function and start one of its own.
    const auto setLocal = [&body](const QByteArray &name, const QByteArray &value) {
        // Lines begin with a blank because ObjectScript takes text in the first column as a label.
        // A field F0 holding a"b yields the line n F0 and then s F0="a""b".
        body += " n " + name + "\n s " + name + '=' + ObjectScriptString(value) + '\n';
    };
    // Just update and delete work on an existing row, so only they get the row's fields as locals;
    // create and select see the master parameters alone.
    if (kind == TMQueryKind::qkUpdate || kind == TMQueryKind::qkDelete) {
        for (const auto &field : FFields) {
            // The name goes into the code unquoted, unlike the value, so it is checked before it
            // is used.
            CheckLocalName("field name", field->FieldName());
            setLocal(field->FieldName(), FieldValueText(*field));
        }
    }
    for (const auto &master : FMasterFields) {
        CheckLocalName("master parameter name", master->ParamName);
        QByteArray value;
        TMCacheDataSet *source = master->DataSource();
        // A missing or closed master still sets the parameter, to an empty text, so the query does
        // not meet an undefined variable.
        if (source && source->Active())
            value = source->FieldValueText(source->FieldByName(master->FieldName));
        setLocal(master->ParamName, value);
    }
    body += FQueries.Text(kind);
    // Lines of the function are separated by LF alone, so query texts written with CR LF are
    // reduced to that. Values lose nothing, as their CRs are already written as $c(13).
    body.replace("\r", "");
    return body;
}

void TMCacheDataSet::RunCacheQuery(TMQueryKind kind)
{
    // Taken at the start, so a caller has to choose the row handler before it calls this method.
    const auto onChunk = RowChunkHandler();
    if (!FConnect)
        throw EMListQueryError(QStringLiteral("CacheConnect property is absent"));
    const QByteArray name = objectName().toLatin1();
    // The object name becomes the function's label, its name in the call and the subscript of
    // MCode, so it is checked before anything is sent.
    if (!IsValidLocalName(name) || name.startsWith('%'))
        throw ETolvanUserError(
            QStringLiteral("The data set name \"%1\" cannot name a server function; nothing was sent.")
                .arg(objectName()));
    const QByteArray body = BuildQueryText(kind);
    const QByteArray variable = "MCode(\"" + name + "\")";
    // For a data set named Q1 this stores "Q1()" and the body in MCode("Q1"), then calls
    // $$CallFunc with a reference to that variable and the name. The rows reach onChunk during the
    // call.
    FConnect->SetVar(variable, name + "()\n" + body);
    try {
        FConnect->CallFunction("$$CallFunc($na(" + variable + "),\"" + name + "\")", onChunk);
    } catch (const ECacheObjectError &e) {
        // A query that failed on the server, or whose rows were cut off, must not pass for one
        // that ran. The function text is let go on the way.
        const bool refused = FConnect->LastReplyKind() == TReplyKind::rkError;
        // The reply kind was read before this line because clearing the variable uses the same
        // connection. An error reported by the server is then reworded with the data set's name,
        // while any other failure goes on unchanged.
        FConnect->KillVarRaw(variable);
        if (!refused)
            throw;
        throw ETolvanUserError(
            QStringLiteral("%1: the server could not run the query: %2").arg(objectName(), e.message()));
    }
    FConnect->KillVar(variable);
}

// ---- TMCacheDataSet: field data ----------------------------------------------------------------

std::optional<QVariant> TMCacheDataSet::GetFieldData(const TField &field) const
{
    // An empty optional means there is no value: the field has no piece, the set is closed or no
    // row is active. Empty text counts as no value for numbers and dates, but is a normal value
    // for text and blob fields.
    if (field.FieldNo() <= 0)
        return std::nullopt;
    const TMCacheRow *row = ActiveRow();
    if (!row || !Active())
        return std::nullopt;
    const QByteArray text = row->Values ? row->Values->Piece(field.FieldNo() - 1) : QByteArray();
    const TFieldType type = field.DataType();
    if (isText(type))
        return QVariant(text.left(MaxStringValue));
    if (text.isEmpty())
        return std::nullopt;
    switch (type) {
    case TFieldType::ftSmallint:
        return QVariant(int(toInteger(text, INT16_MIN, INT16_MAX)));
    case TFieldType::ftWord:
        return QVariant(int(toInteger(text, 0, UINT16_MAX)));
    case TFieldType::ftBoolean:
        return QVariant(toInteger(text, INT16_MIN, INT16_MAX) != 0);
    case TFieldType::ftInteger:
        return QVariant(int(toInteger(text, INT32_MIN, INT32_MAX)));
    case TFieldType::ftFloat: {
        bool ok = false;
        const double d = text.trimmed().toDouble(&ok);
        if (!ok)
            throw conversionError(text, "floating point value");
        return QVariant(d);
    }
    case TFieldType::ftCurrency: {
        bool ok = false;
        const double d = text.trimmed().toDouble(&ok);
        // An amount that cannot be read counts as 0 here, whereas a float field throws.
        return QVariant(ok ? d : 0.0);
    }
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: {
        const QList<QByteArray> parts = text.split(',');
        bool okDays = false, okSeconds = false;
        // Both parts are required, so "21550" alone is an error here. "21550,43200" gives 2 for a
        // date field, 0.5 for a time field and 2.5 for a date-time field.
        const qint64 days = parts.size() == 2 ? parts[0].trimmed().toLongLong(&okDays) : 0;
        const qint64 seconds = parts.size() == 2 ? parts[1].trimmed().toLongLong(&okSeconds) : 0;
        if (!okDays || !okSeconds)
            throw conversionError(text, "date and time");
        const double date = double(days - HorologDayOffset);
        const double time = double(seconds) / 86400.0;
        if (type == TFieldType::ftDate)
            return QVariant(date);
        if (type == TFieldType::ftTime)
            return QVariant(time);
        return QVariant(date + time);
    }
    default:
        return std::nullopt;
    }
}

void TMCacheDataSet::SetFieldData(const TField &field, const QVariant &value)
{
    // Writes to the row in memory only; the server learns of it when Post runs the update query.
    // Without an active row nothing happens.
    TMCacheRow *row = ActiveRow();
    if (field.FieldNo() <= 0 || !row)
        return;
    QByteArray text;
    switch (field.DataType()) {
    case TFieldType::ftString:
        text = serverText(value);
        break;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
        text = QByteArray::number(value.toLongLong());
        break;
    case TFieldType::ftFloat:
        // Floats are stored with two decimals, so 3.14159 becomes "3.14", and reading the field
        // back gives that rounded value.
        text = QByteArray::number(value.toDouble(), 'f', 2);
        break;
    default:
        // The remaining types cannot be assigned through a field and leave the row unchanged. Blob
        // pieces are set by SetBlobId.
        return;
    }
    // A new row whose create query sent nothing back has no values yet, so an empty text is made
    // to take the piece.
    if (!row->Values)
        row->Values = std::make_unique<TCachePiece>(QByteArray(), DelimiterChar());
    row->Values->SetPiece(field.FieldNo() - 1, text);
}

// ---- TMCacheDataSet: blobs -----------------------------------------------------------------------

namespace {

// The blob type a new blob of the field is created under (BlobTypeName).
int BlobTypeOf(const TField &field)
{
    switch (field.DataType()) {
    case TFieldType::ftMemo:
        return 1;
    case TFieldType::ftGraphic:
        return 2;
    case TFieldType::ftFmtMemo:
        return 4;
    case TFieldType::ftParadoxOle:
    case TFieldType::ftDBaseOle:
        return 3;
    default:
        return 0;
    }
}

TBlobStreamField BlobStreamField(TField &field)
{
    return {&field, field.DataSet(), field.FieldName(), BlobTypeOf(field)};
}

} // namespace

std::unique_ptr<TBlobStream> TMCacheDataSet::CreateBlobStream(TField &field, TBlobStreamMode mode)
{
    // With no rows the caller still gets a stream, tied to no row and with id 0. A field that is
    // no blob, or a missing active row, gives a null pointer that callers must expect.
    if (FRows.empty())
        return std::make_unique<TBlobStream>(BlobStreamField(field), mode, 0, nullptr);
    TMCacheRow *row = ActiveRow();
    if (!field.IsBlob() || !row)
        return nullptr;
    bool ok = false;
    qint32 id = row->Values ? row->Values->Piece(field.FieldNo() - 1).trimmed().toInt(&ok) : 0;
    // An empty or unreadable piece counts as id 0, meaning that no blob is stored yet, and nothing
    // is fetched for it.
    if (!ok)
        id = 0;
    auto stream = std::make_unique<TBlobStream>(BlobStreamField(field), mode, id, row);
    // A stream opened only for writing starts empty, which saves reading content that is about to
    // be replaced.
    if (mode != TBlobStreamMode::bmWrite && id != 0 && FConnect)
        FConnect->ReadBlob(id, *stream);
    return stream;
}

void TMCacheDataSet::SetBlobId(TBlobStream *stream, bool written)
{
    if (!stream || !written || !stream->Field())
        return;
    // The stream's row, when it is still in the list (compared, never followed, in case it went).
    for (const auto &row : FRows) {
        if (row.get() != stream->Record())
            continue;
        if (!row->Values)
            row->Values = std::make_unique<TCachePiece>(QByteArray(), DelimiterChar());
        // The new id goes straight into the row without a check of the edit state. It takes part
        // in the next update query like any other field value.
        row->Values->SetPiece(stream->Field()->FieldNo() - 1, QByteArray::number(stream->BlobId()));
        return;
    }
}

// ---- TMListQuery --------------------------------------------------------------------------------

TMListQuery::TMListQuery(QObject *parent) : TMCacheDataSet(parent) {}

TMListQuery::~TMListQuery()
{
    try {
        // Closing belongs in this destructor: once the base destructor runs, virtual calls no
        // longer reach this class's InternalClose and RowChunkHandler.
        Close();
    } catch (const std::exception &) {
        // Closing cancels a pending insert on the server; a dead connection cannot stop the close.
        InternalClose();
    }
}

void TMListQuery::SetDelimiter(const QByteArray &value)
{
    // Only the first byte counts, and an empty text keeps the delimiter already set.
    if (!value.isEmpty())
        FDelimiter = value[0];
}

void TMListQuery::CheckConnection()
{
    TMConnect *c = CacheConnect();
    if (!c)
        throw EMListQueryError(QStringLiteral("CacheConnect property is absent"));
    if (!c->Active())
        c->SetActive(true);
    // Tested again after SetActive, since the call may return without a connection.
    if (!c->Active())
        throw EMListQueryError(QStringLiteral("Cannot activate CacheConnect property"));
}

std::function<void(const QByteArray &, bool &)> TMListQuery::RowChunkHandler()
{
    // Each text handed over is one complete row. The second argument is left untouched, so the
    // handler never changes it.
    if (FRowHandler == THandler::AppendRow)
        return [this](const QByteArray &value, bool &) { AddRow(value); };
    if (FRowHandler == THandler::ReplaceRow)
        return [this](const QByteArray &value, bool &) { ReplaceActiveRow(value); };
    return {};
}

void TMListQuery::DoCreateRecord(TMCacheRow &)
{
    CheckConnection();
    // Chosen before the query runs, because the row has already been added by Insert and the
    // server's reply has to fill it, not append another.
    FRowHandler = THandler::ReplaceRow;
    RunCacheQuery(TMQueryKind::qkCreate);
}

void TMListQuery::InternalOpen()
{
    // Set before anything can fail: when the connection or the query throws, Open calls
    // InternalClose, which cleans up only if this flag is set.
    FCursorOpen = true;
    CreateDefaultFields();
    CheckConnection();
    FRowHandler = THandler::AppendRow;
    RunCacheQuery(TMQueryKind::qkSelect);
    FCurrent = -1;
}

void TMListQuery::InternalClose()
{
    // The flag makes a repeated call harmless, as when the destructor closes again after a failed
    // Close.
    if (FCursorOpen) {
        DestroyFields();
        FCursorOpen = false;
        FreeRows();
    }
    FCurrent = -1;
}

void TMListQuery::InternalRefresh()
{
    // The fields are destroyed and made again along with the rows, so a TField pointer obtained
    // before a refresh must be looked up anew.
    InternalClose();
    InternalOpen();
}

void TMListQuery::InternalPost()
{
    CheckConnection();
    RunCacheQuery(TMQueryKind::qkUpdate);
}

void TMListQuery::InternalDelete()
{
    CheckConnection();
    // The server deletes first. If it refuses, the exception skips the removal and the row stays
    // in memory as it does on the server.
    RunCacheQuery(TMQueryKind::qkDelete);
    RemoveActiveRow();
}
