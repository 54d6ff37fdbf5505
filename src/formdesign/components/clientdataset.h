#pragma once

#include "formdesign/components/fdataset.h"

#include <QByteArrayList>

// A data set of designed forms that keeps all its rows in memory: the host hands it whole rows,
// each the bytes of one $LISTBUILD list with one element per field definition, and it moves
// over them by index. Closing it discards its rows; a detail client data set is refilled by its
// host (typically from OnOpen) each time its master moves.
class TClientDataSet : public TFDataSet
{
    Q_OBJECT
public:
    using TFDataSet::TFDataSet;

    // Index of the current row; -1 when there is none, Rows.Count + 1 after a step past the end.
    int RowIndex() const { return FRowIndex; }
    const QByteArrayList &Rows() const { return FRows; }
    // The number of steps from the first row to the current one, empty at the first row.
    QString RowBookmark() const { return FRowBookmark; }

    void Open() override;
    void Close() override;
    void First() override;
    void Next() override;
    void Prior() override;
    void Last() override;
    bool Eof() override;
    bool Bof() override { return FRowIndex < 1; }
    QString GetBookmark() const override { return FRowBookmark; }
    // Goes straight to the row a bookmark names, with the outcome of the inherited walk.
    void GotoBookmark(const QString &bookmark) override;

    // Copies the current row into the fields (or empties them when there is none).
    virtual void LoadRow();
    // Appends a row; the first row of an empty data set opens it and becomes current.
    virtual void AddRow(const QByteArray &row);
    virtual void ClearRows();

private:
    int FRowIndex = -1;
    QByteArrayList FRows;
    QString FRowBookmark;
};
