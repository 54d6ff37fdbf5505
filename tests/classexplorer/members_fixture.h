#pragma once

// A development server with the class explorer and its inheritance model on one connection, for
// the suites of members and of the hierarchy view. What they tell and ask goes to the recorder
// (notes), which answers Yes/No/Cancel questions No.

#include "editors/classexplorer/classexplorer.h"
#include "workspace/inheritance.h"
#include "workspace/objectlocks.h"

#include "connection/blob_devserver_fixture.h"

namespace testsupport {

class InheritanceDevServer : public ConnectedDevServer
{
protected:
    void SetUp() override
    {
        ConnectedDevServer::SetUp();
        notes.choice = TNotifier::TAnswer::No;
        explorer.ReadServerMajorVersion();
    }
    // A class definition on the server with that superclass list.
    void MakeClass(const QByteArray &name, const QByteArray &super)
    {
        conn.ExecuteRaw("s c=##class(%Dictionary.ClassDefinition).%New() s c.Name=\"" + name + "\",c.Super=\"" + super
                     + "\" d c.%Save()");
        conn.KillVarRaw("c");
    }
    TClassNode *Root(const QByteArray &name) { return explorer.Tree().FindClassTreeNode(ckClass, name, nullptr, name); }
    // Lists the classes and makes the named one current (read from the server); null when it
    // cannot be selected.
    TCacheClass *SelectClass(const QByteArray &name)
    {
        explorer.LoadClassList();
        if (!explorer.Select(Root(name)))
            return nullptr;
        return explorer.FindLoadedClass(name);
    }

    TObjectLocks locks{conn};
    TClassExplorer explorer{conn, locks, notes};
    TInheritance inheritance{explorer.Workspace(), notes};
};

} // namespace testsupport
