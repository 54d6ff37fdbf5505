/*
 * Turns indented class text into definition objects and saves them in the definition global of a
 * namespace. One pass over the lines keeps a stack of open definitions, and indentation decides
 * which of them owns the next member, keyword or stream line. Members and stream text are also
 * gathered on the side and finished after the last line, when each owner's full set is known. The
 * kills and saves come last, so a line that cannot be read throws before this code replaces a
 * class.
 */
#include "devserver/seed/classtext.h"

#include "devserver/library/dictobject.h"
#include "devserver/store/collation.h"
#include "devserver/store/store.h"

#include <QHash>

#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace devserver {

using namespace dictionary;

namespace {

const QHash<QByteArray, KindId> &kindWords()
{
    static const QHash<QByteArray, KindId> words = {
        {"class", KindId::Class},
        {"property", KindId::Property},
        {"method", KindId::Method},
        {"parameter", KindId::Parameter},
        {"query", KindId::Query},
        {"index", KindId::Index},
        {"foreignkey", KindId::ForeignKey},
        {"trigger", KindId::Trigger},
        {"xdata", KindId::XData},
        {"projection", KindId::Projection},
        {"udltext", KindId::UDLText},
        {"storage", KindId::Storage},
        {"data", KindId::StorageData},
        {"value", KindId::StorageDataValue},
        {"storageindex", KindId::StorageIndex},
        {"storageproperty", KindId::StorageProperty},
        {"sqlmap", KindId::SQLMap},
        {"mapdata", KindId::SQLMapData},
        {"rowidspec", KindId::SQLMapRowIdSpec},
        {"subscript", KindId::SQLMapSub},
        {"invalidcondition", KindId::SQLMapSubInvalidCondition},
        {"accessvar", KindId::SQLMapSubAccessVar},
    };
    return words;
}

// Finds the owner's collection that takes members of the given kind. An empty result means the
// kind cannot nest there, and write() turns that into an error.
QByteArray collectionFor(KindId owner, KindId member)
{
    for (const Collection &c : kind(owner).collections)
        if (c.kind == member)
            return c.name;
    return {};
}

[[noreturn]] void fail(int line, const QByteArray &text)
{
    throw std::runtime_error(("class text line " + QByteArray::number(line) + ": " + text).toStdString());
}

} // namespace

QList<QByteArray> ClassText::write(Store &store, const QByteArray &nameSpace, const QByteArray &text,
                                   const QList<QPair<QByteArray, QByteArray>> &common)
{
    Context ctx{store, nameSpace, plainFactory()};
    QList<QByteArray> names;
    std::vector<DictObjectP> classes;
    std::vector<std::pair<int, DictObjectP>> stack; // indentation, definition
    std::vector<std::pair<DictObject *, DictObjectP>> members; // owner, member: in text order
    QHash<DictObject *, QByteArray> streamText;

    const QList<QByteArray> lines = text.split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        const QByteArray &raw = lines[n];
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        int indent = 0;
        while (indent < raw.size() && raw[indent] == ' ')
            ++indent;
        // Closes every definition indented as far as this line or further, which leaves the owner
        // on top. With a class at 0 and a property at 2, another line at 2 pops the property and
        // lands in the class. Blank lines were skipped above and close nothing.
        while (!stack.empty() && stack.back().first >= indent)
            stack.pop_back();

        if (line.startsWith('|')) {
            if (stack.empty())
                fail(n + 1, "a stream line outside a definition");
            // Drops the bar and one space only; further spaces belong to the text, so "|  q 1"
            // gives " q 1". Cutting from raw keeps trailing spaces that trimmed() took off.
            const QByteArray content = line.size() > 1 && line[1] == ' ' ? raw.mid(raw.indexOf('|') + 2) : line.mid(1);
            QByteArray &t = streamText[stack.back().second.get()];
            if (!t.isEmpty())
                t += "\r\n";
            t += content;
            continue;
        }
        const qsizetype blank = line.indexOf(' ');
        const QByteArray word = blank < 0 ? line : line.left(blank);
        // An '=' rules out a definition, so a keyword spelled like a kind word still reaches the
        // assignment below.
        if (kindWords().contains(word) && !line.contains('=')) {
            const KindId k = kindWords().value(word);
            const QByteArray name = line.mid(word.size()).trimmed();
            if (name.isEmpty())
                fail(n + 1, "a definition without a name");
            DictObjectP o = DictObject::make(ctx, k, name);
            if (k == KindId::Class) {
                if (!stack.empty())
                    fail(n + 1, "a class inside a definition");
                classes.push_back(o);
                names.append(name);
                // Set as the class opens, so the class's own keyword lines are applied after
                // these.
                for (const auto &kw : common)
                    o->setKeyword(kw.first, kw.second);
            } else {
                if (stack.empty())
                    fail(n + 1, "a member outside a class");
                const QByteArray collection = collectionFor(stack.back().second->kindId(), k);
                if (collection.isEmpty())
                    fail(n + 1, "'" + word + "' cannot be defined here");
                stack.back().second->insertMember(collection, o);
                // The raw owner pointer stays usable as a key, because classes and members hold a
                // handle on each definition until the end.
                members.emplace_back(stack.back().second.get(), o);
            }
            stack.emplace_back(indent, o);
            continue;
        }
        if (stack.empty())
            fail(n + 1, "a keyword outside a definition");
        // Only the first '=' splits, so FormalSpec = full:%Boolean=0 keeps "full:%Boolean=0" as
        // its value.
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            fail(n + 1, "expected 'Keyword = value'");
        const QByteArray lhs = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        DictObject &o = *stack.back().second;
        if (lhs.startsWith("P ")) {
            o.setParameter(lhs.mid(2).trimmed(), value);
        } else if (o.kind().keyword(lhs)) {
            o.setKeyword(lhs, value);
        } else {
            fail(n + 1, "unknown keyword '" + lhs + "'");
        }
    }
    // Members are numbered as the XML loader numbers a document's.
    std::map<DictObject *, MemberNumbering> numbering;
    // Each owner counts on its own, in text order; place() is told whether the member set
    // SequenceNumber itself.
    for (const auto &[owner, member] : members)
        numbering[owner].place(*member, member->setsKeyword("SequenceNumber"));
    for (auto it = streamText.begin(); it != streamText.end(); ++it) {
        const auto &streams = it.key()->kind().streams;
        if (streams.empty())
            throw std::runtime_error("class text: stream lines for a definition without a stream");
        // Lines a and b are stored as a, CRLF, b, CRLF.
        it.key()->streamData(streams.front().name)->text = it.value() + "\r\n";
    }
    for (const DictObjectP &c : classes) {
        // The text replaces a class of the same name.
        store.kill(nameSpace, DefinitionGlobal, collation::encode({c->name()}));
        // Any status but "1" ends the run; classes earlier in the text are already stored by then.
        const QByteArray sc = c->save(ctx);
        if (sc != "1")
            throw std::runtime_error(("class text: cannot save " + c->name()).toStdString());
    }
    return names;
}

} // namespace devserver
