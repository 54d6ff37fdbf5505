// A save cut off after each of its requests in turn, by a proxy that drops the connection there:
// every cut raises, leaves the model modified, and leaves on the server the previous project or
// the new one, whole.

#include "project_fixture.h"

#include "support/cutproxy.h"
#include "support/recordingnotifier.h"

using namespace projecttest;

namespace {

class ProjectCut : public ServerTest
{
};

// The project the cut saves: another title, other items, and the same pictures (their blobs are
// written in place, so their bytes are not part of the all-or-nothing).
void FillNew(TTolvanProject &p)
{
    p.AppTitle = "new";
    p.HookRoutine = "NewHook.MAC";
    p.AppLogoTime = 7;
    p.AUTO = {"Demo.New=N"};
    p.AddClass("Demo.New")->Folder = "New";
    TStringTableItem *t = p.StringTables.Add();
    t->Locale = "de";
    t->Strings = {"k=v"};
    p.AddRoutine("New.MAC");
    p.AddGlobal("NewData");
    p.AddCSP("/csp/user/new.csp")->Path = "C:\\csp\\user\\new.csp";
    p.AddImage("back.bmp")->SetData(PictureBytes(300, 2));
    p.AddIcon("main.ico")->SetData(PictureBytes(766, 3));
}

TEST_F(ProjectCut, EveryCutLeavesThePreviousOrTheNewProjectWhole)
{
    testsupport::RecordingNotifier notes{Conn()};
    const QByteArray name = "Cut";
    const auto saveOld = [&] {
        auto old = NewProject(name);
        FillSample(*old);
        old->Save(true);
    };
    const auto opened = [&] {
        auto p = NewProject(name);
        p->Open();
        return Snapshot(*p);
    };

    // One whole save through the proxy, to count its requests and see the new project.
    saveOld();
    const QByteArray before = opened();
    int saveRequests = 0;
    {
        testsupport::CutProxy proxy(Shared->Server.port());
        auto connection = Shared->Connect(proxy.port());
        notes.Attach(*connection);
        TTolvanProject p(connection.get(), name, true);
        FillNew(p);
        const int start = proxy.requests();
        p.Save();
        saveRequests = proxy.requests() - start;
    }
    const QByteArray after = opened();
    ASSERT_NE(before, after);
    ASSERT_GT(saveRequests, 3);

    for (int n = 0; n < saveRequests; ++n) {
        saveOld();
        testsupport::CutProxy proxy(Shared->Server.port());
        auto connection = Shared->Connect(proxy.port());
        notes.Attach(*connection);
        // Some requests end only at the time-out when their connection is dropped.
        connection->SetTimeOutMilliseconds(1000);
        TTolvanProject p(connection.get(), name, true);
        FillNew(p);
        p.Modified = true;
        bool afterSave = false;
        p.OnAfterSave = [&](TTolvanProject &, const QByteArray &) { afterSave = true; };
        proxy.cutAfter(proxy.requests() + n);
        EXPECT_ANY_THROW(p.Save()) << "cut after request " << n;
        EXPECT_TRUE(proxy.cut()) << n;
        EXPECT_TRUE(p.Modified) << n;
        EXPECT_FALSE(afterSave) << n;
        const QByteArray stored = opened();
        EXPECT_TRUE(stored == before || stored == after)
            << "cut after request " << n << ": " << Difference(stored, before).constData() << " / "
            << Difference(stored, after).constData();
    }
}

} // namespace
