/*
 * Paints a window of a data set's rows from a cache and turns clicks, keys and scroll bar actions
 * into moves of that data set. Grid row 0 holds the captions, and grid row r shows FRows[r - 1].
 * Data events lead to Refill, which walks the data set with notices off when the cache has to be
 * rebuilt, then returns it to its current row. The grid's own moves go through Move, which raises
 * FBusy and makes sure the window has been refilled and the right row selected afterwards.
 */
#include "formdesign/components/view/dbgrid.h"

#include "formdesign/components/fdataset.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

TCustomDBGrid::TCustomDBGrid(QWidget *parent) : TRxDrawGrid(parent)
{
    SetFixedCols(0);
    TRxDrawGrid::SetColCount(1);
    TRxDrawGrid::SetRowCount(2);
    SetFixedRows(1);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &TCustomDBGrid::ScrollAction);
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, &TCustomDBGrid::ThumbReleased);
}

TCustomDBGrid::~TCustomDBGrid()
{
    // The handler captures this grid, so it is cleared before the link is destroyed along with the
    // other members.
    if (FLink)
        FLink->OnDestroy = nullptr;
}

void TCustomDBGrid::SetColumns(const QStringList &lines)
{
    FColumns = lines;
    // Each row the grid caches looks its columns' fields up by name: split the lines once.
    FFieldNames.clear();
    // "CODE=Item code" gives the field CODE; a line without an equals sign is a field name as a
    // whole and has an empty caption.
    for (const QString &line : lines)
        FFieldNames << line.section(QLatin1Char('='), 0, 0);
    TRxDrawGrid::SetColCount(std::max<int>(1, int(lines.size())));
    // The cached rows hold the old columns' values.
    FRows.clear();
    // With the cache emptied, Refill finds no row to keep and walks the data set again.
    if (ActiveDataSet())
        Refill();
    viewport()->update();
}

void TCustomDBGrid::SetDataSource(TFDataSource *source)
{
    if (FLink) {
        // Cleared first, so that destroying the old link cannot lead back into LinkFreed while it
        // is being reset.
        FLink->OnDestroy = nullptr;
        FLink.reset();
    }
    FDataSource = source;
    ResizeRows();
    if (source) {
        FLink = std::make_unique<TFDataLink>();
        // Both handlers are in place before the source is attached, so an event sent while
        // attaching is not lost.
        FLink->OnDataEvent = [this](TFDataLink *, int event, qintptr info) { DataEvent(event, info); };
        FLink->OnDestroy = [this](TFDataLink *) { LinkFreed(); };
        FLink->SetDataSource(source);
    }
    // An active data set shows at once, not at its next event.
    Refill();
}

void TCustomDBGrid::LinkFreed()
{
    FLink.reset();
    FDataSource = nullptr;
    ResizeRows();
}

void TCustomDBGrid::ResizeRows()
{
    if (!Designing)
        TRxDrawGrid::SetRowCount(std::max(WindowRows(), 2));
}

int TCustomDBGrid::WindowRows() const
{
    // Only whole rows count: a viewport 100 pixels high with rows of 18 gives 5. A viewport lower
    // than one row still counts as 1.
    return std::max(1, viewport()->height() / DefaultRowHeight());
}

TFDataSet *TCustomDBGrid::ActiveDataSet() const
{
    TFDataSet *dataSet = FDataSource ? FDataSource->DataSet() : nullptr;
    return dataSet && dataSet->Active() ? dataSet : nullptr;
}

void TCustomDBGrid::DataEvent(int event, qintptr info)
{
    if (info != 0 && info == LinkInfo(FLink.get()))
        return;
    switch (event) {
    case deRecordChange:
        // During the grid's own move the row is followed once, at the end of Move.
        if (!FBusy)
            FollowCurrent();
        break;
    case deScroll:
        // This runs while FBusy is set as well; Move learns from FRefills that the window is
        // already up to date.
        Refill();
        viewport()->update();
        break;
    case deStateChange:
        Refill();
        break;
    default:
        break;
    }
}

