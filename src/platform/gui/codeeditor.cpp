/*
 * Adapts QScintilla to 1-based lines and columns and to character offsets that count two for a
 * line break. Conversions go through LineChars, OffsetOf and PlaceOfOffset, while calls into the
 * base class use 0-based lines and indexes. Bookmarks are Scintilla markers whose marker number
 * equals the bookmark number; the stored handle finds the line again after edits. Key presses are
 * checked for bookmark digits first and offered to the BookmarkCommand hook before the editor acts
 * on its own bookmarks.
 */
#include "platform/gui/codeeditor.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

namespace {

// Word characters for whole-word searches: a match must not touch a Latin letter or digit.
constexpr char WordChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

QImage BookmarkImage(int number)
{
    QImage image(14, 14, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x30, 0x50, 0x90));
    painter.setBrush(QColor(0xa8, 0xc8, 0xf0));
    // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps it crisp
    // under antialiasing.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 13, 13), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, 14, 14), Qt::AlignCenter, QString::number(number));
    return image;
}

// The system's fixed font, unless fontconfig resolves it to a face that Qt does not take for
// fixed pitch (some variable "Mono" faces): then the first installed fixed-pitch family.
QFont monospaceFont()
{
    const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // QFontInfo describes the face that was really resolved, while the QFont only holds the
    // request.
    if (QFontInfo(system).fixedPitch())
        return system;
    for (const QString &family : QFontDatabase::families()) {
        if (!QFontDatabase::isFixedPitch(family))
            continue;
        QFont font(family);
        font.setPointSizeF(system.pointSizeF());
        // The family's claim is checked again on the resolved face, since the two can differ.
        if (QFontInfo(font).fixedPitch())
            return font;
    }
    // With no fixed-pitch family installed, the system's choice is better than none.
    return system;
}

} // namespace

TCodeEditor::TCodeEditor(QWidget *parent) : QsciScintilla(parent)
{
    const QFont mono = monospaceFont();
    setFont(mono);
    setMarginsFont(mono);
    setUtf8(true);
    setTabWidth(4);
    setAutoIndent(true);
    setBraceMatching(QsciScintilla::SloppyBraceMatch);
    // The underscore is not in the list, so a whole-word search for "item" also matches inside
    // "item_1".
    SendScintilla(SCI_SETWORDCHARS, 0UL, WordChars);

    setMarginType(LineNumberMargin, QsciScintilla::NumberMargin);
    // An empty mask keeps the bookmark markers out of the line number margin.
    setMarginMarkerMask(LineNumberMargin, 0);
    setMarginType(BookmarkMargin, QsciScintilla::SymbolMargin);
    setMarginWidth(BookmarkMargin, 16);
    // Ten bookmarks give 1023, the bits 0 to 9, one for each marker number defined below.
    setMarginMarkerMask(BookmarkMargin, (1 << BookmarkCount) - 1);
    setMarginSensitivity(BookmarkMargin, false);
    DefineBookmarkMarkers();

    // The margin must grow with the text: going from 99 to 100 lines needs another digit.
    connect(this, &QsciScintilla::linesChanged, this, &TCodeEditor::UpdateLineNumberWidth);
    UpdateLineNumberWidth();
}

TCodeEditor::~TCodeEditor() = default;

void TCodeEditor::DefineBookmarkMarkers()
{
    // Marker number and bookmark number must stay equal, because BookmarkAtLine reads the marker
    // mask by bookmark number.
    for (int n = 0; n < BookmarkCount; ++n)
        markerDefine(BookmarkImage(n), n);
}

void TCodeEditor::SetLineNumbersVisible(bool visible)
{
    FLineNumbers = visible;
    UpdateLineNumberWidth();
}

