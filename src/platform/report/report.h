#pragma once

#include "listcodec/tolvanerror.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

// The reports of designed forms: pages of bands holding objects. A page is laid out in report
// units (pixels at 96 dots per inch); a band's objects are placed relative to the band's top-left
// corner inside the page margins. A Report Title band prints once at the top of the first page, a
// Master Data band once per row of the data set it names (once when it names none), a Page
// Footer band at the bottom of every page.
//
// A memo's text holds plain text and field expressions [DataSet."Field"]: DataSet names a data
// set component of the form and Field one of its fields; nothing else is evaluated, so a report
// never runs code. A picture shows the picture or blob field its expression names; a line is
// drawn from its top-left to its bottom-right corner (a zero height gives a horizontal line).

enum class TfrBandType : quint8 { btReportTitle = 0, btMasterData = 1, btPageFooter = 2 };
enum class TfrViewKind : quint8 { vkMemo = 0, vkPicture = 1, vkLine = 2 };

// A report stream this pack cannot read (not ours, another version, damaged or too large).
class EReportError : public ETolvanUserError
{
public:
    using ETolvanUserError::ETolvanUserError;
};

struct TfrView
{
    TfrViewKind Kind = TfrViewKind::vkMemo;
    QString Name;
    QRect Bounds;
    QString Text; // a memo's text, a picture's field expression; empty for a line
    bool operator==(const TfrView &o) const = default;
};

struct TfrBand
{
    TfrBandType Type = TfrBandType::btMasterData;
    int Height = 40;
    QString DataSet; // Master Data: the data set component it walks
    QList<TfrView> Views;
    bool operator==(const TfrBand &o) const = default;
};

struct TfrPage
{
    int Width = 794;  // A4 at 96 dpi
    int Height = 1123;
    int Margin = 38;  // 10 mm on every side
    QList<TfrBand> Bands;
    bool operator==(const TfrPage &o) const = default;
};

class TfrReport
{
public:
    // The name of a report that was never saved under one of its own.
    static QString DefaultName() { return QStringLiteral("Untitled"); }

    // Limits of a report read from a stream (and of what the designer makes).
    static constexpr int MaxPages = 64;
    static constexpr int MaxBands = 256;   // in all pages
    static constexpr int MaxViews = 4096;  // in all bands
    static constexpr int MaxExtent = 20000; // any coordinate or size
    static constexpr int MaxText = 16000;   // characters of a memo
    static constexpr quint16 Version = 1;

    TfrReport() { Clear(); }

    // The document name: the name the report is kept under, DefaultName for a new report. It is
    // not part of the stream.
    QString Name;
    QList<TfrPage> Pages;

    // A new report: one empty A4 page, named DefaultName.
    void Clear();
    bool IsEmpty() const { return Pages.size() == 1 && Pages.first().Bands.isEmpty(); }

    // The stream: the magic "KRPT", the version as 2 bytes (little-endian), then records, each a
    // 4-byte little-endian length and a $LISTBUILD list: ("P", width, height, margin) opens a
    // page, ("B", type, height, data set) a band of the last page, ("M"|"I"|"L", name, left,
    // top, width, height, text) an object of the last band; ("E") ends the stream.
    QByteArray SaveToStream() const;
    // Replaces the report (its name kept) with the one in data; EReportError when data is not a
    // whole report of this version within the limits, and the report is left as it was.
    void LoadFromStream(const QByteArray &data);

    // Objects and bands in all pages.
    int BandCount() const;
    int ViewCount() const;

    bool operator==(const TfrReport &o) const { return Pages == o.Pages; }
};

// A field expression of a memo or picture: [DataSet."Field"]. Names are those of form
// components (a letter or '_' first, then letters, digits and '_'); a field name is any text
// without '"' or ']'.
struct TfrFieldRef
{
    QString DataSet;
    QString Field;
    bool IsValid() const { return !DataSet.isEmpty(); }
};
// The expression text of a field.
QString FieldExpression(const QString &dataSet, const QString &field);
// The field a whole expression names (surrounding blanks allowed); invalid when it names none.
TfrFieldRef ParseFieldExpression(const QString &text);
// The memo text cut into plain text and expressions, in order: each part is either plain text
// (Ref invalid) or an expression. Text in brackets that is not an expression stays plain text.
struct TfrTextPart
{
    QString Text;
    TfrFieldRef Ref;
};
QList<TfrTextPart> SplitMemoText(const QString &text);
