#pragma once

// The rules of the SQL storage editor that need no window: new maps and map members with free
// names, numbered invalid conditions and access variables, the data list's order, writing a page
// back and the OK step.

#include "classmodel/storagedefinitions.h"

#include <QByteArray>

class TStorageWorkingCopy;

// New items, each named with the smallest free number among its siblings: "Map<n>",
// "DataItem<n>", and a bare number for subscripts and row ids.
TSQLMapDefinition *AddMap(TSQLDefinition &Binding);
TSQLMapDataDefinition *AddMapData(TSQLMapDefinition &Map);
TSQLMapSubscriptDefinition *AddSubscript(TSQLMapDefinition &Map);
TSQLMapRowIdSpecDefinition *AddRowId(TSQLMapDefinition &Map);

// Invalid conditions and access variables are named by their 1-based position.
TSQLMapInvalidCondition *AddInvalidCondition(TSQLMapSubscriptDefinition &Subscript);
TSQLMapSubAccessvar *AddAccessvar(TSQLMapSubscriptDefinition &Subscript);
// Deletes the item at Index (nothing when there is none) and numbers the rest 1, 2 ...
void DeleteInvalidCondition(TSQLMapSubscriptDefinition &Subscript, int Index);
void DeleteAccessvar(TSQLMapSubscriptDefinition &Subscript, int Index);

// The data list's order: by piece read as an integer (not a number: 0), ascending.
int PieceOrder(const QByteArray &Piece);

// Writing pages back. Only the fields a page shows are written: a map keeps its condition
// fields; below 4.2 a subscript keeps its data access, loop init value and null marker.
void SaveSQLBindingPage(TSQLDefinition &Binding, const TSQLDefinitionFields &Page);
void SaveMapPage(TSQLMapDefinition &Map, const TSQLMapFields &Page);
void SaveSubscriptPage(TSQLMapSubscriptDefinition &Subscript, const TSQLMapSubscriptFields &Page, bool Newer);

// The storage and SQL binding fields of the first page (the name and type are not edited).
struct TSQLStorageHeader
{
    QByteArray Description;
    QByteArray DataLocation;
    QByteArray DefaultData;
    QByteArray IndexLocation;
    QByteArray IdExpression;
    QByteArray StreamLocation;
    QByteArray IdLocation;
    bool Final = false;
    QByteArray SqlChildSub;
    QByteArray SqlIdExpression;
    QByteArray SqlRowIdName;
    QByteArray SqlRowIdProperty;
    QByteArray SqlTableNumber;
    QByteArray State;
};
TSQLStorageHeader SQLStorageHeaderOf(const TStorageDefinition &Storage);
// OK: the description (and from 4.2 every other header field) into the copy, then the copy into
// the edited storage, its SQL binding and maps included.
void CommitSQLStorageForm(TStorageWorkingCopy &Work, const TSQLStorageHeader &Header, bool Newer);