void TCodeEditor::UpdateLineNumberWidth()
{
    if (!FLineNumbers) {
        setMarginWidth(LineNumberMargin, 0);
        return;
    }
    // Room for the widest number plus one digit of padding; at least two digits.
    const int digits = qMax(2, int(QString::number(lines()).size()));
    // The width is measured from a sample text: 1234 lines have four digits, so it is "99999".
    setMarginWidth(LineNumberMargin, QString(digits + 1, QLatin1Char('9')));
}

QStringList TCodeEditor::Lines() const
{
    QStringList result;
    for (int line = 1; line <= lines(); ++line)
        result << LineText(line);
    return result;
}

void TCodeEditor::SetLines(const QStringList &lines) { setText(lines.join(QLatin1Char('\n'))); }

QString TCodeEditor::LineText(int line) const
{
    if (line < 1 || line > lines())
        return QString();
    // The base class returns the line with its line break, which is stripped here whether it is
    // LF, CR or both.
    QString t = text(line - 1);
    while (t.endsWith(QLatin1Char('\n')) || t.endsWith(QLatin1Char('\r')))
        t.chop(1);
    return t;
}

// Scintilla positions are bytes of UTF-8, so subtracting them would count "é" as two;
// SCI_COUNTCHARACTERS counts it as one. The end position leaves out the line break. The line is
// 1-based and not checked here, so callers pass one that exists.
int TCodeEditor::LineChars(int line) const
{
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line - 1);
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, line - 1);
    return int(SendScintilla(SCI_COUNTCHARACTERS, start, end));
}

int TCodeEditor::CaretLine() const
{
    int line = 0;
    int index = 0;
    getCursorPosition(&line, &index);
    return line + 1;
}

int TCodeEditor::CaretColumn() const
{
    int line = 0;
    int index = 0;
    getCursorPosition(&line, &index);
    return index + 1;
}

void TCodeEditor::SetCaret(int line, int column)
{
    line = qBound(1, line, qMax(1, lines()));
    // The column one past the last character is valid: it puts the caret at the line's end.
    column = qBound(1, column, LineChars(line) + 1);
    setCursorPosition(line - 1, column - 1);
    ensureCursorVisible();
}

int TCodeEditor::OffsetOf(int line, int column) const
{
    line = qBound(1, line, qMax(1, lines()));
    int offset = 0;
    for (int l = 1; l < line; ++l)
        offset += LineChars(l) + 2;
    return offset + qBound(0, column - 1, LineChars(line));
}

void TCodeEditor::PlaceOfOffset(int offset, int &line, int &column) const
{
    line = 1;
    offset = qMax(0, offset);
    const int count = qMax(1, lines());
    while (line < count) {
        const int chars = LineChars(line);
        if (offset <= chars)
            break;
        // An offset inside a line break belongs to the next line's start.
        offset = qMax(0, offset - chars - 2);
        ++line;
    }
    // On the last line the rest may exceed the text, and the column is then clamped to its end.
    column = qMin(offset, LineChars(line)) + 1;
}

int TCodeEditor::CaretOffset() const { return OffsetOf(CaretLine(), CaretColumn()); }

bool TCodeEditor::SelectionBounds(int &lineFrom, int &indexFrom, int &lineTo, int &indexTo) const
{
    // The ends are preset to -1, so a negative line afterwards means that there is no selection.
    lineFrom = indexFrom = lineTo = indexTo = -1;
    getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    return lineFrom >= 0;
}

int TCodeEditor::SelStart() const
{
    int lineFrom, indexFrom, lineTo, indexTo;
    if (!SelectionBounds(lineFrom, indexFrom, lineTo, indexTo))
        return CaretOffset() + 1;
    return OffsetOf(lineFrom + 1, indexFrom + 1) + 1;
}

int TCodeEditor::SelLength() const
{
    int lineFrom, indexFrom, lineTo, indexTo;
    if (!SelectionBounds(lineFrom, indexFrom, lineTo, indexTo))
        return 0;
    // Both ends go through OffsetOf, so a selection from the end of one line to the start of the
    // next has length 2.
    return OffsetOf(lineTo + 1, indexTo + 1) - OffsetOf(lineFrom + 1, indexFrom + 1);
}