void TCustomDBGrid::FollowCurrent()
{
    Refill();
    if (TFDataSet *dataSet = ActiveDataSet())
        SetRow(CachedIndex(dataSet->GetBookmark()) + 1);
    viewport()->update();
}

QString TCustomDBGrid::FieldName(int col) const
{
    // An index outside the list gives an empty name, as for the one column that stays when no
    // lines are set.
    return FFieldNames.value(col);
}

TRowData TCustomDBGrid::CurrentRow(TFDataSet *dataSet) const
{
    TRowData row;
    row.Values.reserve(FFieldNames.size());
    for (const QString &name : FFieldNames) {
        const TFField *field = dataSet->FindField(name);
        // A missing field still adds an empty value, so that Values keeps the same indexes as the
        // columns.
        row.Values << (field ? field->Value : QString());
    }
    row.Bookmark = dataSet->GetBookmark();
    return row;
}

const QStringList &TCustomDBGrid::Texts(const TRowData &row) const
{
    if (row.Formatted)
        return row.Texts;
    row.Texts.clear();
    TFDataSet *dataSet = FDataSource ? FDataSource->DataSet() : nullptr;
    for (int c = 0; c < row.Values.size(); ++c) {
        // A column whose field the data set lacks gets no text.
        TFField *field = dataSet ? dataSet->FindField(FieldName(c)) : nullptr;
        if (!field) {
            row.Texts << QString();
            continue;
        }
        // The data set's own field holds the current row's value, so a separate field of the same
        // class and definition formats the cached one.
        const std::unique_ptr<TFField> shown = TFDataSet::CreateField(field->ClassName(), dataSet, field->Def);
        shown->Value = row.Values[c];
        row.Texts << shown->GetAsString();
    }
    row.Formatted = true;
    return row.Texts;
}

int TCustomDBGrid::CachedIndex(const QString &bookmark) const
{
    for (size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i].Bookmark == bookmark)
            return int(i);
    return -1;
}

int TCustomDBGrid::FindRowByBookmark(const QString &bookmark) const
{
    // A result of 0 can therefore mean the top row or no match; CachedIndex tells the two apart.
    return std::max(0, CachedIndex(bookmark));
}

void TCustomDBGrid::Refill()
{
    TFDataSet *dataSet = ActiveDataSet();
    if (!dataSet) {
        FTopBookmark.clear();
        FRows.clear();
        viewport()->update();
        return;
    }
    ++FRefills;
    const int window = WindowRows();
    // The walk below moves the data set itself, so its place is kept here to return to.
    const QString current = dataSet->GetBookmark();
    // Without this, the steps of the walk would come back as data events and start Refill again.
    FDataSource->DisableNotify();
    // At index 0 or -1 the cache is rebuilt, with the current row on top if enough rows follow it
    // to fill the window.
    if (const int at = CachedIndex(current); at > 0) {
        SetRow(at + 1);
    } else {
        FRows.clear();
        // No step past the row that fills the window: it would be walked back at once.
        while (!dataSet->Eof()) {
            FRows.push_back(CurrentRow(dataSet));
            if (int(FRows.size()) >= window)
                break;
            dataSet->Next();
        }
        // With a window of 5 and the current row 9 of 10, the walk forward caches 9 and 10; the
        // walk back then puts 8, 7 and 6 in front. Row 9 ends at index 3 and is selected as grid
        // row 4.
        if (int(FRows.size()) < window) {
            // Rows before the first cached one fill the window; the first row of the data set
            // (where Bof holds) is added before the walk stops. Past the end, the rows before
            // it fill the window.
            if (!FRows.empty())
                dataSet->GotoBookmark(FRows.front().Bookmark);
            while (int(FRows.size()) < window && !dataSet->Bof()) {
                const QString before = dataSet->GetBookmark();
                dataSet->Prior();
                // A Prior that did not move leaves the bookmark unchanged; going on would cache
                // the same row again.
                if (dataSet->Eof() || dataSet->GetBookmark() == before)
                    break;
                FRows.insert(FRows.begin(), CurrentRow(dataSet));
            }
        }
        FTopBookmark = FRows.empty() ? QString() : FRows.front().Bookmark;
        // The data set is back on its row before notices are enabled again.
        dataSet->GotoBookmark(current);
        TRxDrawGrid::SetRowCount(int(FRows.size()) + 1);
        SetRow(CachedIndex(current) + 1);
    }
    FDataSource->EnableNotify();
    UpdateScrollBars();
}

