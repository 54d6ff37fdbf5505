/*
 * Moves a cursor over rows that hooks supply, keeps typed field values for the current row and
 * tells listeners about changes. A move first settles a pending edit through EditGuard, then runs
 * the hook for the row mode, updates position, end flag and bookmark text, and sends an event to
 * the data source naming the data set. The source passes it to its links; a detail data set owns
 * such a link and re-opens itself in MasterChanged, which sends further events to its own details.
 * Open builds the fields before the first move, since rows are stored into them. Links, sources
 * and data sets point at each other, so the destructors of all three detach the object before it
 * goes.
 */
#include "formdesign/components/fdataset.h"

#include "listcodec/cachelist.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace {

// One master move re-opens its detail data sets. When the re-opening comes back round to a data
// set that is itself re-opening, the masters form a circle (closed through a data source's
// DataSet after the cycle check): from then on, every data set of that move re-opens once only.
struct TReopenCascade
{
    // MasterChanged calls now on the stack; back at 0 the move is over and the other marks are
    // reset.
    int Depth = 0;
    bool Circular = false;
    std::set<const TFDataSet *> Reopening;
    std::set<const TFDataSet *> Reopened;
};

TReopenCascade &Cascade()
{
    // One instance serves all data sets, so nested MasterChanged calls on different objects see
    // each other's marks.
    static TReopenCascade cascade;
    return cascade;
}

// Silences a data source for one scope; holds may nest, because the source counts them.
class TNoticeHold
{
public:
    explicit TNoticeHold(TFDataSource *source) : FSource(source)
    {
        if (FSource)
            FSource->DisableNotify();
    }
    ~TNoticeHold()
    {
        if (FSource)
            FSource->EnableNotify();
    }

private:
    // Guarded, because a hook run during the hold may delete the source; the destructor then has
    // nothing to release.
    QPointer<TFDataSource> FSource;
};

} // namespace

namespace {

// A row element as text: ASCII reads the same in every 8-bit code page, so only other bytes go
// through the code page's decoder.
QString RowText(const QByteArray &bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return ToUnicode(bytes);
    return QString::fromLatin1(bytes);
}

} // namespace

