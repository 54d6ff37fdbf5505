#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

class TMConnect;

// Class templates: named references to existing classes, kept on the server in ^%ZTLTemplate so
// that every studio on that server sees the same ones. One first-level node per template, its
// name as subscript, with the "ClassName", "Description" and "NameSpace" of the template below.
// Every text goes into the requests as a quoted string (line breaks as $c(13,10)).
class TClassTemplates
{
public:
    static constexpr const char *Global = "^%ZTLTemplate";

    enum class TStoreResult { Stored, EmptyName, Exists };

    explicit TClassTemplates(TMConnect &connection) : FConnection(connection) {}

    // Template names in the server's order. With an empty filter names holding '%' are left out;
    // with a filter, the names that hold it ignoring case.
    QByteArrayList List(const QString &Filter = {});
    bool Exists(const QByteArray &Name);
    // Stores a new template; an existing name is never overwritten. Line breaks in the
    // description are kept as CR LF.
    TStoreResult Store(const QByteArray &Name, const QByteArray &ClassName, const QByteArray &Description);
    QByteArray ClassName(const QByteArray &Name);
    QByteArray Description(const QByteArray &Name);
    void Delete(const QByteArray &Name);

    // The messages of the template dialog.
    static QString ExistsMessage();
    static QString EmptyNameMessage();
    static QString StoredMessage();

private:
    QByteArray Node(const QByteArray &Name) const;
    QByteArray Field(const QByteArray &Name, const char *Key);

    TMConnect &FConnection;
};
