#pragma once

// A list of text lines, each with an object number the server chose, telling of changes as a
// list of the class library does (Changing before, Changed after; held while updating).

#include <QByteArray>
#include <QList>
#include <QObject>

class TStringListObject : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    int Count() const { return int(FLines.size()); }
    int Capacity() const { return std::max(FCapacity, Count()); }
    void SetCapacity(int capacity) { FCapacity = capacity; }
    // Lines end with CR LF; reading splits at CR LF, LF or CR.
    QByteArray Text() const;
    void SetText(const QByteArray &text);
    QByteArray CommaText() const;
    void SetCommaText(const QByteArray &text);

    // Index errors raise "List index out of bounds (%d)".
    QByteArray Get(int index) const;
    void Put(int index, const QByteArray &line);
    qint64 Object(int index) const;
    void PutObject(int index, qint64 object);
    int AddObject(const QByteArray &line, qint64 object = 0);
    void InsertObject(int index, const QByteArray &line, qint64 object = 0);
    void Delete(int index);
    void Exchange(int a, int b);
    void Move(int from, int to);
    void Clear();
    void AddStrings(const TStringListObject &other);
    void Assign(const TStringListObject &other);
    bool Equals(const TStringListObject &other) const;
    int IndexOf(const QByteArray &line) const;
    int IndexOfName(const QByteArray &name) const;
    int IndexOfObject(qint64 object) const;
    QByteArray Name(int index) const;
    QByteArray Value(const QByteArray &name) const;
    // An empty value removes the line of that name.
    void SetValue(const QByteArray &name, const QByteArray &value);
    void BeginUpdate();
    void EndUpdate();

signals:
    void Changing();
    void Changed();

private:
    struct TLine
    {
        QByteArray Text;
        qint64 Object = 0;
        bool operator==(const TLine &) const = default;
    };
    void Check(int index) const;
    void Changes();
    void Changed_();

    QList<TLine> FLines;
    int FCapacity = 0;
    int FUpdateCount = 0;
};