void TCodeEditor::SetSelection(int selStart, int length)
{
    int lineFrom = 1;
    int columnFrom = 1;
    int lineTo = 1;
    int columnTo = 1;
    // The 1-based start becomes a 0-based offset: start 1 with length 2 covers offsets 0 to 2, the
    // first two characters of a line that has them. A negative length counts as zero.
    PlaceOfOffset(selStart - 1, lineFrom, columnFrom);
    PlaceOfOffset(selStart - 1 + qMax(0, length), lineTo, columnTo);
    setSelection(lineFrom - 1, columnFrom - 1, lineTo - 1, columnTo - 1);
}

bool TCodeEditor::Find(const QString &text, const TEditorSearchOptions &options)
{
    // The text and options are stored even when nothing is found, so FindAgain repeats this
    // search; an empty text makes it return false as well.
    FLastText = text;
    FLastOptions = options;
    if (text.isEmpty())
        return false;
    int line = 0;
    int index = 0;
    if (options.FromCaret) {
        int lineFrom, indexFrom, lineTo, indexTo;
        if (!SelectionBounds(lineFrom, indexFrom, lineTo, indexTo)) {
            // Starting at the far side of the current match in the search direction keeps a
            // repeated search from finding the same match again.
            getCursorPosition(&line, &index);
        } else if (options.Backward) {
            line = lineFrom;
            index = indexFrom;
        } else {
            line = lineTo;
            index = indexTo;
        }
    } else if (options.Backward) {
        line = qMax(0, lines() - 1);
        // LineChars takes a 1-based line, while line is 0-based here; the index is the end of the
        // text.
        index = LineChars(line + 1);
    }
    // The text is taken literally, not as a regular expression, and the search doesn't wrap around
    // at the ends.
    const bool found =
        findFirst(text, false, options.CaseSensitive, options.WholeWords, false, !options.Backward, line, index, true);
    int lineFrom, indexFrom, lineTo, indexTo;
    if (found && options.Backward && SelectionBounds(lineFrom, indexFrom, lineTo, indexTo))
        setSelection(lineTo, indexTo, lineFrom, indexFrom);
    return found;
}

bool TCodeEditor::FindAgain()
{
    TEditorSearchOptions options = FLastOptions;
    options.FromCaret = true;
    return Find(FLastText, options);
}

// Runs from the start of the text whatever the Backward and FromCaret options say, and leaves the
// search that FindAgain repeats unchanged.
int TCodeEditor::ReplaceAll(const QString &text, const QString &replacement, const TEditorSearchOptions &options)
{
    if (text.isEmpty())
        return 0;
    int count = 0;
    beginUndoAction();
    // Wrapping must stay off: replacing "a" with "aa" would otherwise come round to its own
    // results and not end.
    bool found = findFirst(text, false, options.CaseSensitive, options.WholeWords, false, true, 0, 0, false);
    while (found) {
        replace(replacement);
        ++count;
        found = findNext();
    }
    endUndoAction();
    return count;
}

bool TCodeEditor::SetBookmark(int number, int line, int column)
{
    if (number < 0 || number >= BookmarkCount || line < 1 || line > lines())
        return false;
    // A number marks one place at a time, so its old marker goes before the new one is added.
    ClearBookmark(number);
    FBookmarks[number].Handle = markerAdd(line - 1, number);
    // The column is only remembered and doesn't follow edits within the line; SetCaret clamps it
    // on a jump.
    FBookmarks[number].Column = qMax(1, column);
    return FBookmarks[number].Handle >= 0;
}

void TCodeEditor::ClearBookmark(int number)
{
    if (number < 0 || number >= BookmarkCount)
        return;
    if (FBookmarks[number].Handle >= 0)
        markerDeleteHandle(FBookmarks[number].Handle);
    // Resetting the entry drops the handle, which must not be used once its marker is deleted.
    FBookmarks[number] = TBookmark();
}

