/*
 * Keeps each project as a subtree of one global in the store: a header at the project's name,
 * settings one level below it, and items below a node for their kind. The functions that add to a
 * project first test its header with projectExists, while writeProject runs all its checks before
 * its first change and then replaces the item subtrees. Picture bytes live outside the tree, in
 * named blobs. Two projects can arrive at the same blob name, so writeProject and deleteProject
 * ask otherBlobOwner before they touch one.
 */
#include "devserver/library/projectglobal.h"

#include "devserver/lang/serverlist.h"
#include "devserver/library/namedblobs.h"
#include "devserver/store/collation.h"
#include "devserver/store/store.h"

namespace devserver::library {

namespace {

const QByteArray Global = "TLProject";
const QByteArray Signature = "TLVP";
// The order matters: addProjectPicture and writeProject index this list with 0 for pictures and 1
// for icons.
const QList<QByteArray> PictureNodes = {"Images", "Icons"};
// The subtrees of the items, replaced as a whole by every save.
const QList<QByteArray> ItemNodes = {"AUTO",     "Classes",  "Images",  "Icons",    "StringTables",
                                     "Includes", "Routines", "Globals", "CSP pages"};

// Addresses nodes by their list of subscripts, which collation::encode turns into the store's key.
// The namespace that holds the global is worked out once, in the constructor. The store is held by
// reference and must outlive this object.
class ProjectNodes
{
public:
    ProjectNodes(Store &store, const QByteArray &nameSpace)
        : FStore(store), FNs(Store::globalNamespace(nameSpace, Global))
    {}

    std::optional<QByteArray> get(const QList<QByteArray> &subs) const
    {
        return FStore.get(FNs, Global, collation::encode(subs));
    }
    void set(const QList<QByteArray> &subs, const QByteArray &value)
    {
        FStore.set(FNs, Global, collation::encode(subs), value);
    }
    void kill(const QList<QByteArray> &subs) { FStore.kill(FNs, Global, collation::encode(subs)); }
    bool defined(const QList<QByteArray> &subs) const { return FStore.data(FNs, Global, collation::encode(subs)) != 0; }

