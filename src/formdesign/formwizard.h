#pragma once

// The Form Wizard's work without windows: the property tree the user ticks, the field list taken
// from it, and the form and the two methods built from the fields. The pages in
// formdesign/view/ drive it; tests drive it with a fixed text width.

#include "classmodel/cachemembers.h"
#include "platform/forms/formobject.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TVRegistry;

// The class query that fills a lookup combo box.
struct TLookupQuery
{
    QByteArray QueryClass;
    QByteArray QueryName;
    QByteArray LookupField;
    QByteArray IdField;
    bool operator==(const TLookupQuery &) const = default;
};

// One chosen field, or an array with its chosen sub-fields.
struct TPropData
{
    QByteArray Name; // path from the data class ("Address.City"); for a sub-field the path below its array
    bool IsArray = false;
    int CollectionKind = pcNone;
    QString DisplayName;
    int Width = 121;
    bool IsReference = false;
    QByteArray ReferenceClass;
    QByteArray ReferenceField;
    bool IsLookup = false;
    TLookupQuery Query;
    QList<TPropData> Fields; // an array's sub-fields
};

// A property as the wizard offers it: own and inherited members of a class.
struct TFormWizardProperty
{
    QByteArray Name;
    QByteArray Type;
    int Collection = pcNone;
    QString Caption; // the property's parameter "CAPTION"
};

// The tree of properties on the property page. Nodes start unchecked; an object property holds a
// placeholder until it is expanded.
class TWizardTree
{
public:
    enum TState { Unchecked = 1, Checked = 2, Partly = 3 };
    struct TNode
    {
        QByteArray Name;
        QByteArray Type;
        int Collection = pcNone;
        QString Caption;
        TState State = Unchecked;
        bool Placeholder = false; // "Temporary Empty Property"
        TNode *Parent = nullptr;
        std::vector<std::unique_ptr<TNode>> Children;

        // "Lines {List}" for a collection, else the name.
        QString Text() const;
        // Holds only the placeholder: an object property not yet expanded.
        bool Unexpanded() const;
        // Names from below the root, joined by ".".
        QByteArray Path() const;
    };

    // The properties of a class, own and inherited; whether a type is a loaded class that is not
    // a data type (its properties can be shown below it).
    using TPropertySource = std::function<QList<TFormWizardProperty>(const QByteArray &ClassName)>;
    using TObjectTypeTest = std::function<bool(const QByteArray &Type)>;

    TWizardTree(TPropertySource Properties, TObjectTypeTest IsObjectType);

    // The root "Properties" with the data class's properties, except "%" names and streams.
    void Fill(const QByteArray &DataClass);
    TNode *Root() const { return FRoot.get(); }
    bool IsEmpty() const { return !FRoot || FRoot->Children.empty(); }
    // The first node of that path ("Address.City"); nullptr when none.
    TNode *Find(const QByteArray &Path) const;

    // Replaces a placeholder by the properties of the node's class, those without a collection.
    void Expand(TNode *Node);
    // A click on the node's state image.
    void Click(TNode *Node);

    // The fields the ticks choose, in display order.
    QList<TPropData> Fields() const;

private:
    void AddProperties(TNode *Parent, const QByteArray &ClassName, bool TopLevel);
    void UpdateAncestors(TNode *Node);

    TPropertySource FProperties;
    TObjectTypeTest FIsObjectType;
    std::unique_ptr<TNode> FRoot;
};

// The layout options, kept under "FormWizard" in the settings.
struct TWizardOptions
{
    bool BooleanFields = true;
    int LabelPlacement = 0;  // 0 left of the edit, 1 on top
    int FieldsPlacement = 1; // 0 horizontally, 1 vertically
    int LabelColor = 0;
    int ListControl = 1;     // 0 button grid, 1 list view
    QString LBCaptions = QStringLiteral("Add,Edit,Delete");
    int LBVPosition = 0;     // 0 bottom, 1 top
    int LBHPosition = 1;     // 0 left, 1 right
    QString MBCaptions = QStringLiteral("OK,Cancel");
    int MBPosition = 0;      // 0 bottom, 1 right

    static TWizardOptions Read(const TVRegistry &Settings);
    void Write(TVRegistry &Settings) const;
};

// What Finish builds: the form, and the code of LoadObjectData and SaveObjectData.
struct TWizardResult
{
    TFormObject Form;
    TByteLines LoadCode;
    TByteLines SaveCode;
    // The form as the design of a class holds it: a component resource "TDesignForm".
    QByteArray DesignStream() const;
};

// The width the client width rule gives for the largest need of the fields.
int WizardFormWidth(int LargestNeed);

using TTextWidth = std::function<int(const QString &Text)>;

// Builds the form of the fields. Field paths, sub-field paths, reference fields and reference
// classes go into server code: one outside its grammar is refused with ETolvanUserError before
// anything is built. A control name outside the member-name grammar, or taken already, falls back
// to the numbered name of its kind.
TWizardResult BuildWizardForm(const QByteArray &FormClassName, const QList<TPropData> &Fields,
                              const TWizardOptions &Options, const TTextWidth &TextWidth);
