/*
 * Turns a class's properties into a data entry form. A tree of properties is filled one level at a
 * time and ticked by the user; its ticked leaves become a list of fields. From that list, the
 * wizard options and a text measuring function, a builder lays out labels, controls and buttons
 * and writes the server code lines that load and save the object. The tree must be filled before
 * it is searched or clicked, and an object node must be expanded before it can be ticked.
 */
#include "formdesign/formwizard.h"

#include "connection/objectscriptstring.h"
#include "connection/servernames.h"
#include "connection/vregistry.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/forms/binaryform.h"

#include <QSet>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// The property tree

QString TWizardTree::TNode::Text() const
{
    if (Collection == pcArray || Collection == pcList)
        return QStringLiteral("%1 {%2}").arg(ToUnicode(Name),
                                             Collection == pcArray ? QStringLiteral("Array") : QStringLiteral("List"));
    return ToUnicode(Name);
}

// An object node whose properties have not been read yet holds a single placeholder child. Once
// expanded it has real children or none, so a class without usable properties ends up as a leaf.
bool TWizardTree::TNode::Unexpanded() const { return Children.size() == 1 && Children.front()->Placeholder; }

QByteArray TWizardTree::TNode::Path() const
{
    QByteArrayList parts;
    // Stops before the node without a parent, so the root's own name stays out: City below Home
    // gives "Home.City".
    for (const TNode *n = this; n && n->Parent; n = n->Parent)
        parts.prepend(n->Name);
    return parts.join('.');
}

TWizardTree::TWizardTree(TPropertySource Properties, TObjectTypeTest IsObjectType)
    : FProperties(std::move(Properties)), FIsObjectType(std::move(IsObjectType))
{
}

void TWizardTree::Fill(const QByteArray &DataClass)
{
    // Replacing the root destroys the previous tree, so node pointers taken before this call are
    // dangling afterwards.
    FRoot = std::make_unique<TNode>();
    FRoot->Name = "Properties";
    AddProperties(FRoot.get(), DataClass, true);
}

void TWizardTree::AddProperties(TNode *Parent, const QByteArray &ClassName, bool TopLevel)
{
    // Taken by value because the type may be rewritten below.
    for (TFormWizardProperty p : FProperties(ClassName)) {
        if (p.Name.startsWith('%') || p.Collection == pcBinaryStream || p.Collection == pcCharacterStream)
            continue;
        // Collections are offered at the top level only. CollectFields relies on this when it
        // takes a collection's bare name as its full path.
        if (!TopLevel && p.Collection != pcNone)
            continue;
        if (p.Type == "%CacheString")
            p.Type = "%String";
        auto node = std::make_unique<TNode>();
        node->Name = p.Name;
        node->Type = p.Type;
        node->Collection = p.Collection == pcArray || p.Collection == pcList ? p.Collection : pcNone;
        node->Caption = p.Caption;
        // A plain back pointer: the parent owns its children, and moving the unique_ptr later does
        // not change a node's address.
        node->Parent = Parent;
        // The placeholder stands for properties not read yet. Reading them on demand keeps classes
        // that refer to each other from being followed without end.
        if (FIsObjectType(p.Type)) {
            auto placeholder = std::make_unique<TNode>();
            placeholder->Name = "Temporary Empty Property";
            placeholder->Placeholder = true;
            placeholder->Parent = node.get();
            node->Children.push_back(std::move(placeholder));
        }
        Parent->Children.push_back(std::move(node));
    }
}

// Searches only what has been read: a path below an unexpanded node answers null until that node
// is expanded. Null also comes back before the first Fill and for a part that matches no child.
TWizardTree::TNode *TWizardTree::Find(const QByteArray &Path) const
{
    TNode *node = FRoot.get();
    for (const QByteArray &part : Path.split('.')) {
        if (!node)
            return nullptr;
        TNode *next = nullptr;
        for (const auto &child : node->Children)
            if (!child->Placeholder && child->Name == part) {
                next = child.get();
                break;
            }
        node = next;
    }
    return node == FRoot.get() ? nullptr : node;
}