    // Answers the subscripts one level below subs. The walk starts from an empty child and feeds
    // each key found back to order() in its encoded form; only the copy put in the list is
    // decoded. It ends when order() has no next key.
    QList<QByteArray> children(const QList<QByteArray> &subs) const
    {
        QList<QByteArray> out;
        const QByteArray parent = collation::encode(subs);
        QByteArray child;
        while (const auto next = FStore.order(FNs, Global, parent, child, 1)) {
            child = *next;
            out.append(collation::decode(child).value(0));
        }
        return out;
    }

private:
    Store &FStore;
    QByteArray FNs;
};

} // namespace

bool addProjectPicture(Store &store, const QByteArray &nameSpace, const QByteArray &project, const QByteArray &picture,
                       const QByteArray &data, bool icon)
{
    if (!projectExists(store, nameSpace, project))
        return false;
    ProjectNodes nodes(store, nameSpace);
    // Both nodes are searched whatever icon says, because a picture and an icon of one name would
    // share one blob: with "a.bmp" under "Images", an icon "a.bmp" is refused too.
    for (const QByteArray &node : PictureNodes)
        if (nodes.defined({project, node, picture}))
            return false;
    nodes.set({project, PictureNodes[icon ? 1 : 0], picture}, {});
    writeNamedBlob(store, nameSpace, pictureBlobName(project, picture), data);
    return true;
}

bool setProjectMainForm(Store &store, const QByteArray &nameSpace, const QByteArray &project,
                        const QByteArray &className, const QByteArray &variable)
{
    if (!projectExists(store, nameSpace, project))
        return false;
    ProjectNodes nodes(store, nameSpace);
    const auto mainForm = serverlist::items(nodes.get({project, "MainForm"}).value_or(QByteArray()));
    // Only a list whose first element is not empty counts as a main form. writeProject stores the
    // node even for a project without one, so the node's presence alone proves nothing.
    if (mainForm && !mainForm->empty() && !(*mainForm)[0].value.isEmpty())
        return false;
    nodes.set({project, "MainForm"}, serverlist::build({className, variable}));
    // The variable is stored in both places, as writeProject does when the main form is among the
    // forms created at start.
    nodes.set({project, "AUTO", className}, variable);
    return true;
}

bool addProjectClass(Store &store, const QByteArray &nameSpace, const QByteArray &project, const QByteArray &className,
                     const QByteArray &folder)
{
    if (!projectExists(store, nameSpace, project))
        return false;
    // A class that is already listed gets the new folder, and the answer is still true.
    ProjectNodes(store, nameSpace).set({project, "Classes", className}, folder);
    return true;
}

bool renameProjectItem(Store &store, const QByteArray &nameSpace, const QByteArray &project, const QByteArray &node,
                       const QByteArray &from, const QByteArray &to)
{
    ProjectNodes nodes(store, nameSpace);
    const auto value = nodes.get({project, node, from});
    // The project's header is not tested here; a missing item is what makes the call fail.
    // Renaming an item to its own name also answers false, since that name is already defined.
    if (!value || nodes.defined({project, node, to}))
        return false;
    // The value was copied out above, so killing the old node first loses nothing.
    nodes.kill({project, node, from});
    nodes.set({project, node, to}, *value);
    return true;
}

bool projectExists(Store &store, const QByteArray &nameSpace, const QByteArray &name)
{
    if (name.isEmpty())
        return false;
    const auto header = ProjectNodes(store, nameSpace).get({name});
    if (!header)
        return false;
    const auto elements = serverlist::items(*header);
    // The header has to repeat the very name it is stored under, in a list of exactly two
    // elements, so a node with other contents does not pass for a project.
    return elements && elements->size() == 2 && (*elements)[0].value == Signature && (*elements)[1].value == name;
}

QByteArray otherBlobOwner(Store &store, const QByteArray &nameSpace, const QByteArray &blobName,
                          const QByteArray &project)
{
    // Every project whose name and picture make up the blob's name: split it at each full stop.
    const ProjectNodes nodes(store, nameSpace);
    // Names may contain full stops themselves, so one blob name can be read in several ways. For
    // "A.B.C" and project "A", the split "A" and "B.C" is skipped as the project's own, then "A.B"
    // and "C" is looked up under project "A.B". indexOf answers -1 after the last full stop, which
    // ends the loop.
    for (qsizetype dot = blobName.indexOf('.'); dot > 0; dot = blobName.indexOf('.', dot + 1)) {
        const QByteArray owner = blobName.left(dot);
        const QByteArray picture = blobName.mid(dot + 1);
        if (owner == project || picture.isEmpty())
            continue;
        for (const QByteArray &node : PictureNodes)
            if (nodes.defined({owner, node, picture}))
                return owner;
    }
    return {};
}

QByteArray writeProject(Store &store, const QByteArray &nameSpace, const StoredProject &p)
{
    // All checks come before the first kill, so a refused project leaves the stored nodes and
    // blobs as they were. Names, locales and string ids become subscripts below, which is why none
    // may be empty.
    if (p.name.isEmpty())
        return "The project has no name.";
    const auto emptyName = [](const QList<TextPair> &pairs) {
        return std::any_of(pairs.begin(), pairs.end(), [](const TextPair &t) { return t.first.isEmpty(); });
    };
    for (const QList<QByteArray> *names : {&p.routines, &p.includes, &p.globals, &p.pictures, &p.icons})
        if (names->contains(QByteArray()))
            return "An item of the project has no name.";
    if (emptyName(p.classes) || emptyName(p.csp) || emptyName(p.autoLines))
        return "An item of the project has no name.";
    for (const auto &[locale, strings] : p.stringTables) {
        if (locale.isEmpty())
            return "A string table of the project has no locale.";
        if (emptyName(strings))
            return "A string of the table \"" + locale + "\" has no id.";
    }
    // Pictures without new bytes are checked as well, since listing a name already ties the
    // project to that blob.
    for (const QList<QByteArray> *names : {&p.pictures, &p.icons})
        for (const QByteArray &picture : *names) {
            const QByteArray blob = pictureBlobName(p.name, picture);
            const QByteArray other = otherBlobOwner(store, nameSpace, blob, p.name);
            if (!other.isEmpty())
                return "The picture \"" + picture + "\" of project \"" + p.name + "\" and a picture of project \""
                    + other + "\" share the blob \"" + blob + "\".";
        }

    ProjectNodes nodes(store, nameSpace);
    // Without this, items dropped from the lists since the last save would stay stored. Nodes
    // outside ItemNodes are not killed.
    for (const QByteArray &node : ItemNodes)
        nodes.kill({p.name, node});
    // The main form's variable comes from the first start line whose class matches it, ignoring
    // case. Main form "Demo.Main" with the line ("demo.main", "Main") gives the list ("Demo.Main",
    // "Main"); with no match the variable stays empty.
    QByteArray mainFormVariable;
    for (const TextPair &line : p.autoLines)
        if (line.first.toLower() == p.mainForm.toLower()) {
            mainFormVariable = line.second;
            break;
        }
    nodes.set({p.name}, serverlist::build({Signature, p.name}));
    nodes.set({p.name, "MainForm"}, serverlist::build({p.mainForm, mainFormVariable}));
    const QList<TextPair> settings = {{"AppTitle", p.title},      {"Description", p.description},
                                      {"HelpFile", p.helpFile},   {"MainIcon", p.icon},
                                      {"MainLocale", p.locale},   {"AppLogo", p.logoImage},
                                      {"AppLogoTime", p.logoTime}, {"RunSingleCopy", p.singleInstance ? "1" : "0"},
                                      {"PrePostRoutine", p.prePostRoutine}};
    for (const TextPair &s : settings)
        nodes.set({p.name, s.first}, s.second);
    for (const TextPair &line : p.autoLines)
        nodes.set({p.name, "AUTO", line.first}, line.second);
    // A class given twice ends as one node with the folder of its last entry.
    for (const TextPair &c : p.classes)
        nodes.set({p.name, "Classes", c.first}, c.second);
    for (int kind = 0; kind < 2; ++kind)
        for (const QByteArray &picture : kind == 0 ? p.pictures : p.icons) {
            nodes.set({p.name, PictureNodes[kind], picture}, {});
            // An entry with empty bytes still writes the blob; only a name with no entry leaves it
            // alone.
            const auto data = p.pictureData.constFind(picture);
            if (data != p.pictureData.constEnd())
                writeNamedBlob(store, nameSpace, pictureBlobName(p.name, picture), *data);
        }
    for (const auto &[locale, strings] : p.stringTables) {
        // The locale gets a node of its own, so a table without strings is still listed.
        nodes.set({p.name, "StringTables", locale}, {});
        for (const TextPair &s : strings)
            nodes.set({p.name, "StringTables", locale, s.first}, s.second);
    }
    // For includes, routines and globals the subscript is the whole record, so the value is left
    // empty.
    for (const QByteArray &n : p.includes)
        nodes.set({p.name, "Includes", n}, {});
    for (const QByteArray &n : p.routines)
        nodes.set({p.name, "Routines", n}, {});
    for (const QByteArray &n : p.globals)
        nodes.set({p.name, "Globals", n}, {});
    for (const TextPair &c : p.csp)
        nodes.set({p.name, "CSP pages", c.first}, c.second);
    return {};
}

QList<QByteArray> deleteProject(Store &store, const QByteArray &nameSpace, const QByteArray &name)
{
    QList<QByteArray> kept;
    // An empty name stops here, before it could become the subscript of a kill.
    if (name.isEmpty())
        return kept;
    ProjectNodes nodes(store, nameSpace);
    // The blobs go before the subtree, because their names are built from the picture nodes that
    // the final kill removes. The header is not tested, so a subtree without a valid one is
    // deleted too.
    for (const QByteArray &node : PictureNodes)
        for (const QByteArray &picture : nodes.children({name, node})) {
            const QByteArray blob = pictureBlobName(name, picture);
            if (otherBlobOwner(store, nameSpace, blob, name).isEmpty())
                deleteNamedBlobs(store, nameSpace, blob);
            else
                kept.append(blob);
        }
    nodes.kill({name});
    return kept;
}

} // namespace devserver::library