int BookmarkNumber(const QString &text)
{
    bool ok = false;
    // Surrounding blanks are accepted and a number outside int counts as no number: " 12 " gives
    // 12, "12a" gives 0.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

TFDataSet::TFDataSet(QObject *owner) : QObject(owner), FFieldDefs(this) {}

TFDataSet::~TFDataSet()
{
    // The handler is cleared before the link is freed, so that the link's destructor does not call
    // MasterLinkFreed on a data set already being destroyed.
    if (FMasterLink) {
        FMasterLink->OnDestroy = nullptr;
        FMasterLink.reset();
    }
    if (FDataSource && FDataSource->DataSet() == this)
        FDataSource->SetDataSet(nullptr);
}

void TFDataSet::SetFieldDefs(const TFFieldDefs &defs)
{
    FFieldDefs.Assign(defs);
}

TFField *TFDataSet::Field(int index) const
{
    return index >= 0 && index < FieldCount() ? FFields[size_t(index)].get() : nullptr;
}

void TFDataSet::SetLogicalName(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (name == objectName() || !identifier.match(name).hasMatch())
        return;
    if (QObject *owner = parent()) {
        // Siblings are compared without case, so "Orders" is refused beside "orders". The data set
        // itself is skipped, which lets a rename change only the case of its own name.
        for (QObject *sibling : owner->children())
            if (sibling != this && sibling->objectName().compare(name, Qt::CaseInsensitive) == 0)
                return;
    }
    setObjectName(name);
}

void TFDataSet::SendEvent(int event, qintptr info)
{
    if (FDataSource)
        FDataSource->DataEvent(event, info);
}

int TFDataSet::RowMode()
{
    return OnGetRowMode ? OnGetRowMode(this) : 0;
}

void TFDataSet::StepBookmark(int delta)
{
    // An empty bookmark counts as 0: the first row has empty text after First, the next row "1",
    // and stepping back from there gives "0".
    FBookmarkText = QString::number(BookmarkNumber(FBookmarkText) + delta);
}

// Cancel is tried only when Post did not complete. If neither completes, the edit stays open and
// the calling move or Close does nothing.
bool TFDataSet::EditGuard()
{
    if (!IsEditing())
        return true;
    return Post() || Cancel();
}

// ---- life

QByteArray TFDataSet::GetFieldClass(TFieldType fieldType) const
{
    // The names returned here have to be ones CreateField compares against; a name it does not
    // know yields a plain TFField.
    switch (fieldType) {
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint:
        return "TFIntegerField";
    case ftBoolean:
        return "TFBooleanField";
    case ftFloat:
        return "TFDoubleField";
    case ftCurrency:
        return "TFCurrencyField";
    case ftDate:
        return "TFDateField";
    case ftTime:
        return "TFTimeField";
    case ftDateTime:
        return "TFDateTimeField";
    case ftBlob:
        return "TFBlobField";
    case ftBytes: case ftVarBytes: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle:
    case ftDBaseOle: case ftADT: case ftArray: case ftReference: case ftDataSet:
        return "TFStreamField";
    default:
        return "TFStringField";
    }
}

std::unique_ptr<TFField> TFDataSet::CreateField(const QByteArray &className, TFDataSet *dataSet, TFFieldDef *def)
{
    if (className == "TFIntegerField") return std::make_unique<TFIntegerField>(dataSet, def);
    if (className == "TFBooleanField") return std::make_unique<TFBooleanField>(dataSet, def);
    if (className == "TFDoubleField") return std::make_unique<TFDoubleField>(dataSet, def);
    if (className == "TFCurrencyField") return std::make_unique<TFCurrencyField>(dataSet, def);
    if (className == "TFDateField") return std::make_unique<TFDateField>(dataSet, def);
    if (className == "TFTimeField") return std::make_unique<TFTimeField>(dataSet, def);
    if (className == "TFDateTimeField") return std::make_unique<TFDateTimeField>(dataSet, def);
    if (className == "TFBlobField") return std::make_unique<TFBlobField>(dataSet, def);
    if (className == "TFStreamField") return std::make_unique<TFStreamField>(dataSet, def);
    if (className == "TFStringField") return std::make_unique<TFStringField>(dataSet, def);
    return std::make_unique<TFField>(dataSet, def);
}

void TFDataSet::Init()
{
    // Frees the fields of the previous opening, so TFField pointers taken before Init must not be
    // used after it.
    FFields.clear();
    for (int i = 0; i < FFieldDefs.Count(); ++i) {
        TFFieldDef *def = FFieldDefs.Items(i);
        FFields.push_back(CreateField(GetFieldClass(def->FieldType), this, def));
    }
    FPosition = 0;
    SendEvent(deStateChange);
    FEofKnown = false;
}

void TFDataSet::Open()
{
    if (FActive)
        return;
    // Init comes before First because it puts the position back to 0; after an earlier session
    // that ended on the first row, First would otherwise return at once. Its state event goes out
    // while Active is still false.
    Init();
    FActive = true;
    if (OnOpen)
        OnOpen(this);
    FBookmarkText.clear();
    First();
}

void TFDataSet::Close()
{
    if (!FActive)
        return;
    // A refused edit leaves the data set open, with no event and no OnClose.
    if (!EditGuard())
        return;
    // Cleared before the event, so that listeners asking Active already see a closed data set.
    // Fields, their values and the position stay as they are until the next Init.
    FActive = false;
    FBookmarkText.clear();
    SendEvent(deStateChange);
    if (OnClose)
        OnClose(this);
}

void TFDataSet::Finish()
{
    if (FActive)
        Close();
}

void TFDataSet::SetActive(bool value)
{
    if (value == FActive)
        return;
    if (value)
        Open();
    else
        Close();
    FActive = value;
}

// ---- navigation

void TFDataSet::First()
{
    // The guard runs first, so a pending edit is ended even when the cursor is already on the
    // first row.
    if (!EditGuard() || FPosition == 1)
        return;
    if (OnFirst)
        OnFirst(this);
    FPosition = 1;
    FBookmarkText.clear();
    FEofKnown = false;
    SendEvent(deRecordChange);
}

bool TFDataSet::Eof()
{
    // The answer is cached until a move or Delete clears the flag, so repeated calls do not run
    // OnCheckEOF again.
    if (FEofKnown)
        return FPosition == 0;
    // Without an OnCheckEOF handler the answer stays true, and asking moves the position to 0.
    bool eof = true;
    if (FPosition != 0) {
        if (OnCheckEOF)
            OnCheckEOF(this, eof);
        if (eof)
            FPosition = 0;
    }
    FEofKnown = true;
    return eof;
}

void TFDataSet::Next()
{
    if (!EditGuard() || (FEofKnown && FPosition == 0))
        return;
    switch (RowMode()) {
    case 0:
        if (OnNext)
            OnNext(this);
        // Provisional: the step may have gone past the last row. Clearing FEofKnown makes the next
        // Eof call ask OnCheckEOF, which then sets the position to 0 if so.
        FPosition = 2;
        StepBookmark(1);
        FEofKnown = false;
        SendEvent(deScroll, 1);
        break;
    case 1:
        if (OnNextRow) {
            bool eof = false;
            QByteArray row;
            OnNextRow(this, eof, row);
            // The hook has answered the end question itself, so Eof reads the position set below
            // and does not run OnCheckEOF.
            FEofKnown = true;
            // An empty row leaves the field values and the bookmark as they were; the end flag
            // still decides the position.
            if (!row.isEmpty()) {
                StoreRow(row);
                StepBookmark(1);
            }
            FPosition = eof ? 0 : 2;
        }
        SendEvent(deScroll, 1);
        break;
    default:
        break;
    }
}

void TFDataSet::Prior()
{
    if (!EditGuard() || FPosition == 1)
        return;
    FEofKnown = false;
    switch (RowMode()) {
    case 0:
        if (OnPrior)
            OnPrior(this);
        // FEofKnown was cleared above, so this holds only when the OnPrior handler had the end
        // checked itself, for instance by calling Eof.
        if (FEofKnown && FPosition == 0) {
            FPosition = 1;
        } else if (OnCheckEOF) {
            bool first = true;
            // Here the same event answers whether the step back reached the start: true means
            // position 1, not 0.
            OnCheckEOF(this, first);
            if (first) {
                FEofKnown = true;
                FPosition = 1;
            } else {
                FPosition = 2;
            }
        } else {
            FPosition = 2;
        }
        StepBookmark(-1);
        SendEvent(deRecordChange);
        break;
    case 1:
        if (!OnPriorRow)
            break;
        {
            bool bof = false;
            QByteArray row;
            OnPriorRow(this, bof, row);
            FEofKnown = true;
            if (!row.isEmpty()) {
                StoreRow(row);
                StepBookmark(-1);
            }
            FPosition = bof ? 1 : 2;
        }
        SendEvent(deRecordChange);
        break;
    default:
        break;
    }
}

namespace {

// What a step may change; a step that changes none of it made no progress.
struct TStepState
{
    int Position;
    bool EofKnown;
    QString Bookmark;
    // The defaulted comparison covers every member, so a member added here also counts as
    // progress.
    bool operator==(const TStepState &) const = default;
};

} // namespace

// Walks forward step by step and finishes past the end, at position 0, not on the last row.
// Notices are not held, so listeners hear an event for each step.
void TFDataSet::Last()
{
    if (!EditGuard())
        return;
    while (!Eof()) {
        const TStepState before{FPosition, FEofKnown, GetBookmark()};
        Next();
        // A host whose steps move nothing (no row hook, an unknown row mode) ends the walk.
        if (TStepState{FPosition, FEofKnown, GetBookmark()} == before)
            break;
    }
}

// Steps with notices held, then reports the whole move at once. With three rows and the cursor on
// the first, MoveBy(5) calls Next three times: the third step passes the end, Eof stops the loop,
// and deScroll carries 3. A distance of 0 sends nothing.
void TFDataSet::MoveBy(int distance)
{
    int moved = 0;
    {
        const TNoticeHold hold(FDataSource);
        if (distance > 0) {
            while (moved < distance) {
                if (Eof())
                    break;
                Next();
                ++moved;
                if (Eof())
                    break;
            }
        } else {
            while (distance < 0 && FPosition != 1) {
                const TStepState before{FPosition, FEofKnown, GetBookmark()};
                Prior();
                --moved;
                ++distance;
                if (FPosition == 1 || TStepState{FPosition, FEofKnown, GetBookmark()} == before)
                    break;
            }
        }
    }
    // Sent after the hold's scope has closed; inside it the source would drop both events.
    if (moved != 0) {
        SendEvent(deScroll, moved);
        SendEvent(deRecordChange);
    }
}

// ---- bookmarks

QString TFDataSet::GetBookmark() const
{
    return FBookmarkText;
}

void TFDataSet::GotoBookmark(const QString &bookmark)
{
    // A bookmark is a step count, so the target is reached by walking: the numbers give the
    // direction, and the texts are compared after each step. From "2" to "5" takes three Next
    // calls unless the end comes first.
    const int here = BookmarkNumber(GetBookmark());
    const int there = BookmarkNumber(bookmark);
    int moved = 0;
    {
        const TNoticeHold hold(FDataSource);
        if (here < there) {
            for (;;) {
                const TStepState before{FPosition, FEofKnown, GetBookmark()};
                Next();
                if (Eof() || GetBookmark() == bookmark)
                    break;
                if (TStepState{FPosition, FEofKnown, GetBookmark()} == before)
                    break;
                ++moved;
            }
        } else if (there < here) {
            for (;;) {
                const TStepState before{FPosition, FEofKnown, GetBookmark()};
                Prior();
                if (Bof() || GetBookmark() == bookmark)
                    break;
                if (TStepState{FPosition, FEofKnown, GetBookmark()} == before)
                    break;
                --moved;
            }
        }
    }
    SendEvent(deScroll, moved);
}

void TFDataSet::FreeBookmark(const QString &bookmark)
{
    if (OnFreeBookmark)
        OnFreeBookmark(this, bookmark);
}

int TFDataSet::CompareBookmarks(const QString &bookmark1, const QString &bookmark2)
{
    // Without a handler any two bookmarks compare as equal.
    int result = 0;
    if (OnCompareBookmark)
        OnCompareBookmark(this, bookmark1, bookmark2, result);
    return result;
}

// ---- editing

void TFDataSet::ExchangeBlob(bool streamField, const QString &value, QByteArray &stream)
{
    const TBlobExchangeEvent &hook = streamField ? OnStreamExchange : OnBlobExchange;
    if (hook)
        hook(this, value, stream);
}

bool TFDataSet::Edit()
{
    // An edit already in progress answers true without running OnEdit again. Otherwise the handler
    // has to set the flag; without a handler the data set cannot enter edit state.
    bool complete = FEditing;
    if (!FEditing && OnEdit)
        OnEdit(this, complete);
    FEditing = complete;
    return complete;
}

bool TFDataSet::EndEdit(const TFCompleteEvent &handler)
{
    if (!FEditing)
        return false;
    // The edit ends only when the handler sets this; with no handler it stays open. FEditing is
    // still true while the handler runs, so a handler that calls Next or Close comes back here
    // through EditGuard.
    bool complete = false;
    if (handler)
        handler(this, complete);
    FEditing = !complete;
    return complete;
}

bool TFDataSet::Post() { return EndEdit(OnPost); }
bool TFDataSet::Cancel() { return EndEdit(OnCancel); }

bool TFDataSet::Append()
{
    bool complete = false;
    if (OnAppend)
        OnAppend(this, complete);
    return complete;
}

bool TFDataSet::Delete()
{
    bool complete = false;
    if (OnDelete)
        OnDelete(this, complete);
    // Dropped whether or not the handler deleted anything, so that Eof asks again unless the
    // position is already 0.
    FEofKnown = false;
    return complete;
}

// ---- fields

TFField *TFDataSet::FindField(const QString &name) const
{
    // Searches the created fields, so it finds nothing before Init, whereas GetFieldNames and
    // FieldIndex read the definitions and work on a closed data set.
    for (const auto &field : FFields)
        if (field->Def && field->Def->FieldName.compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    return nullptr;
}

void TFDataSet::GetFieldNames(QStringList &list) const
{
    list.clear();
    for (int i = 0; i < FFieldDefs.Count(); ++i)
        list << FFieldDefs.Items(i)->FieldName;
}

int TFDataSet::FieldIndex(const QString &name) const
{
    for (int i = 0; i < FFieldDefs.Count(); ++i)
        if (FFieldDefs.Items(i)->FieldName == name)
            return i;
    throw ETolvanUserError(QStringLiteral("Field \"%1\" not found").arg(name));
}

QString TFDataSet::GetFieldByName(const QString &name) const
{
    const TFField *field = FindField(name);
    // Gives the name as the definition spells it, not the field's value: asking for "city" returns
    // "City" when that is the definition.
    return field && field->Def ? field->Def->FieldName : QString();
}

QString TFDataSet::GetFieldByIndex(int index) const
{
    const TFField *field = Field(index);
    return field && field->Def ? field->Def->FieldName : QString();
}

void TFDataSet::SetFieldByName(const QString &, const QString &) {}
void TFDataSet::SetFieldByIndex(int, const QString &) {}

void TFDataSet::StoreRow(const QByteArray &row)
{
    const TCacheList list(row);
    const int count = list.Count();
    // List items count from 1, fields from 0. With three fields and a row of two elements, fields
    // 0 and 1 take items 1 and 2 and field 2 is emptied; surplus elements are ignored.
    for (int i = 0; i < FieldCount(); ++i)
        SetFieldValue(FFields[size_t(i)].get(), i < count ? RowText(list.Item(i + 1)) : QString());
}

void TFDataSet::ClearFieldValues()
{
    for (const auto &field : FFields)
        SetFieldValue(field.get(), QString());
}

// ---- master and detail

void TFDataSet::CheckMasterCycle(TFDataSource *source) const
{
    std::set<const TFDataSet *> seen;
    for (TFDataSource *s = source; s;) {
        const TFDataSet *dataSet = s->DataSet();
        if (!dataSet)
            return;
        if (dataSet == this)
            throw ETolvanUserError(QStringLiteral("Cyclical dependence does not allowed."));
        // A circle that does not pass through this data set ends the walk.
        if (!seen.insert(dataSet).second)
            return;
        s = dataSet->MasterSource();
    }
}

void TFDataSet::SetMasterSource(TFDataSource *source)
{
    if (source == FMasterSource)
        return;
    // Checked before anything is changed, so a throw leaves the old master and its link in place.
    if (source)
        CheckMasterCycle(source);
    FMasterLink.reset(); // MasterLinkFreed forgets the old master
    FMasterSource = nullptr;
    if (!source)
        return;
    FMasterLink = std::make_unique<TFDataLink>();
    // Capturing this is possible because the data set owns the link and frees it in its own
    // destructor.
    FMasterLink->OnDataEvent = [this](TFDataLink *sender, int event, qintptr info) {
        MasterChanged(sender, event, info);
    };
    FMasterLink->OnDestroy = [this](TFDataLink *) { MasterLinkFreed(); };
    // Joining the source's list sends no event; the detail first re-opens when the master next
    // sends one.
    FMasterLink->SetDataSource(source);
    FMasterSource = source;
}

void TFDataSet::MasterLinkFreed()
{
    // When the master data source goes, the link is still held here and is freed now.
    std::unique_ptr<TFDataLink> link = std::move(FMasterLink);
    // Reached in two ways. On a reset of FMasterLink the pointer is already null and the link is
    // being deleted by the caller. When the source is destroyed the link is still owned, and the
    // local pointer deletes it on return.
    if (link)
        link->OnDestroy = nullptr;
    FMasterSource = nullptr;
}

// Re-opens this data set after a master event; deFieldEdit is ignored. An open detail itself sends
// three such events while re-opening, from Close, Init and First, so its own details re-open on
// each of them.
void TFDataSet::MasterChanged(TFDataLink *, int event, qintptr)
{
    if (event != deRecordChange && event != deDataSetChange && event != deScroll && event != deStateChange)
        return;
    TReopenCascade &cascade = Cascade();
    if (cascade.Reopening.count(this)) {
        cascade.Circular = true;
        return;
    }
    if (cascade.Circular && cascade.Reopened.count(this))
        return;
    // Marked before Close, because Close already sends an event that may travel round a circle to
    // this data set.
    cascade.Reopening.insert(this);
    cascade.Reopened.insert(this);
    ++cascade.Depth;
    struct TLeave
    {
        TReopenCascade &Cascade;
        const TFDataSet *Self;
        // A destructor does the unmarking so that it also happens when a hook throws. Reopened is
        // kept until the outermost call leaves, since it has to cover the whole move.
        ~TLeave()
        {
            Cascade.Reopening.erase(Self);
            if (--Cascade.Depth == 0) {
                Cascade.Reopened.clear();
                Cascade.Circular = false;
            }
        }
    } leave{cascade, this};
    // A closed detail stays closed. If Close is refused by a pending edit, FActive stays true and
    // SetActive changes nothing.
    const bool wasActive = FActive;
    Close();
    SetActive(wasActive);
}

// ---- TFDataLink, TFDataSource

TFDataLink::~TFDataLink()
{
    if (FDataSource)
        FDataSource->RemoveLink(this);
    FDataSource = nullptr;
    // Any derived part of the link is already destroyed here, so the handler may use its argument
    // only as a plain TFDataLink.
    CallOnDestroy();
}

void TFDataLink::CallOnDestroy()
{
    if (!OnDestroy)
        return;
    // The handler may free this link: it runs from a local copy.
    const TDestroyHandler handler = std::move(OnDestroy);
    // Cleared explicitly, as a moved-from std::function has no specified content. If the handler
    // deletes the link, the destructor then finds no handler and does not call it twice.
    OnDestroy = nullptr;
    try {
        handler(this);
    } catch (const std::exception &) {
        // The link goes whatever its handler says.
    }
}

void TFDataLink::Orphan()
{
    // Forgotten first, so that a link deleted by its handler does not call RemoveLink on a source
    // that is being destroyed.
    FDataSource = nullptr;
    CallOnDestroy();
}

void TFDataLink::SetDataSource(TFDataSource *source)
{
    // Setting the same source again moves the link to the end of the list, and so to the end of
    // the broadcast order.
    if (FDataSource)
        FDataSource->RemoveLink(this);
    FDataSource = source;
    if (source)
        source->AddLink(this);
}

TFDataSet *TFDataLink::GetDataSet() const
{
    return FDataSource ? FDataSource->DataSet() : nullptr;
}

void TFDataLink::DataEvent(int event, qintptr info)
{
    if (OnDataEvent)
        OnDataEvent(this, event, info);
}

TFDataSource::~TFDataSource()
{
    const std::vector<TFDataLink *> links = std::move(FLinks);
    FLinks.clear();
    for (TFDataLink *link : links)
        link->Orphan();
    // The data set may name another source by now; that connection is left alone.
    if (FDataSet && FDataSet->DataSource() == this)
        FDataSet->FDataSource = nullptr;
}

void TFDataSource::SetDataSet(TFDataSet *dataSet)
{
    if (FDataSet && FDataSet->DataSource() == this)
        FDataSet->FDataSource = nullptr;
    FDataSet = dataSet;
    // A data set sends its events to the last source that took it. An earlier source still returns
    // it from DataSet, but its links no longer hear from it.
    if (dataSet)
        dataSet->FDataSource = this;
}

void TFDataSource::AddLink(TFDataLink *link)
{
    // A null link is ignored, and a link already listed is not added twice, so it hears each event
    // once.
    if (link && std::find(FLinks.begin(), FLinks.end(), link) == FLinks.end())
        FLinks.push_back(link);
}

void TFDataSource::RemoveLink(TFDataLink *link)
{
    FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), link), FLinks.end());
}

void TFDataSource::DataEvent(int event, qintptr info)
{
    if (FNoticeCount != 0)
        return;
    // A handler may free links (its own or others'): only links still listed hear the event.
    const std::vector<TFDataLink *> links = FLinks;
    // Links added by a handler during the broadcast are not in the copy and first hear the next
    // event.
    for (TFDataLink *link : links)
        if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end())
            link->DataEvent(event, info);
}