void TWizardTree::Expand(TNode *Node)
{
    if (!Node || !Node->Unexpanded())
        return;
    // The placeholder must go before the properties are added, or the node would keep it among its
    // real children. A second call finds no placeholder and does nothing.
    Node->Children.clear();
    AddProperties(Node, Node->Type, false);
    // A checked object node takes its new properties with it.
    if (Node->State == Checked)
        for (const auto &child : Node->Children)
            if (!child->Unexpanded())
                child->State = Checked;
}

namespace {

// Sets the nodes below Node but not Node itself; the caller does that.
void SetSubtree(TWizardTree::TNode *Node, TWizardTree::TState State)
{
    for (const auto &child : Node->Children) {
        if (child->Placeholder)
            continue;
        // Unexpanded object nodes below stay unchecked.
        child->State = State == TWizardTree::Checked && child->Unexpanded() ? TWizardTree::Unchecked : State;
        SetSubtree(child.get(), State);
    }
}

} // namespace

// Toggles a node and all that is below it, then brings the nodes above in line. A click on a
// partly checked node clears it, as only an unchecked one can be turned on. An unchecked object
// node ignores the click until it has been expanded, since there are no properties to take yet.
void TWizardTree::Click(TNode *Node)
{
    if (!Node || Node == FRoot.get() || Node->Placeholder)
        return;
    if (Node->State == Unchecked) {
        if (Node->Unexpanded())
            return;
        Node->State = Checked;
        SetSubtree(Node, Checked);
    } else {
        Node->State = Unchecked;
        SetSubtree(Node, Unchecked);
    }
    UpdateAncestors(Node);
}

// Works upward from the parent, because each state is derived from the direct children and these
// must be settled first. The root takes no state.
void TWizardTree::UpdateAncestors(TNode *Node)
{
    for (TNode *a = Node->Parent; a && a != FRoot.get(); a = a->Parent) {
        bool anyOn = false, anyOff = false;
        for (const auto &child : a->Children) {
            if (child->Placeholder)
                continue;
            if (child->State == Unchecked)
                anyOff = true;
            else
                anyOn = true;
        }
        // With one of two children checked and the other not, both flags are set and the node
        // becomes Partly.
        a->State = !anyOn ? Unchecked : !anyOff ? Checked : Partly;
    }
}

namespace {

QString CaptionOf(const TWizardTree::TNode &Node)
{
    return Node.Caption.isEmpty() ? ToUnicode(Node.Path()) : Node.Caption;
}

// An unexpanded object node has its placeholder as a child, so it is no leaf and contributes no
// field.
bool IsLeaf(const TWizardTree::TNode &Node) { return Node.Children.empty(); }

void CollectSubFields(const TWizardTree::TNode &Node, const QByteArray &Below, QList<TPropData> &Fields)
{
    for (const auto &child : Node.Children) {
        if (child->Placeholder)
            continue;
        const QByteArray path = Below.isEmpty() ? child->Name : Below + '.' + child->Name;
        if (IsLeaf(*child)) {
            if (child->State == TWizardTree::Checked) {
                TPropData field;
                field.Name = path;
                field.DisplayName = CaptionOf(*child);
                Fields << field;
            }
        } else {
            CollectSubFields(*child, path, Fields);
        }
    }
}

// Walks the tree in display order, which becomes the order of the fields on the form. A single
// value is named by its full path; a collection becomes one entry that carries its sub-fields.
void CollectFields(const TWizardTree::TNode &Node, QList<TPropData> &Fields)
{
    for (const auto &child : Node.Children) {
        if (child->Placeholder)
            continue;
        if (child->Collection != pcNone) {
            if (child->State != TWizardTree::Unchecked) {
                TPropData array;
                array.Name = child->Name;
                array.DisplayName = ToUnicode(child->Name);
                array.IsArray = true;
                array.CollectionKind = child->Collection;
                // A collection of plain values has no children, so its Fields stay empty. The
                // builder takes that as the sign for a list box instead of a grid or list view.
                CollectSubFields(*child, QByteArray(), array.Fields);
                Fields << array;
            }
        } else if (IsLeaf(*child)) {
            if (child->State == TWizardTree::Checked) {
                TPropData field;
                field.Name = child->Path();
                field.DisplayName = CaptionOf(*child);
                field.CollectionKind = child->Collection;
                Fields << field;
            }
        } else {
            CollectFields(*child, Fields);
        }
    }
}

} // namespace

