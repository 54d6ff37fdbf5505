// The system's own globals: a user cannot kill them whole, and system classes that were removed
// anyway come back when the server starts again.

#include "devserver/library/dictobject.h"
#include "lang_fixture.h"

using namespace devserver;

namespace {

class SystemGlobals : public langtest::LangFixture
{
protected:
    void reopen()
    {
        job.reset();
        store.reset();
        store = openSeededStore(dir.path());
        env.store = store.get();
        job = std::make_unique<Job>(env, 1, "USER");
    }
    bool defined(const QByteArray &ns, const QByteArray &cls)
    {
        return store->data(ns, dictionary::DefinitionGlobal, collation::encode({cls})) != 0;
    }
    int compiled(const QByteArray &ns, const QByteArray &cls)
    {
        return store->data(ns, dictionary::CompiledGlobal, collation::encode({cls}));
    }
};

} // namespace

TEST_F(SystemGlobals, KillingAWholeSystemGlobalIsRefused)
{
    exec("s ^%MINE=1,^%MINE(2)=2,^Mine(1)=1");
    const struct
    {
        QByteArray code;
        bool refused;
    } cases[] = {
        {"k ^oddDEF", true},
        {"k ^oddCOM", true},
        {"k ^rOBJ", true},
        {"k ^ROUTINE", true},
        {"k ^%MINE", true},
        {"k ^|\"%SYS\"|oddDEF", true},
        {"s g=\"^oddDEF\" k @g", true},
        {"k ^%MINE(2)", false},
        {"k ^Mine", false},
        {"k ^oddDEF(\"No.Such.Class\")", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code.constData());
        const QByteArray error = errorOf([&] { exec(c.code); });
        if (c.refused)
            EXPECT_TRUE(error.startsWith("<PROTECT>")) << error.constData();
        else
            EXPECT_EQ(error, QByteArray());
    }
    EXPECT_TRUE(defined("USER", "%Library.RegisteredObject"));
    EXPECT_TRUE(defined("%SYS", "%Library.RegisteredObject"));
    EXPECT_EQ(eval("$D(^%MINE)"), "1");
}

TEST_F(SystemGlobals, RemovedSystemClassesComeBackAtStartButDemoClassesDoNot)
{
    ASSERT_TRUE(defined("USER", "Demo.Person"));
    // What a server that allowed it could have left behind.
    store->begin();
    store->kill("USER", dictionary::DefinitionGlobal, collation::encode({"%Library.RegisteredObject"}));
    store->kill("%SYS", dictionary::CompiledGlobal, {});
    store->kill("USER", dictionary::DefinitionGlobal, collation::encode({"Demo.Person"}));
    store->kill("USER", dictionary::CompiledGlobal, collation::encode({"Demo.Person"}));
    store->commit();
    ASSERT_FALSE(defined("USER", "%Library.RegisteredObject"));
    ASSERT_EQ(compiled("%SYS", "%Library.SwizzleObject"), 0);

    reopen();
    EXPECT_TRUE(defined("USER", "%Library.RegisteredObject"));
    EXPECT_NE(compiled("USER", "%Library.RegisteredObject"), 0);
    EXPECT_NE(compiled("%SYS", "%Library.RegisteredObject"), 0);
    EXPECT_NE(compiled("%SYS", "%Library.SwizzleObject"), 0);
    EXPECT_FALSE(defined("USER", "Demo.Person")) << "the demo application is seeded into new namespaces only";
    EXPECT_EQ(eval("##class(%Dictionary.ClassDefinition).%ExistsId(\"%Library.RegisteredObject\")"), "1");
}
