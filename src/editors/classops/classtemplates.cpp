/*
 * Keeps named class templates in a server global by building ObjectScript expressions and commands
 * as text and running them through the connection. The class holds no copy of the data, so a
 * lookup asks the server again. Store looks for an existing name first and then writes the fields
 * under the template's node one command at a time.
 */
#include "classtemplates.h"

#include "connection/mconnect.h"
#include "connection/objectscriptstring.h"
#include "platform/codepage.h"

QByteArray TClassTemplates::Node(const QByteArray &Name) const
{
    return QByteArray(Global) + '(' + ObjectScriptString(Name) + ')';
}

QByteArray TClassTemplates::Field(const QByteArray &Name, const char *Key)
{
    // $g with an empty default makes a missing template or field read as an empty text, the same
    // as a field stored empty. Key goes in between plain quotes, so it must be a literal without
    // quotes of its own.
    return FConnection.GetValue("$g(" + QByteArray(Global) + '(' + ObjectScriptString(Name) + ",\"" + Key
                                       + "\"),\"\")");
}

QByteArrayList TClassTemplates::List(const QString &Filter)
{
    QByteArrayList names;
    const QString filter = Filter.toLower();
    QByteArray name;
    for (;;) {
        // $o gives the subscript after the one passed: the empty start name yields the first
        // template, and an empty answer means the last one has been passed.
        name = FConnection.GetValue("$o(" + Node(name) + ')');
        if (name.isEmpty())
            break;
        if (filter.isEmpty() ? !name.contains('%') : ToUnicode(name).toLower().contains(filter))
            names.append(name);
    }
    return names;
}

bool TClassTemplates::Exists(const QByteArray &Name)
{
    // $d is 0 only for an undefined node. A stored template has fields below its node but no value
    // in it, which gives 10, so the test is against 0 and not for 1.
    return !Name.isEmpty() && FConnection.GetValue("$d(" + Node(Name) + ')') != "0";
}

TClassTemplates::TStoreResult TClassTemplates::Store(const QByteArray &Name, const QByteArray &ClassName,
                                                     const QByteArray &Description)
{
    if (Name.isEmpty())
        return TStoreResult::EmptyName;
    if (Exists(Name))
        return TStoreResult::Exists;
    // Memo text arrives with bare LF breaks; the store keeps CR LF.
    QByteArray description = Description;
    // All breaks become a bare LF before CR LF is put in; otherwise the CR LF in "a\r\nb" would
    // turn into CR CR LF.
    description.replace("\r\n", "\n").replace('\r', '\n');
    description.replace("\n", "\r\n");
    // The reference is left open here; each command below adds its field name and the closing
    // bracket.
    const QByteArray node = QByteArray(Global) + '(' + ObjectScriptString(Name);
    FConnection.Execute(" s " + node + ",\"ClassName\")=" + ObjectScriptString(ClassName));
    FConnection.Execute(" s " + node + ",\"Description\")=" + ObjectScriptString(description));
    FConnection.Execute(" s " + node + ",\"NameSpace\")=" + ObjectScriptString(FConnection.NameSpace()));
    return TStoreResult::Stored;
}

QByteArray TClassTemplates::ClassName(const QByteArray &Name) { return Field(Name, "ClassName"); }

QByteArray TClassTemplates::Description(const QByteArray &Name) { return Field(Name, "Description"); }

void TClassTemplates::Delete(const QByteArray &Name)
{
    // Killing the node removes the fields below it too.
    if (!Name.isEmpty())
        FConnection.Execute(" k " + Node(Name));
}

QString TClassTemplates::ExistsMessage()
{
    return QStringLiteral("Шаблон с таким именем уже существует.\r\n"
                          "Необходимо изменить имя шаблона, или удалить старый шаблон.");
}

QString TClassTemplates::EmptyNameMessage() { return QStringLiteral("Необходимо указать имя шаблона"); }

QString TClassTemplates::StoredMessage() { return QStringLiteral("Шаблон создан успешно."); }
