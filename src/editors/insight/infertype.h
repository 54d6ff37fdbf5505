#pragma once
// Typing the segments of a split expression: from a starting type (fixed names, declared
// arguments, a literal class reference or the nearest assignment above) along the members of the
// class model to the type of the last segment.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// What inference reads from the studio: the editor's situation and the class model.
struct TInsightModel {
    bool MethodCodePage = false;    // the class editor shows its method code page
    QString CurrentClassName;       // the class open in the class editor
    QStringList LoadedClassNames;   // every class known to the studio, for $SYSTEM
    // Loads the named class; false when no such class is known.
    std::function<bool(const QString &className)> OpenClass;
    // The type of an inherited property, or nothing when the class has no such property.
    std::function<std::optional<QString>(const QString &className, const QString &name)> PropertyType;
    struct Method {
        QString ReturnType;
        QString FormalSpec;
    };
    std::function<std::optional<Method>(const QString &className, const QString &name)> FindMethod;

    // ---- What completion and parameter hints read besides (each may stay unset)
    int ServerMajorVersion = 0;
    struct Member {
        QString Name;
        QString Type;        // a property's type, a method's return type
        QString FormalSpec;  // methods
        bool IsMethod = false;
        bool ClassMethod = false;
    };
    struct ClassMembers {
        QList<Member> OwnProperties, OwnMethods, InheritedProperties, InheritedMethods;
    };
    // The members of a class, its own and those of its superclasses; nothing when the class is
    // not known or cannot be loaded.
    std::function<std::optional<ClassMembers>(const QString &className)> Members;
    // The source lines of an include routine (NAME.INC); none when it does not exist.
    std::function<QStringList(const QString &includeName)> IncludeLines;
};

struct TInferResult {
    QString TypeName;
    QString Args;          // the FormalSpec of the last method resolved, "none" when empty
    int Resolved = 0;
    bool IsClassRef = false;  // Basic: the expression starts with a quoted class name
};

// Assignments that lead back to themselves stop after this many nested right-hand sides.
inline constexpr int kMaxInferDepth = 16;

bool InferType(QStringList &segments, const QString &formalSpec, const QStringList &lines,
               const TInsightModel &model, TInferResult &result);
bool InferBasicType(QStringList &segments, const QString &formalSpec, const QStringList &lines,
                    const TInsightModel &model, TInferResult &result);
