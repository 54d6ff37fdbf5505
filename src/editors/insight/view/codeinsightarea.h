#pragma once

#include <functional>
#include <memory>

class TCodeInsightAdaptor;
class TInheritance;
class TClassPagesService;
class TClassSelectionService;
class TLoadedClassService;
class TStudioShell;

// Code insight of every code editor as the window sets it up: the template store (read from the
// program's folder, written under the user's data folder), the settings, and the class lookups
// completion and parameter hints read from the loaded classes (the class pages' interface for
// them), the class shown and the method selected. The services stay set while the area lives.
class TCodeInsightArea
{
public:
    // completionDelay: the milliseconds from a typed "." or "$" to the list, as the editor
    // settings say now.
    TCodeInsightArea(TStudioShell &shell, TClassPagesService &classPages, TLoadedClassService &classes,
                     TClassSelectionService &selection, std::function<int()> completionDelay);
    ~TCodeInsightArea();
    TCodeInsightArea(const TCodeInsightArea &) = delete;
    TCodeInsightArea &operator=(const TCodeInsightArea &) = delete;

    // The template store the options dialog edits.
    TCodeInsightAdaptor *Templates() const { return FTemplates.get(); }

private:
    std::unique_ptr<TCodeInsightAdaptor> FTemplates;
    std::unique_ptr<TInheritance> FInheritance;
};
