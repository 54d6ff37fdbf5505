/*
 * Puts a list of lines behind properties and methods called by name. Properties tolerate a missing
 * list and give 0 or empty values, while named methods go through Live() and mostly throw. The
 * list sits in a QPointer shared with the subclass, which replaces how a list is attached and how
 * its signals are hooked.
 */
#pragma once

// Wrappers of lists of lines: TMStrings for a list that belongs to another object, TMStringList
// with a list of its own. They run the list's operations by name and move its text to and from
// server stream objects, blobs and files of the application folder.

#include "formdesign/components/wrappers/mcomponent.h"
#include "formdesign/components/wrappers/stringlistobject.h"

// Strings and Text are two names for one value: both read and write the whole text, so writing
// either replaces all the lines.
class TMStrings : public TMComponent
{
    Q_OBJECT
    Q_PROPERTY(int Capacity READ Capacity WRITE SetCapacity)
    Q_PROPERTY(QByteArray CommaText READ CommaText WRITE SetCommaText)
    Q_PROPERTY(int Count READ Count)
    Q_PROPERTY(QByteArray Text READ Text WRITE SetText)
    Q_PROPERTY(QByteArray Strings READ Text WRITE SetText)
public:
    explicit TMStrings(QObject *owner = nullptr);
    // Can be null; the methods that take another wrapper test this before using its list.
    TStringListObject *Lines() const { return FLines; }
    // Virtual because TMStringList already holds a list when another one is attached, which this
    // version does not allow for.
    virtual void AttachObject(TStringListObject *lines);
    void Assign(QObject *source) override;
    void CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result) override;

    // Answers at least the number of lines: with a capacity set to 4 and 10 lines in the list it
    // gives 10.
    int Capacity() const { return FLines ? FLines->Capacity() : 0; }
    void SetCapacity(int v) { if (FLines) FLines->SetCapacity(v); }
    QByteArray CommaText() const { return FLines ? FLines->CommaText() : QByteArray(); }
    void SetCommaText(const QByteArray &v) { if (FLines) FLines->SetCommaText(v); }
    int Count() const { return FLines ? FLines->Count() : 0; }
    QByteArray Text() const { return FLines ? FLines->Text() : QByteArray(); }
    void SetText(const QByteArray &v) { if (FLines) FLines->SetText(v); }

protected:
    // Used by TMStringList for its attach rule; the attach call of TMStrings leaves it false.
    bool FAttached = false;
    // Turns null when the list's owner deletes it, so test it at each use and do not keep the raw
    // pointer.
    QPointer<TStringListObject> FLines;

private:
    // The reference holds only as long as the list does, so it is fetched again for each use.
    TStringListObject &Live() const;
    TMConnect &Server() const;
    // The Call methods share one signature, because the method table in CallMethod stores pointers
    // to them. Arguments are numbered from 1.
    void CallLoadFromStream(QByteArray &args, QByteArray &result);
    void CallSaveToStream(QByteArray &args, QByteArray &result);
    void CallLoadFromBlob(QByteArray &args, QByteArray &result);
    void CallSaveToBlob(QByteArray &args, QByteArray &result);
    void CallAdd(QByteArray &args, QByteArray &result);
    void CallAddObject(QByteArray &args, QByteArray &result);
    void CallAppend(QByteArray &args, QByteArray &result);
    void CallAddStrings(QByteArray &args, QByteArray &result);
    void CallAssign(QByteArray &args, QByteArray &result);
    void CallBeginUpdate(QByteArray &args, QByteArray &result);
    void CallClear(QByteArray &args, QByteArray &result);
    void CallDelete(QByteArray &args, QByteArray &result);
    void CallEndUpdate(QByteArray &args, QByteArray &result);
    void CallEquals(QByteArray &args, QByteArray &result);
    void CallExchange(QByteArray &args, QByteArray &result);
    void CallGetNames(QByteArray &args, QByteArray &result);
    void CallGetObjects(QByteArray &args, QByteArray &result);
    void CallGetStrings(QByteArray &args, QByteArray &result);
    void CallGetText(QByteArray &args, QByteArray &result);
    void CallGetValues(QByteArray &args, QByteArray &result);
    void CallIndexOf(QByteArray &args, QByteArray &result);
    void CallIndexOfName(QByteArray &args, QByteArray &result);
    void CallIndexOfObject(QByteArray &args, QByteArray &result);
    void CallInsert(QByteArray &args, QByteArray &result);
    void CallInsertObject(QByteArray &args, QByteArray &result);
    void CallLoadFromFile(QByteArray &args, QByteArray &result);
    void CallMove(QByteArray &args, QByteArray &result);
    void CallSaveToFile(QByteArray &args, QByteArray &result);
    void CallSetObjects(QByteArray &args, QByteArray &result);
    void CallSetStrings(QByteArray &args, QByteArray &result);
    void CallSetText(QByteArray &args, QByteArray &result);
    void CallSetValues(QByteArray &args, QByteArray &result);
};

class TMStringList : public TMStrings
{
    Q_OBJECT
public:
    explicit TMStringList(QObject *owner = nullptr);
    void AttachObject(TStringListObject *lines) override;
    void HookEvents() override;

private:
    // Connections to the current list, kept so that HookEvents can drop exactly these before it
    // connects again.
    QList<QMetaObject::Connection> FHooks;
};
