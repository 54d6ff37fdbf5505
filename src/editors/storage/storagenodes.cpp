/*
 * Translates between a data node's stored form and the page that edits it, and builds the texts
 * and new nodes the storage dialog needs. The Structure string steers nearly all of it: "node" and
 * "subnode" take their content from Attribute, "listnode" from the ordered Values. ShowDataNode
 * and SaveDataNode must therefore agree on how these three map to the page's contents. The closing
 * step copies the header into the working copy and then commits it.
 */
#include "editors/storage/storagenodes.h"

#include "editors/storage/storageworkingcopy.h"

TDataNodeChoices SplitPropertyChoices(const QList<TStoragePropertyChoice> &Properties)
{
    TDataNodeChoices c;
    for (const TStoragePropertyChoice &p : Properties) {
        if (p.Collection.isEmpty() || p.Collection == "list" || p.Collection == "characterstream") {
            c.One.append(p.Name);
            c.Several.append(p.Name);
        } else if (p.Collection == "array") {
            c.Array.append(p.Name);
        }
    }
    return c;
}

TDataNodePage ShowDataNode(const TStorageDataDefinition &Node, const QByteArrayList &SeveralChoices)
{
    TDataNodePage page;
    page.Name = Node.Name;
    page.Subscript = Node.Subscript;
    // The marker is held back here because the loop over the stored values inserts it where the
    // node has it; otherwise it could appear twice.
    for (const QByteArray &name : SeveralChoices)
        if (name != kClassNameValue)
            page.Several.append({name, false});
    if (Node.Structure == "node") {
        page.Contents = TDataNodeContents::OneProperty;
        page.One = Node.Attribute;
    } else if (Node.Structure == "subnode") {
        page.Contents = TDataNodeContents::ArrayProperty;
        page.Array = Node.Attribute;
    } else if (Node.Structure == "listnode") {
        page.Contents = TDataNodeContents::SeveralProperties;
        // Entries before this index are placed: checked and in stored order. Later ones are still
        // candidates for a match.
        int placed = 0;
        for (const TStorageDataValueDefinition &v : Node.Values) {
            if (v.Value == kClassNameValue) {
                page.Several.insert(placed++, {kClassNameValue, true});
                continue;
            }
            // The search starts at placed, so an entry already used is not matched again. A stored
            // value without a match gets no entry on the page.
            int at = -1;
            for (int i = placed; i < page.Several.size() && at < 0; ++i)
                if (page.Several[i].Name == v.Value)
                    at = i;
            if (at < 0)
                continue;
            page.Several.swapItemsAt(placed, at);
            page.Several[placed++].Checked = true;
        }
    }
    return page;
}

void SaveDataNode(TStorageDataDefinition &Node, const TDataNodePage &Page)
{
    Node.Name = Page.Name;
    Node.Subscript = Page.Subscript;
    switch (Page.Contents) {
    case TDataNodeContents::OneProperty:
        Node.Structure = "node";
        Node.Attribute = Page.One;
        break;
    case TDataNodeContents::ArrayProperty:
        Node.Structure = "subnode";
        Node.Attribute = Page.Array;
        break;
    case TDataNodeContents::SeveralProperties: {
        Node.Structure = "listnode";
        // Emptied first because the values are rebuilt from the page, not merged with the old
        // ones.
        Node.Values.Clear();
        int position = 0;
        for (const TSeveralEntry &e : Page.Several) {
            if (!e.Checked)
                continue;
            TStorageDataValueDefinition *v = Node.Values.Add();
            // Only checked entries advance the number: with the first and third of three checked,
            // the values are named 1 and 2.
            v->Name = QByteArray::number(++position);
            v->Value = e.Name;
        }
        break;
    }
    // The name and subscript have already been written above, even without chosen contents.
    case TDataNodeContents::None:
        break;
    }
}

namespace {

QByteArray JoinedValues(const TStorageDataDefinition &Node)
{
    QByteArrayList values;
    for (const TStorageDataValueDefinition &v : Node.Values)
        values.append(v.Value);
    return values.join(',');
}

} // namespace

QByteArray GlobalReference(const TStorageDefinition &Storage, const TStorageDataDefinition &Node)
{
    if (Storage.DataLocation.isEmpty())
        return QByteArray();
    QByteArray base =
        Node.Subscript.isEmpty() ? Storage.DataLocation + "(ID)" : Storage.DataLocation + "(ID," + Node.Subscript + ")";
    // Merges the subscripts of a location that has its own: "^G(1)" and "(ID,2)" join as
    // "^G(1)(ID,2)" and become "^G(1,ID,2)". It runs before the value is appended, so an attribute
    // containing ")(" is not altered.
    base.replace(")(", ",");
    QByteArray value;
    if (Node.Structure == "node" || Node.Structure == "subnode")
        value = Node.Attribute;
    else if (Node.Structure == "listnode")
        value = "$lb(" + JoinedValues(Node) + ")";
    return base + "=" + value;
}

QByteArray DataNodeValueText(const TStorageDataDefinition &Node)
{
    if (Node.Structure == "node" || Node.Structure == "subnode")
        return Node.Attribute;
    if (Node.Structure == "listnode")
        return "$LB(" + JoinedValues(Node) + ")";
    // Any other structure shows an empty text, while GlobalReference still returns the reference
    // followed by "=".
    return QByteArray();
}

TStorageDataDefinition *AddDataNode(TStorageDefinition &Storage)
{
    // Only data nodes are compared, so a data node and an index node may both be called Item1.
    const QByteArray name = FreeName("Item%1", NamesOf(Storage.Data));
    TStorageDataDefinition *node = Storage.Data.Add();
    node->Name = name;
    // Makes ShowDataNode open the new node on the one-property choice.
    node->Structure = "node";
    return node;
}

TStorageIndexDefinition *AddIndexNode(TStorageDefinition &Storage)
{
    const QByteArray name = FreeName("Item%1", NamesOf(Storage.Indices));
    TStorageIndexDefinition *node = Storage.Indices.Add();
    node->Name = name;
    return node;
}

TStorageHeader StorageHeaderOf(const TStorageDefinition &Storage)
{
    // Filled by position, and since every member is a byte array, a changed order would compile
    // and mix up the fields.
    return {Storage.Name,         Storage.Type,          Storage.Description,
            Storage.DataLocation, Storage.IndexLocation, Storage.IdLocation};
}

void CommitStorageForm(TStorageWorkingCopy &Work, const TStorageHeader &Header)
{
    TStorageDefinition &copy = Work.Copy();
    copy.Name = Header.Name;
    copy.Type = Header.Type;
    copy.DataLocation = Header.DataLocation;
    copy.IndexLocation = Header.IndexLocation;
    copy.IdLocation = Header.IdLocation;
    copy.Description = Header.Description;
    // Comes after the assignments so that the commit includes the new header.
    Work.Commit();
}
