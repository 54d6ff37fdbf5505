#pragma once

// Writing the values of the class editor pages back into the class model. Every check that can
// refuse an apply runs before the first field is written, so a refused apply leaves the model
// exactly as it was. Runs without a window.

#include "editors/classpages/pagevalues.h"

#include "classmodel/classnodekind.h"
#include "classmodel/memberref.h"

#include <QByteArray>

#include <functional>

// The node whose pages are applied: its kind, its class (for an inherited member the class being
// shown) and the member record (none for the class itself).
struct TPageTarget
{
    TClassNodeKind Kind = ckClass;
    TCacheClass *Class = nullptr;
    TMemberRef Member;
    bool Inherited = false;
};

// What applying asks of the rest of the studio. Unset hooks fall back to the class alone.
struct TApplyHooks
{
    // The loaded class of that name, or null (a rename must not take a loaded class's name).
    std::function<TCacheClass *(const QByteArray &Name)> FindLoadedClass;
    // Renames a loaded class (its name index follows); by default the class's SetName.
    std::function<void(TCacheClass &Class, const QByteArray &NewName)> RenameLoadedClass;
    // Whether the class or one of its superclasses has a property or method of that name; by
    // default only the class's own members are looked at.
    std::function<bool(TCacheClass &Class, const QByteArray &Name)> PropertyNameTaken;
    std::function<bool(TCacheClass &Class, const QByteArray &Name)> MethodNameTaken;
    // A class holding a designed form renamed a class, property or method: the designer follows.
    std::function<void(TCacheClass &Class, TClassNodeKind Kind, const QByteArray &OldName, const QByteArray &NewName)>
        FormRenamed;
};

class TPageApplier
{
public:
    TPageApplier(TPageVersions Versions, TApplyHooks Hooks);

    // A class name the pages accept: the whole name in the class-name grammar, package
    // included, and a last part shorter than 128 characters.
    static bool IsValidClassName(const QByteArray &Name);

    // Applies the class pages. The name is qualified for the server version first; a rename is
    // checked (grammar, loaded classes) before anything is written. One undo entry.
    void ApplyClass(TCacheClass &Class, const TClassPageValues &Values);
    void ApplyProperty(TCacheClass &Class, TCacheProperty &Property, const TPropertyPageValues &Values);
    void ApplyMethod(TCacheClass &Class, TCacheMethod &Method, const TMethodPageValues &Values);
    void ApplyParameter(TCacheClass &Class, TCacheParameter &Parameter, const TParameterPageValues &Values);
    void ApplyQuery(TCacheClass &Class, TCacheQuery &Query, const TQueryPageValues &Values);
    // No undo entry for an XData block.
    void ApplyXData(TCacheClass &Class, TCacheXData &XData, const TXDataPageValues &Values);

    // Applies the page set of Target's kind. For an inherited member, the new name is checked
    // first; then an own member is made from the page values (an override, undone as one
    // addition) and Target then refers to it, no longer inherited. Values is the record of the
    // kind's page set.
    template <class V>
    void ApplyMember(TPageTarget &Target, const V &Values);

    // Raises ETolvanUserError when Kind's member NewName may not replace OldName in Class:
    // the name grammar, and the kind's duplicate-name rule. Nothing when the name is unchanged.
    void CheckMemberRename(TCacheClass &Class, TClassNodeKind Kind, const QByteArray &OldName,
                           const QByteArray &NewName) const;

private:
    TPageVersions FVersions;
    TApplyHooks FHooks;
};
