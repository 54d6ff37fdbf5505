// What the member dialogs read from the development server: projection parameter definitions,
// the classes and keys a foreign key may reference, and the projection classes.

#include "classmodel/serverops_fixture.h"
#include "editors/memberedit/memberserver.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "connection/mconnect.h"
#include "support/recordingnotifier.h"
#include "support/sampleclass.h"

#include <gtest/gtest.h>

namespace {

class MemberServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRIN_START_SESSION(Session);
        notes.Attach(Conn());
    }
    void TearDown() override { Session.Stop(); }
    TMConnect &Conn() { return *Session.Connection; }
    int Major() { return Conn().GetServerVersion(); }

    serverops::DevServerSession Session;
    testsupport::RecordingNotifier notes;
};

const TCacheParameter *Named(const QList<TCacheParameter> &list, const QByteArray &name)
{
    for (const TCacheParameter &p : list)
        if (p.Name == name)
            return &p;
    return nullptr;
}

} // namespace

TEST_F(MemberServer, ProjectionParametersArriveWithTheirTypesAndTheVariablesGo)
{
    const QList<TCacheParameter> java = LoadParameterDefinitions(Conn(), "%Projection.Java");
    const TCacheParameter *make = Named(java, "MAKE");
    ASSERT_NE(make, nullptr) << java.size();
    EXPECT_EQ(make->Type, QByteArray("BOOLEAN"));
    EXPECT_EQ(make->Default, QByteArray("0"));
    EXPECT_EQ(make->Description, QByteArray("Whether the projected files are compiled."));
    const TCacheParameter *collections = Named(java, "PRIMARYCOLLECTIONS");
    ASSERT_NE(collections, nullptr);
    EXPECT_EQ(collections->Flags, QByteArray("ENUM"));
    EXPECT_EQ(collections->Constraint, QByteArray("java.util.List,java.util.Map"));
    ASSERT_NE(Named(java, "ROOTDIR"), nullptr);
    EXPECT_EQ(Named(java, "ROOTDIR")->Type, QByteArray("STRING"));
    for (const char *var : {"TMPMOREF", "TMPPROJECTIONOREF"})
        EXPECT_EQ(Conn().GetValueRaw(QByteArray("$d(") + var + ")"), QByteArray("0")) << var;

    EXPECT_TRUE(LoadParameterDefinitions(Conn(), "%Projection.Monitor").isEmpty());
    // A class the dictionary does not have, and a name with a quote in it, give nothing and
    // leave nothing behind.
    EXPECT_TRUE(LoadParameterDefinitions(Conn(), "No.Such\")_$zu(1)_(\"").isEmpty());
    EXPECT_EQ(Conn().GetValueRaw("$d(TMPPROJECTIONOREF)"), QByteArray("0"));
}

TEST_F(MemberServer, ProjectionClassesAreTheSubclassesOfTheAbstractProjection)
{
    TMemberQueries queries(Conn(), Major());
    const QList<QByteArray> types = queries.Subclasses("%Projection.AbstractProjection");
    for (const char *t : {"%Projection.Java", "%Projection.CPP", "%Projection.Monitor"})
        EXPECT_TRUE(types.contains(t)) << t << ": " << types.join(',').constData();
    EXPECT_FALSE(types.contains("%Projection.AbstractProjection"));
}

TEST_F(MemberServer, ReferenceClassesAndTheirKeysAreReadOncePerDialog)
{
    TMemberQueries queries(Conn(), Major());
    const QList<QByteArray> classes = queries.ReferenceClasses();
    EXPECT_TRUE(classes.contains("Demo.Company"));
    EXPECT_TRUE(std::is_sorted(classes.begin(), classes.end()));
    EXPECT_EQ(queries.KeysOf("Demo.Company"), QList<QByteArray>{"NameIdx"});

    // A class with an IDKEY index: the IDKEY is not offered as a key.
    using namespace testsupport;
    auto c = Session.NewClass("Fix.Keys");
    TSampleClass b(*c, {With(&Cls::Super, "%Persistent")});
    b.Property("Code", {With(&Prop::Type, "%String")});
    b.Index("CodeKey", {With(&Idx::Properties, "Code"), With(&Idx::IdKey), With(&Idx::Unique)});
    b.Index("ByCode", {With(&Idx::Properties, "Code"), With(&Idx::Unique)});
    ASSERT_TRUE(TClassStore(Conn()).Save(*c));
    TMemberQueries first(Conn(), Major());
    EXPECT_EQ(first.KeysOf("Fix.Keys"), QList<QByteArray>{"ByCode"});

    // The same dialog asks the server once per class: a key added later shows in the next one.
    b.Index("Second", {With(&Idx::Properties, "Code")});
    ASSERT_TRUE(TClassStore(Conn()).Save(*c));
    EXPECT_EQ(first.KeysOf("Fix.Keys"), QList<QByteArray>{"ByCode"});
    TMemberQueries next(Conn(), Major());
    EXPECT_EQ(next.KeysOf("Fix.Keys"), (QList<QByteArray>{"ByCode", "Second"}));
    EXPECT_TRUE(next.KeysOf("  ").isEmpty());
}