QList<TPropData> TWizardTree::Fields() const
{
    QList<TPropData> fields;
    if (FRoot)
        CollectFields(*FRoot, fields);
    return fields;
}

// ---------------------------------------------------------------------------------------------
// Options

namespace {
const QString kWizardKey = QStringLiteral("FormWizard");
}

// An invalid QVariant converts to false, 0 or an empty string, so those are the values an unset
// option falls back to.
TWizardOptions TWizardOptions::Read(const TVRegistry &Settings)
{
    TWizardOptions o;
    auto value = [&](const char *name) { return Settings.ReadValue(QString::fromLatin1(name), kWizardKey); };
    o.BooleanFields = value("BooleanFields").toBool();
    o.LabelPlacement = value("LabelPlacement").toInt();
    o.FieldsPlacement = value("FieldsPlacement").toInt();
    o.LabelColor = value("LabelColor").toInt();
    o.ListControl = value("ListControl").toInt();
    o.LBCaptions = value("LBCaptions").toString();
    o.LBVPosition = value("LBVPosition").toInt();
    o.LBHPosition = value("LBHPosition").toInt();
    o.MBCaptions = value("MBCaptions").toString();
    o.MBPosition = value("MBPosition").toInt();
    return o;
}

// Uses the same value names and key as Read; a name changed in one must be changed in the other.
void TWizardOptions::Write(TVRegistry &Settings) const
{
    auto write = [&](const char *name, const QVariant &v) { Settings.WriteValue(QString::fromLatin1(name), v, kWizardKey); };
    write("BooleanFields", BooleanFields);
    write("LabelPlacement", LabelPlacement);
    write("FieldsPlacement", FieldsPlacement);
    write("LabelColor", LabelColor);
    write("ListControl", ListControl);
    write("LBCaptions", LBCaptions);
    write("LBVPosition", LBVPosition);
    write("LBHPosition", LBHPosition);
    write("MBCaptions", MBCaptions);
    write("MBPosition", MBPosition);
}

// ---------------------------------------------------------------------------------------------
// Building the form

QByteArray TWizardResult::DesignStream() const { return TBinaryForm::WriteResource(Form, "TDesignForm"); }

// LargestNeed is the widest single field, without the margins: 100 gives the minimum of 300, 400
// gives 410. Build may still widen the form afterwards.
int WizardFormWidth(int LargestNeed) { return LargestNeed < 280 ? 300 : LargestNeed + 10; }

