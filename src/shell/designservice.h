#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <optional>

class TCacheClass;
class TTolvanProject;

// What the Design page (formdesign/view, TDesignArea) offers the others: Undo on the page,
// the design check before a form class is saved, the read-only state that follows the class
// pages, the reports of form classes and the regeneration of imported forms. The class pages and
// class operations are built before it: they hold it through a TServiceLink.
class TDesignService
{
public:
    virtual ~TDesignService() = default;

    // Regenerates a form class that arrived in a kpf file from its design text and the project's
    // images; why it could not, empty when done.
    virtual QString RegenerateImportedForm(TCacheClass &cls, const TTolvanProject &project) = 0;
    // With the Design page in front, undoes the last edit of the class it designs (a design edit
    // with its members is one) and shows the class's design again; false on other pages.
    virtual bool UndoDesignEdit() = 0;
    // With the Design page in front, whether the class it designs has an edit to undo and its
    // design takes changes; nothing on other pages.
    virtual std::optional<bool> CanUndoDesignEdit() const = 0;
    // The names of the reports a form class holds.
    virtual QByteArrayList FormReportNames(const QByteArray &className) = 0;
    // Before a form class is saved: its design (the one on the Design page first) must read and
    // name only sound components. False, with the reason in the status bar and the Messages
    // page, refuses the save.
    virtual bool CheckFormDesign(TCacheClass &cls) = 0;
    // The design on the Design page follows its class's pages: held read-only with them.
    virtual void SetDesignReadOnly(bool readOnly) = 0;
};