void TCodeEditor::ClearBookmarks()
{
    for (int n = 0; n < BookmarkCount; ++n)
        ClearBookmark(n);
}

bool TCodeEditor::GetBookmark(int number, int &line, int &column) const
{
    if (number < 0 || number >= BookmarkCount || FBookmarks[number].Handle < 0)
        return false;
    const int at = markerLine(FBookmarks[number].Handle);
    // The handle can outlive its marker, for instance when the text is replaced; the bookmark then
    // counts as unset. On false the output arguments are left as they were.
    if (at < 0)
        return false;
    line = at + 1;
    column = FBookmarks[number].Column;
    return true;
}

bool TCodeEditor::HasBookmark(int number) const
{
    int line = 0;
    int column = 0;
    return GetBookmark(number, line, column);
}

bool TCodeEditor::GotoBookmark(int number)
{
    int line = 0;
    int column = 0;
    if (!GetBookmark(number, line, column))
        return false;
    SetCaret(line, column);
    emit BookmarkJumped(number);
    return true;
}

int TCodeEditor::BookmarkAtLine(int line) const
{
    if (line < 1 || line > lines())
        return -1;
    const unsigned mask = markersAtLine(line - 1);
    // Several bookmarks can share a line; the lowest number is returned.
    for (int n = 0; n < BookmarkCount; ++n) {
        if (mask & (1u << n))
            return n;
    }
    return -1;
}

void TCodeEditor::ToggleBookmarkAtCaret(int number)
{
    if (number < 0 || number >= BookmarkCount)
        return;
    // The signal comes before the bookmark is read, so changes that a directly connected slot
    // makes to it count in the toggle.
    emit PlaceBookmark(number);
    int line = 0;
    int column = 0;
    if (GetBookmark(number, line, column) && line == CaretLine())
        ClearBookmark(number);
    else
        SetBookmark(number, CaretLine(), CaretColumn());
}

int TCodeEditor::BookmarkDigit(const QKeyEvent *event)
{
    // The keypad flag is dropped so that the keypad digits work too. Alt and Meta combinations are
    // left alone.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (!(mods & Qt::ControlModifier) || (mods & (Qt::AltModifier | Qt::MetaModifier)))
        return -1;
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    if (mods & Qt::ShiftModifier) {
        // With Shift held most layouts report the digit key's symbol.
        static const int shifted[] = {Qt::Key_ParenRight, Qt::Key_Exclam,   Qt::Key_At,          Qt::Key_NumberSign,
                                      Qt::Key_Dollar,     Qt::Key_Percent,  Qt::Key_AsciiCircum, Qt::Key_Ampersand,
                                      Qt::Key_Asterisk,   Qt::Key_ParenLeft};
        // The index in the table is the digit: Ctrl+Shift with the percent sign is entry 5,
        // bookmark 5.
        for (int n = 0; n < BookmarkCount; ++n) {
            if (key == shifted[n])
                return n;
        }
    }
    return -1;
}

bool TCodeEditor::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Paste)) {
            // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary press instead
            // of triggering a matching shortcut.
            event->accept();
            return true;
        }
    }
    return QsciScintilla::event(event);
}

void TCodeEditor::keyPressEvent(QKeyEvent *event)
{
    const int digit = BookmarkDigit(event);
    if (digit >= 0) {
        const bool set = event->modifiers() & Qt::ShiftModifier;
        // An empty hook is tested first, since calling an empty std::function throws; it counts as
        // not handled.
        const bool handled = BookmarkCommand && BookmarkCommand(digit, set);
        if (!handled && set)
            ToggleBookmarkAtCaret(digit);
        else if (!handled)
            GotoBookmark(digit);
        // A bookmark key stops here even when its bookmark isn't set, so the base class doesn't
        // act on it.
        event->accept();
        return;
    }
    QsciScintilla::keyPressEvent(event);
}