namespace {

constexpr int kLabelHeight = 13;
constexpr int kEditHeight = 21;
// The steps of 79 across and 29 down used for buttons are this width and the height below, each
// plus a gap of 4.
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kListHeight = 200;
const QByteArray kObjectRef = "ObjectRef";

TFormValue Str(const QString &text) { return TFormValue::String(FromUnicode(text)); }
TFormValue Int(qint64 v) { return TFormValue::Integer(v); }

// Each part a member name: the path goes into server code as it stands.
void CheckPath(const char *what, const QByteArray &path)
{
    for (const QByteArray &part : path.split('.'))
        if (!IsValidMemberName(part))
            throw ETolvanUserError(QStringLiteral("The %1 \"%2\" cannot be used in the form's code.")
                                       .arg(QString::fromLatin1(what), ToUnicode(path)));
}

// Covers the names that FieldCode pastes unquoted into the generated lines. Display names are left
// out, as they reach the form as captions or through NameFor, which replaces an unusable name.
void CheckField(const TPropData &f)
{
    CheckPath("property", f.Name);
    for (const TPropData &sub : f.Fields)
        CheckPath("property", sub.Name);
    if (f.IsReference) {
        if (!IsValidClassName(f.ReferenceClass))
            throw ETolvanUserError(QStringLiteral("The reference class \"%1\" cannot be used in the form's code.")
                                       .arg(ToUnicode(f.ReferenceClass)));
        CheckPath("reference field", f.ReferenceField);
    }
}

// Splits the comma list of an option and drops blank entries: "OK, ,Cancel" gives two captions. An
// empty result means no buttons.
QStringList Captions(const QString &list)
{
    QStringList captions;
    for (const QString &c : list.split(u','))
        if (!c.trimmed().isEmpty())
            captions << c.trimmed();
    return captions;
}

// Builds one form and its code. The name set, the counters and the tab order run on through all
// placing steps and are not reset, so a builder serves a single Build. Options and the text
// measure are held by reference and must outlive it.
class TBuilder
{
public:
    TBuilder(const TWizardOptions &Options, const TTextWidth &TextWidth) : O(Options), W(TextWidth) {}

    TWizardResult Build(const QByteArray &FormClassName, const QList<TPropData> &Fields);

private:
    struct TControl
    {
        int Left, Top, Width, Height;
    };

    int Need(const TPropData &f) const;
    QByteArray NameFor(const QByteArray &Wanted, const char *Numbered, int &Counter);
    TFormObject &Add(const QByteArray &ClassName, const QByteArray &Name, int Left, int Top, int Width, int Height);
    // Places a field at (Left, Top); answers its size.
    TControl PlaceSimple(const TPropData &f, int Left, int Top);
    TControl PlaceArray(const TPropData &f, int Left, int Top);
    void Button(const QString &Caption, int Left, int Top);
    void ListButtons(int Left, int Top, int Right, bool AlignRight);
    void FieldCode(const TPropData &f, const QByteArray &Control);

