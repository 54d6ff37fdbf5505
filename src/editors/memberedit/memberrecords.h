#pragma once

// What the member dialogs write into their records, without a window: the parameter rows of an
// index, the foreign key's checks and stored form, projection parameter lines, new UDL texts and
// the lists of the class pickers.

#include "classmodel/cachemembers.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// One row of a name=value parameter list.
struct TParamRow
{
    QByteArray Name;
    QByteArray Value;
    bool operator==(const TParamRow &) const = default;
};

// The rows of "name=value" lines (a line without '=' is a name with an empty value).
QList<TParamRow> ParamRowsOf(const TByteLines &Lines);
// One "name=value" line per row in row order; rows with an empty value are kept (an empty
// parameter value is a value), rows without a name are dropped.
TByteLines ParamLinesOf(const QList<TParamRow> &Rows);
// "Parameter%d" with the smallest i from 1 to 1000 that no row is named (whole names, without
// regard to case); "DefaultParam" when all are taken.
QByteArray NewParamRowName(const QList<TParamRow> &Rows);

// Replaces the value of the line named Name (exactly) or appends "Name=Value".
void SetParameterLine(TByteLines &Lines, const QByteArray &Name, const QByteArray &Value);
// Removes every line named Name (exactly).
void RemoveParameterLine(TByteLines &Lines, const QByteArray &Name);

// The fields of the foreign key dialog, as typed.
struct TForeignKeyFields
{
    QByteArray Name;
    QByteArray Description;
    QByteArray OnDelete;
    QByteArray OnUpdate;
    QList<QByteArray> UsedProperties; // in key order
    QByteArray ReferencedClass;
    QByteArray ReferencedKey;
    QByteArray SqlName;
};
// The first missing part's message (properties, reference class, reference key, name), or empty.
QString ForeignKeyMissingPart(const TForeignKeyFields &Fields);
// Writes the fields into the record (texts trimmed, properties as comma text).
void StoreForeignKey(const TForeignKeyFields &Fields, TForeignKey &Key);
// The dialog's two property lists: Used from the key's Properties in stored order, Available
// the class's own then inherited property names without the used ones.
void ForeignKeyPropertyLists(const TForeignKey &Key, const QList<QByteArray> &ClassProperties,
                             QList<QByteArray> &Available, QList<QByteArray> &Used);

// A new UDL text "DefName", type 0, sequence number one above the largest in Texts (0 when
// empty), empty content; not yet in the list.
TCacheUDLTextDefinition NewUDLTextRecord(const TCacheUDLTexts &Texts);
// A number field of the UDL text editor: empty or not a number gives 0.
int UDLNumber(const QByteArray &Text);

// Compile-after and import pickers: the names offered and the names used (Used from the field's
// comma text, trimmed, in order; Offered every candidate not used).
struct TPickerLists
{
    QList<QByteArray> Offered;
    QList<QByteArray> Used;
};
TPickerLists CompileAfterLists(const QByteArray &FieldText, const QList<QByteArray> &LoadedClassNames);
// The distinct packages of the loaded classes (names without a dot give none).
TPickerLists ImportLists(const QByteArray &FieldText, const QList<QByteArray> &LoadedClassNames);

// The superclass picker's model: every loaded class, checked when the current list holds it
// (without regard to case). Names of the current list that are not loaded stay in the result.
// Checks set by hand are kept across filtering.
class TSuperclassPicker
{
public:
    // Qualify (may be empty) gives the name a current entry has as the server lists classes
    // ("%Persistent" -> "%Library.Persistent"), so that it finds its loaded class.
    TSuperclassPicker(const QList<QByteArray> &LoadedClassNames, const QByteArray &CurrentList,
                      std::function<QByteArray(const QByteArray &)> Qualify = {});
    // The names shown for a filter (contained, without regard to case; all for empty).
    QList<QByteArray> Shown(const QString &Filter) const;
    bool Checked(const QByteArray &Name) const;
    void SetChecked(const QByteArray &Name, bool Checked);
    // The comma text for OK: the current list in its order (the first superclass stays first)
    // without the loaded classes unchecked, loaded names spelt as loaded, then the other checked
    // classes in list order.
    QByteArray Result() const;

private:
    // The loaded class a current entry means, or end.
    QList<QByteArray>::const_iterator LoadedOf(const QByteArray &Entry) const;

    QList<QByteArray> FLoaded;
    std::function<QByteArray(const QByteArray &)> FQualify;
    QList<QByteArray> FCurrent;
    QList<QByteArray> FChecked; // loaded names, as loaded
};