template <class F> void TCustomDBGrid::Move(F move)
{
    FBusy = true;
    FRefills = 0;
    try {
        move();
    } catch (const std::exception &) {
        // If FBusy stayed set after a failed move, the grid would ignore clicks, scrolling and its
        // navigation keys from then on.
        FBusy = false;
        throw;
    }
    FBusy = false;
    // A move whose scroll notice refilled the window needs no second walk; one that sent only a
    // record change (First, Last) is followed now.
    if (FRefills == 0) {
        FollowCurrent();
    } else if (TFDataSet *dataSet = ActiveDataSet()) {
        SetRow(CachedIndex(dataSet->GetBookmark()) + 1);
        viewport()->update();
    }
    UpdateScrollBars();
}

void TCustomDBGrid::CellClick(int, int row)
{
    TFDataSet *dataSet = ActiveDataSet();
    if (!dataSet || FBusy)
        return;
    // A row past the cached ones moves nothing; the base grid's own click is not raised.
    if (row - 1 >= 0 && row - 1 < int(FRows.size())) {
        // This must be a copy: the move can rebuild FRows, and a reference into it would dangle.
        const QString bookmark = FRows[size_t(row - 1)].Bookmark;
        Move([&] { dataSet->GotoBookmark(bookmark); });
    }
}

void TCustomDBGrid::keyPressEvent(QKeyEvent *event)
{
    TFDataSet *dataSet = ActiveDataSet();
    if (dataSet && !FBusy) {
        // One less than the window: with 5 rows, a page down from the top cached row moves 4 and
        // lands on the last cached one, so no walk is needed.
        const int page = WindowRows() - 1;
        // These keys return without reaching the base grid, which would otherwise handle them as
        // well.
        switch (event->key()) {
        case Qt::Key_PageUp: return Move([&] { dataSet->MoveBy(-page); });
        case Qt::Key_PageDown: return Move([&] { dataSet->MoveBy(page); });
        case Qt::Key_Home: return Move([&] { dataSet->First(); });
        case Qt::Key_End: return Move([&] { dataSet->Last(); });
        case Qt::Key_Up: return Move([&] { dataSet->MoveBy(-1); });
        case Qt::Key_Down: return Move([&] { dataSet->MoveBy(1); });
        default: break;
        }
    }
    TRxDrawGrid::keyPressEvent(event);
}

int TCustomDBGrid::ScrollPosition(TFDataSet *dataSet) const
{
    // Bof is tested first, so a data set where both ends hold shows the bar at the top.
    if (dataSet->Bof())
        return 0;
    return dataSet->Eof() ? 2 : 1;
}

void TCustomDBGrid::UpdateScrollBars()
{
    TFDataSet *dataSet = ActiveDataSet();
    QScrollBar *bar = verticalScrollBar();
    if (!dataSet) {
        // Not bound: the bar is left as it is.
        if (!FDataSource)
            TRxDrawGrid::UpdateScrollBars();
        return;
    }
    const int position = ScrollPosition(dataSet);
    if (bar->minimum() != 0 || bar->maximum() != 2)
        bar->setRange(0, 2);
    if (bar->pageStep() != 0)
        bar->setPageStep(0);
    if (bar->value() != position) {
        // Setting the value here only reflects the data set and must not be taken for a scroll.
        const QSignalBlocker blocker(bar);
        bar->setValue(position);
    }
}