    const TWizardOptions &O;
    const TTextWidth &W;
    TFormObject F;
    TByteLines Load, Save;
    // Names given out so far, in lower case, so that two names differing only in case count as the
    // same.
    QSet<QByteArray> Used;
    int FButtons = 1, FLabels = 1, FEdits = 1, FCombos = 1, FLists = 1, FGrids = 1, FViews = 1;
    // Shared by fields and buttons, so the tab order follows the order of placing; labels take no
    // number.
    int FTabOrder = 0;
};

// The width a field asks for. With a caption of 60 and a control of 100 that is 168 when the label
// stands beside it and 100 when it stands on top. For single fields it must equal the width
// PlaceSimple answers, since Build decides on a new row by this value before placing. The 30 for
// columns is the same extra that PlaceArray adds.
int TBuilder::Need(const TPropData &f) const
{
    if (f.IsArray && !f.Fields.isEmpty()) {
        int sum = 0;
        for (const TPropData &sub : f.Fields)
            sum += sub.Width;
        return sum + 30;
    }
    const int caption = W(f.DisplayName);
    return O.LabelPlacement == 1 ? std::max(f.Width, caption) : caption + f.Width + 8;
}

QByteArray TBuilder::NameFor(const QByteArray &Wanted, const char *Numbered, int &Counter)
{
    QByteArray name = Wanted;
    // Falls back to a numbered name when the wanted one is invalid or taken: a second "edtName"
    // becomes "Edit1". The counter moves on with each try, so a number already in use is passed
    // over.
    while (!IsValidMemberName(name) || Used.contains(name.toLower()))
        name = Numbered + QByteArray::number(Counter++);
    Used.insert(name.toLower());
    return name;
}

TFormObject &TBuilder::Add(const QByteArray &ClassName, const QByteArray &Name, int Left, int Top, int Width,
                           int Height)
{
    TFormObject o;
    o.ClassName = ClassName;
    o.Name = Name;
    o.SetProperty("Left", Int(Left));
    o.SetProperty("Top", Int(Top));
    o.SetProperty("Width", Int(Width));
    o.SetProperty("Height", Int(Height));
    F.Children << o;
    // The reference points into the list of children and may dangle after the next Add. Callers
    // set all properties of one control before they add another.
    return F.Children.last();
}

TBuilder::TControl TBuilder::PlaceSimple(const TPropData &f, int Left, int Top)
{
    const QByteArray labelName = NameFor("lbl" + f.Name, "Label", FLabels);
    const int captionWidth = W(f.DisplayName);
    const bool onTop = O.LabelPlacement == 1;
    // Beside the control the label is lowered by 4, half the difference of the heights 21 and 13,
    // which centres it on the edit.
    TFormObject &label = Add("CLabel", labelName, Left, onTop ? Top : Top + 4, captionWidth, kLabelHeight);
    label.SetProperty("Caption", Str(f.DisplayName));
    label.SetProperty("Font.Color", Int(O.LabelColor));
    const int controlLeft = onTop ? Left : Left + captionWidth + 8;
    const int controlTop = onTop ? Top + kLabelHeight + 1 : Top;
    QByteArray control;
    if (f.IsLookup) {
        control = NameFor("cmb" + f.Name, "ComboBox", FCombos);
        TFormObject &combo = Add("CComboBox", control, controlLeft, controlTop, f.Width, kEditHeight);
        combo.SetProperty("Style", TFormValue::Ident("csDropDownList"));
        combo.SetProperty("TabOrder", Int(FTabOrder++));
        combo.SetProperty("Query.QueryClass", TFormValue::String(f.Query.QueryClass));
        combo.SetProperty("Query.QueryName", TFormValue::String(f.Query.QueryName));
        combo.SetProperty("Query.QueryFields", TFormValue::String(f.Query.LookupField));
        combo.SetProperty("Query.IdField", TFormValue::String(f.Query.IdField));
    } else {
        control = NameFor("edt" + f.Name, "Edit", FEdits);
        TFormObject &edit = Add("CEdit", control, controlLeft, controlTop, f.Width, kEditHeight);
        edit.SetProperty("TabOrder", Int(FTabOrder++));
        edit.SetProperty("Text", Str(QString()));
    }
    // Passes the name NameFor settled on, which may be a numbered one; the code must address the
    // control by that.
    FieldCode(f, control);
    const int width = onTop ? std::max(captionWidth, f.Width) : captionWidth + 8 + f.Width;
    const int height = onTop ? kLabelHeight + 1 + kEditHeight : kEditHeight;
    // For a caption of 60 and a control of 100 the size is 168 by 21 with the label beside, 100 by
    // 35 with it on top.
    return {Left, Top, width, height};
}

void TBuilder::Button(const QString &Caption, int Left, int Top)
{
    TFormObject &b = Add("CButton", NameFor("btn" + FromUnicode(Caption), "Button", FButtons), Left, Top,
                         kButtonWidth, kButtonHeight);
    b.SetProperty("Caption", Str(Caption));
    b.SetProperty("TabOrder", Int(FTabOrder++));
}

void TBuilder::ListButtons(int Left, int Top, int Right, bool AlignRight)
{
    const QStringList captions = Captions(O.LBCaptions);
    // The last button has no gap after it: three captions take 2 * 79 + 75 = 233. The empty case
    // is separate because the formula would give -4.
    const int rowWidth = captions.isEmpty() ? 0 : (int(captions.size()) - 1) * 79 + kButtonWidth;
    int x = AlignRight ? Right - rowWidth : Left;
    for (const QString &caption : captions) {
        Button(caption, x, Top);
        x += 79;
    }
}

// Two shapes: a collection of plain values gets a label and a list box, one with sub-fields a grid
// or list view with a column for each and no label. The size answered includes the list buttons,
// so Build can put the next field below them.
TBuilder::TControl TBuilder::PlaceArray(const TPropData &f, int Left, int Top)
{
    const bool buttons = !Captions(O.LBCaptions).isEmpty();
    if (f.Fields.isEmpty()) {
        // A label with a list box below it; the buttons go below the list, ending at its right.
        TFormObject &label = Add("CLabel", NameFor("lbl" + f.Name, "Label", FLabels), Left, Top, W(f.DisplayName),
                                 kLabelHeight);
        label.SetProperty("Caption", Str(f.DisplayName));
        label.SetProperty("Font.Color", Int(O.LabelColor));
        const int listTop = Top + kLabelHeight + 1;
        const QByteArray name = NameFor("lb" + f.Name, "ListBox", FLists);
        TFormObject &list = Add("CListBox", name, Left, listTop, f.Width, kListHeight);
        list.SetProperty("TabOrder", Int(FTabOrder++));
        if (buttons)
            ListButtons(Left, listTop + kListHeight + 4, Left + f.Width, true);
        FieldCode(f, name);
        return {Left, Top, std::max(f.Width, W(f.DisplayName)),
                kLabelHeight + 1 + kListHeight + (buttons ? 30 : 0)};
    }
    int width = 30;
    for (const TPropData &sub : f.Fields)
        width += sub.Width;
    const bool top = buttons && O.LBVPosition == 1;
    // Buttons on top push the list down by 29, a button height and the gap. The total height is
    // 229 either way.
    const int listTop = top ? Top + 29 : Top;
    const bool grid = O.ListControl == 0;
    const QByteArray name = grid ? NameFor("bgr" + FromUnicode(f.DisplayName), "ButtonGrid", FGrids)
                                 : NameFor("lst" + FromUnicode(f.DisplayName), "ListView", FViews);
    TFormObject &list = Add(grid ? "CButtonGrid" : "CListView", name, Left, listTop, width, kListHeight);
    list.SetProperty("TabOrder", Int(FTabOrder++));
    if (!grid)
        list.SetProperty("ViewStyle", TFormValue::Ident("vsReport"));
    TFormValue columns;
    columns.Type = TFormValueType::fvCollection;
    // The columns follow the order of f.Fields, and FieldCode joins the values in that same order;
    // the two must stay in step.
    for (const TPropData &sub : f.Fields) {
        TFormCollectionItem column;
        column.Properties << TFormProperty{"Caption", Str(sub.DisplayName), {}}
                          << TFormProperty{"Width", Int(sub.Width), {}};
        columns.CollectionItems << column;
    }
    list.SetProperty("Columns", columns);
    if (buttons)
        ListButtons(Left, top ? Top : listTop + kListHeight + 4, Left + width, O.LBHPosition == 1);
    FieldCode(f, name);
    return {Left, Top, width, kListHeight + (buttons ? 29 : 0)};
}

// Adds the lines that move one field between the object and its control C. The lines start with a
// blank because ObjectScript reads text in the first column as a label. Collections get load lines
// but no save lines.
void TBuilder::FieldCode(const TPropData &f, const QByteArray &C)
{
    const QByteArray &R = kObjectRef;
    const QByteArray &N = f.Name;
    const QByteArray next = " n NextItem s NextItem=\"\"";
    // Walks the keys from "" until Next answers "" again. The two blanks after f and after the
    // quit condition are required by ObjectScript for commands without an argument. The text ends
    // in "d .." so that each caller appends the control's method.
    const QByteArray loop = " f  s NextItem=" + R + '.' + N + ".Next(NextItem) q:NextItem=\"\"  d ..";
    if (f.IsArray && f.Fields.isEmpty()) {
        Load << " d .." + C + ".Items.Clear()" << next
             << loop + C + ".Items.AddObject(" + R + '.' + N + ".GetAt(NextItem),NextItem)";
        return;
    }
    if (f.IsArray) {
        // One expression per column, each reading a sub-field of the current element; with Name
        // and City the grid gets both as one string with a tilde between.
        QByteArrayList values;
        for (const TPropData &sub : f.Fields)
            values << R + '.' + N + ".GetAt(NextItem)." + sub.Name;
        if (O.ListControl == 0) {
            const QByteArray delimiter = "_\"" + DoubleQuotes("~") + "\"_";
            Load << " d .." + C + ".BeginUpdate()" << " d .." + C + ".ClearGrid()" << next
                 << loop + C + ".AddObject(" + values.join(delimiter) + ",NextItem)" << " d .." + C + ".EndUpdate()";
        } else {
            // The first column is the item's caption and the others go into its $lb list. Taking
            // the first is valid because an empty field list has returned above.
            const QByteArray caption = values.takeFirst();
            Load << " d .." + C + ".Items.BeginUpdate()" << " d .." + C + ".Items.Clear()" << next
                 << loop + C + ".Items.AddItem(" + caption + ",-1,NextItem,$lb(" + values.join(',') + "))"
                 << " d .." + C + ".Items.EndUpdate()";
        }
        return;
    }
    const QByteArray open = " s tmpOref=##class(" + f.ReferenceClass + ").%OpenId(" + R + '.' + N + ')';
    if (f.IsLookup) {
        // The query has to run first: the lines after it look up the current value among the items
        // it fills.
        Load << " ;TODO: Insert query parameters if necessary" << " d .." + C + ".ExecuteQuery()";
        if (f.IsReference) {
            Load << " n tmpOref" << open
                 << " s .." + C + ".ItemIndex=.." + C + ".Items.IndexOfObject(" + R + '.' + N + ')';
            // A reference is found and saved through the object kept with the item, a plain lookup
            // through the item's text.
            Save << " s " + R + '.' + N + "=.." + C + ".Items.GetObjects(.." + C + ".ItemIndex)";
        } else {
            Load << " s .." + C + ".ItemIndex=.." + C + ".Items.IndexOf(" + R + '.' + N + ')';
            Save << " s " + R + '.' + N + "=.." + C + ".Text";
        }
        return;
    }
    if (f.IsReference) {
        // The edit shows a field of the referenced object, not the reference itself, so no save
        // line is written.
        Load << " n tmpOref" << open << " s .." + C + ".Text=tmpOref." + f.ReferenceField;
        return;
    }
    Load << " s .." + C + ".Text=" + R + '.' + N;
    Save << " s " + R + '.' + N + "=.." + C + ".Text";
}

TWizardResult TBuilder::Build(const QByteArray &FormClassName, const QList<TPropData> &Fields)
{
    // All names are checked before anything is placed, so a refused field throws with no part of
    // the form built.
    for (const TPropData &f : Fields)
        CheckField(f);

    int largest = 0;
    for (const TPropData &f : Fields)
        largest = std::max(largest, Need(f));
    int formWidth = WizardFormWidth(largest);

    F.ClassName = "TDesignForm";
    F.Name = "DesignForm";
    const bool vertical = O.FieldsPlacement == 1;
    // While a row is open, rowTop is its top, rowHeight its tallest field and left the right edge
    // of its last field. After a collection rowTop is the bottom of that collection and rowHeight
    // is 0.
    int rowTop = 5, rowHeight = 0, left = 5;
    bool rowOpen = false, lastWasArray = false;
    int lastHeight = 0;
    for (const TPropData &f : Fields) {
        if (f.IsArray) {
            // A collection starts its own row at the left margin: below a row at 5 that is 21 high
            // it stands at 30. As the very first field it stays at 5.
            const int top = rowOpen || lastWasArray ? rowTop + rowHeight + 4 : rowTop;
            const TControl c = PlaceArray(f, 5, top);
            rowTop = top + c.Height;
            rowHeight = 0;
            left = 5;
            rowOpen = false;
            lastWasArray = true;
            lastHeight = c.Height;
            continue;
        }
        const int need = Need(f);
        int x = left, y = rowTop;
        if (lastWasArray) {
            y = rowTop + 4;
            x = 5;
            rowTop = y;
            rowHeight = 0;
        } else if (rowOpen && (vertical || need + left + 16 >= formWidth)) {
            y = rowTop + rowHeight + 4;
            x = 5;
            rowTop = y;
            rowHeight = 0;
        } else if (rowOpen) {
            x = left + 16;
        }
        const TControl c = PlaceSimple(f, x, y);
        left = c.Left + c.Width;
        rowHeight = std::max(rowHeight, c.Height);
        rowOpen = true;
        lastWasArray = false;
        lastHeight = c.Height;
    }
    // After a collection rowTop already is the bottom edge; otherwise the open row's height is
    // added. A single row at 5 that is 21 high gives 30.
    int formHeight = lastWasArray ? rowTop + 4 : rowTop + std::max(rowHeight, lastHeight) + 4;
    if (Fields.isEmpty())
        formHeight = 200;

    // Every control must fit: a list wider than the width rule gives widens the form.
    for (const TFormObject &c : std::as_const(F.Children))
        formWidth = std::max(formWidth, int(c.Property("Left")->Value.Int + c.Property("Width")->Value.Int + 5));

    // Placed after the widening above, since both button positions are measured from the form's
    // final right edge.
    const QStringList formButtons = Captions(O.MBCaptions);
    if (!formButtons.isEmpty()) {
        if (O.MBPosition == 1) {
            // A column to the right of the fields: three buttons stand at 5, 34 and 63, and the
            // form becomes at least 92 high and 90 wider.
            int y = 5;
            for (const QString &caption : formButtons) {
                Button(caption, formWidth + 10, y);
                y += 29;
            }
            formWidth += 10 + kButtonWidth + 5;
            formHeight = std::max(formHeight, y);
        } else {
            // A row that ends 5 short of the right edge: two buttons in a form 300 wide stand at
            // 141 and 220.
            int x = formWidth - 5 - ((int(formButtons.size()) - 1) * 79 + kButtonWidth);
            for (const QString &caption : formButtons) {
                Button(caption, x, formHeight);
                x += 79;
            }
            // The buttons start at the old bottom edge, so two button heights leave one of them
            // free below.
            formHeight += 2 * kButtonHeight;
        }
    }

    // Set at the end because the client size is known only once fields and buttons are placed.
    QList<TFormProperty> head{{"Left", Int(0), {}},
                              {"Top", Int(0), {}},
                              {"BorderStyle", TFormValue::Ident("bsDialog"), {}},
                              {"Caption", TFormValue::String(FormClassName), {}},
                              {"ClientHeight", Int(formHeight), {}},
                              {"ClientWidth", Int(formWidth), {}},
                              {"Position", TFormValue::Ident("poScreenCenter"), {}},
                              {"PixelsPerInch", Int(96), {}},
                              {"TextHeight", Int(13), {}}};
    F.Properties = head;
    // Both routines end with a quit, so each has at least this line even when no field added code.
    Load << " q";
    Save << " q";
    return {F, Load, Save};
}

} // namespace

// Throws ETolvanUserError when a name cannot be used in the code. The builder lives for this call
// only, and so do its references to Options and TextWidth.
TWizardResult BuildWizardForm(const QByteArray &FormClassName, const QList<TPropData> &Fields,
                              const TWizardOptions &Options, const TTextWidth &TextWidth)
{
    return TBuilder(Options, TextWidth).Build(FormClassName, Fields);
}