void TCustomDBGrid::scrollContentsBy(int, int)
{
    // The rows shown follow the data set, not the bar.
    if (!ActiveDataSet())
        TRxDrawGrid::scrollContentsBy(0, 0);
}

void TCustomDBGrid::ScrollAction(int action)
{
    TFDataSet *dataSet = ActiveDataSet();
    if (!dataSet || FBusy)
        return;
    if (focusPolicy() != Qt::NoFocus && !Designing)
        setFocus(Qt::OtherFocusReason);
    const int page = WindowRows() - 1;
    // Qt sends actionTriggered before the bar takes its new value, so the slider position set at
    // the end replaces the one the action proposed.
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: Move([&] { dataSet->MoveBy(-1); }); break;
    case QAbstractSlider::SliderSingleStepAdd: Move([&] { dataSet->MoveBy(1); }); break;
    case QAbstractSlider::SliderPageStepSub: Move([&] { dataSet->MoveBy(-page); }); break;
    case QAbstractSlider::SliderPageStepAdd: Move([&] { dataSet->MoveBy(page); }); break;
    case QAbstractSlider::SliderToMinimum: Move([&] { dataSet->First(); }); break;
    // Dragging the thumb ends here; the data set moves only when ThumbReleased runs.
    default: return;
    }
    // The bar shows where the data set stands, not where the action would have put it.
    verticalScrollBar()->setSliderPosition(ScrollPosition(dataSet));
}

void TCustomDBGrid::ThumbReleased()
{
    TFDataSet *dataSet = ActiveDataSet();
    if (!dataSet || FBusy)
        return;
    const int page = WindowRows() - 1;
    switch (verticalScrollBar()->sliderPosition()) {
    case 0: Move([&] { dataSet->First(); }); break;
    // The middle position only means leaving an end: a page down from the first row or a page up
    // from the end. When the data set is at neither, it stays where it is.
    case 1: {
        const bool atBof = dataSet->Bof();
        const bool atEof = dataSet->Eof();
        if (atBof)
            Move([&] { dataSet->MoveBy(page); });
        else if (atEof)
            Move([&] { dataSet->MoveBy(-page); });
        break;
    }
    default: Move([&] { dataSet->MoveBy(page); }); break;
    }
    viewport()->update();
    verticalScrollBar()->setSliderPosition(ScrollPosition(dataSet));
}

QString TCustomDBGrid::CellText(int col, int row) const
{
    if (row == 0) {
        if (col < 0 || col >= int(FColumns.size()))
            return {};
        // The caption of the first line that names the same field.
        return FColumns.at(FFieldNames.indexOf(FieldName(col))).section(QLatin1Char('='), 1);
    }
    if (row - 1 >= int(FRows.size()))
        return {};
    return Texts(FRows[size_t(row - 1)]).value(col);
}

void TCustomDBGrid::DrawCell(QPainter &painter, int col, int row, const QRect &rect, int state)
{
    // The base grid paints the cell first, so that the text lands on top of it.
    TRxDrawGrid::DrawCell(painter, col, row, rect, state);
    const QPalette &p = palette();
    painter.setPen(row == 0 ? p.buttonText().color() : (state & gdSelected) ? p.highlightedText().color() : p.text().color());
    if (row == 0 && FColumns.isEmpty())
        return;
    const QString text = CellText(col, row);
    Qt::Alignment alignment = Qt::AlignHCenter;
    if (row > 0) {
        TFDataSet *dataSet = FDataSource ? FDataSource->DataSet() : nullptr;
        const TFField *field =
            dataSet ? dataSet->FindField(FieldName(col)) : nullptr;
        // Numbers are aligned right; other types, a missing field and the captions stay centred.
        switch (field ? field->GetFieldType() : ftUnknown) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftFloat:
        case ftCurrency:
        case ftBCD:
        case ftLargeint:
            alignment = Qt::AlignRight;
            break;
        default:
            break;
        }
    }
    WriteText(painter, rect, text, alignment, rect.width());
}
