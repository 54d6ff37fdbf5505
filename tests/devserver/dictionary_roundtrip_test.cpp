// A class saved through the dictionary objects the way the studio writes it (one member of
// every kind, a storage with an SQL map), read back the way the studio loads it, across a
// restart, then compiled and deleted.

#include "dictionary_fixture.h"

#include "devserver/library/dictobject.h"

#include <algorithm>

namespace {

using dicttest::DictionaryFixture;

// Saves a class with members of many kinds through dictionary objects, one command line per
// request, then reads back objects, nodes and streams. The long script is shared: saveShop runs
// it, and openShop puts a freshly opened class into the job's variable V, which later expressions
// use. Some tests look at the stored nodes under ^oddDEF directly, because an unset keyword and
// one set to 0 differ there. The last test needs no job and works on NodeValues, the block that
// packs a definition's keywords, following both its order of nodes and who holds a long value's
// bytes.
const QByteArray C = "CClassTestaShop";
// Both constants are names of variables in the job, joined into the command lines, not values of
// this program. The script uses this second name again for one member after another; a member
// stays in the class after the name moves on because the collection it was inserted into keeps it.
const QByteArray M = "MOREFTEMP";

// The studio's save of class Test.Shop on a version 5 server.
QList<QByteArray> saveScript()
{
    // The lines run in order against one job. The class is saved with its keywords first and the
    // members follow, many of them filled after they were inserted, so a save has to pick up what
    // was set through the member's own variable. Quotes inside a value are doubled: "A ""quoted""
    // shop" arrives as A "quoted" shop. Nodes are killed between saves, and the later saves must
    // not bring them back. The deeper storage objects name their parents in their ids, as in
    // Test.Shop:SqlStore:Map1:1:1.
    return {
        "d Delete^%apiOBJ(\"Test.Shop\")",
        "s " + C + "=##class(%Dictionary.ClassDefinition).%New(\"Test.Shop\")",
        "s " + C + ".IncludeCode=\"\"",
        "s " + C + ".SqlRoutinePrefix=\"\"",
        "s " + C + ".ClassDefinitionError=\"0\"",
        "s " + C + ".ModificationAuxiliary=\"\"",
        "s " + C + ".Dynamic=\"0\"",
        "k ^oddDEF(" + C + ".Name,28)",
        "k ^oddDEF(" + C + ".Name,39)",
        "k ^oddDEF(" + C + ".Name,37)",
        "s " + C + ".Description=\"A \"\"quoted\"\" shop\"",
        "s " + C + ".Super=\"%Persistent\"",
        "s " + C + ".ProcedureBlock=\"1\"",
        "s " + C + ".Final=0",
        "s CacheConnectSaving=" + C + ".%Save()",
        "k ^oddDEF(" + C + ".Name,61)",
        "k ^oddDEF(" + C + ".Name,23)",
        "k ^oddDEF(" + C + ".Name,21)",
        "k ^oddDEF(" + C + ".Name,42)",
        "k ^oddDEF(" + C + ".Name,33)",
        "s CacheConnectSaving=" + C + ".%Save()",
        // projection
        "s " + M + "=##class(%Dictionary.ProjectionDefinition).%New(\"Test.Shop:JavaOut\")",
        "d " + C + ".Projections.Insert(" + M + ")",
        "s " + M + ".Description=\"\"," + M + ".Name=\"JavaOut\"," + M + ".SequenceNumber=1," + M
            + ".Type=\"%Projection.Java\"",
        "d " + M + ".Parameters.SetAt(\"c:\\out\",\"ROOTDIR\")",
        "s CacheConnectClosing=" + M + ".%Close()",
        // class UDL text
        "s UDL1=##class(%Dictionary.UDLTextDefinition).%New(\"Test.Shop:Comment1\")",
        "d " + C + ".UDLTexts.Insert(UDL1)",
        "s UDL1.Name=\"Comment1\",UDL1.SequenceNumber=\"2\",UDL1.TextType=1",
        "d UDL1.Content.Write(\"// one\"_$c(13,10)_\"// two\"_$c(13,10))",
        "s CacheConnectClosing=UDL1.%Close()",
        // property with a parameter and a UDL text of its own
        "s " + M + "=##class(%Dictionary.PropertyDefinition).%New(\"Test.Shop:Title\")",
        "d " + C + ".Properties.Insert(" + M + ")",
        "s " + M + ".Type=\"%String\"," + M + ".Collection=\"\"," + M + ".Description=\"\"," + M + ".Private=0," + M
            + ".Calculated=0," + M + ".Required=1," + M + ".Final=0," + M + ".MultiDimensional=0," + M + ".Transient=0",
        "s " + M + ".InitialExpression=\"\"\"none\"\"\"",
        "d " + M + ".Parameters.SetAt(\"80\",\"MAXLEN\")",
        "d " + M + ".Parameters.SetAt(\"1\",\"AMIN\")",
        "s " + M + ".ClientName=\"\"," + M + ".NotInheritable=\"0\"," + M + ".SequenceNumber=\"3\"," + M
            + ".ReadOnly=\"0\"",
        "s UDL2=##class(%Dictionary.PropertyUDLTextDefinition).%New(\"Test.Shop:Title\")",
        "d " + M + ".UDLTexts.Insert(UDL2)",
        "s UDL2.Name=\"Note\",UDL2.SequenceNumber=\"1\",UDL2.TextType=1",
        "d UDL2.Content.Write(\"// title\"_$c(13,10))",
        "s CacheConnectClosing=" + M + ".%Close()",
        // XData, saved before it is inserted, its empty keywords killed afterwards
        "s " + M + "=##class(%Dictionary.XDataDefinition).%New(\"Layout\")",
        "s " + M + ".Name=\"Layout\"",
        "s " + M + ".Description=\"\"",
        "s " + M + ".MimeType=\"text/xml\"",
        "s " + M + ".XMLNamespace=\"\"",
        "s " + M + ".SchemaSpec=\"\"",
        "d " + M + ".Data.Write($ZCVT(\"<a>\"_$c(13,10)_\"</a>\",\"I\",\"UTF8\"))",
        "s " + M + ".Internal=1",
        "d " + M + ".%Save()",
        "d " + C + ".XDatas.Insert(" + M + ")",
        "d " + C + ".%Save()",
        "k ^oddDEF(\"Test.Shop\",\"x\",\"Layout\",17)",
        "k ^oddDEF(\"Test.Shop\",\"x\",\"Layout\",4)",
        "d " + C + ".%Save()",
        // method
        "s " + M + "=##class(%Dictionary.MethodDefinition).%New(\"Test.Shop:Total\")",
        "s " + M + ".CodeMode=\"code\"," + M + ".FormalSpec=\"a:%Integer,b:%Integer\"," + M
            + ".ReturnType=\"%Integer\"," + M + ".Description=\"Adds\"," + M + ".Private=0," + M + ".Final=0," + M
            + ".ClassMethod=1," + M + ".SqlProc=0," + M + ".ClientMethod=0",
        "d " + M + ".Implementation.WriteLine($ZCVT(\" s x=a+b\",\"I\",\"UTF8\"))",
        "d " + M + ".Implementation.WriteLine($ZCVT(\" q x\",\"I\",\"UTF8\"))",
        "s " + M + ".ProcedureBlock=\"0\"",
        "d " + C + ".Methods.Insert(" + M + ")",
        "s CacheConnectClosing=" + M + ".%Close()",
        // parameter
        "s " + M + "=##class(%Dictionary.ParameterDefinition).%New(\"Test.Shop:CAPTION\")",
        "d " + C + ".Parameters.Insert(" + M + ")",
        "s " + M + ".Final=1," + M + ".Description=\"\"," + M + ".Default=\"Shop\"",
        // query
        "s " + M + "=##class(%Dictionary.QueryDefinition).%New(\"Test.Shop:ByTitle\")",
        "d " + C + ".Queries.Insert(" + M + ")",
        "s " + M + ".Description=\"\"," + M + ".FormalSpec=\"t:%String\"," + M + ".SqlProc=0," + M
            + ".SqlQuery=\"SELECT Title FROM Test.Shop\"," + M + ".SqlView=0," + M + ".SqlViewName=\"\"," + M
            + ".Type=\"%SQLQuery\"",
        "d " + M + ".Parameters.SetAt(\"Title:%String\",\"ROWSPEC\")",
        // index
        "s " + M + "=##class(%Dictionary.IndexDefinition).%New(\"Test.Shop:TitleIdx\")",
        "d " + C + ".Indices.Insert(" + M + ")",
        "s " + M + ".Description=\"\"," + M + ".Properties=\"Title\"," + M + ".Condition=\"\"," + M + ".Data=\"\"," + M
            + ".Extent=\"0\"," + M + ".IdKey=\"0\"," + M + ".PrimaryKey=\"0\"," + M + ".Unique=\"1\"," + M
            + ".SqlName=\"\"," + M + ".Type=\"index\"," + M + ".SequenceNumber=\"7\"",
        // foreign key
        "s " + M + "=##class(%Dictionary.ForeignKeyDefinition).%New(\"Test.Shop:SelfFK\")",
        "d " + C + ".ForeignKeys.Insert(" + M + ")",
        "s " + M + ".SequenceNumber=\"8\"," + M + ".Description=\"\"," + M + ".OnDelete=\"cascade\"," + M
            + ".OnUpdate=\"\"," + M + ".Properties=\"Title\"," + M + ".ReferencedClass=\"Test.Shop\"," + M
            + ".ReferencedKey=\"TitleIdx\"," + M + ".SqlName=\"\"," + M + ".Name=\"SelfFK\"",
        // trigger
        "s " + M + "=##class(%Dictionary.TriggerDefinition).%New(\"Test.Shop:Audit\")",
        "d " + C + ".Triggers.Insert(" + M + ")",
        "s " + M + ".Code=\" s ^log=1\"," + M + ".Description=\"\"," + M + ".Event=\"INSERT\"," + M + ".Order=\"1\","
            + M + ".Time=\"AFTER\"," + M + ".SequenceNumber=\"9\"",
        "d " + M + ".%Close()",
        "k " + M,
        "s CacheConnectSaving=" + C + ".%Save()",
        // an SQL storage with one map
        "d " + C + ".Storages.Clear()",
        "s CClassStorage=##class(%Dictionary.StorageDefinition).%New(\"Test.Shop:SqlStore\")",
        "s CClassStorage.DataLocation=\"\",CClassStorage.DefaultData=\"\",CClassStorage.Description=\"\",CClassStorage.IdLocation=\"\""
        ",CClassStorage.IndexLocation=\"\",CClassStorage.Name=\"SqlStore\",CClassStorage.Type=\"%CacheSQLStorage\",CClassStorage.StreamLocation=\"\"",
        "s CClassStorage.State=\"\",CClassStorage.Final=\"0\",CClassStorage.IdExpression=\"\",CClassStorage.SqlChildSub=\"\""
        ",CClassStorage.SqlIdExpression=\"\",CClassStorage.SqlRowIdName=\"\",CClassStorage.SqlRowIdProperty=\"\",CClassStorage.SqlTableNumber=\"\""
        ",CClassStorage.SequenceNumber=\"1\"",
        "d CClassStorage.SQLMaps.Clear()",
        "s CClassStorageSqlMap=##class(%Dictionary.StorageSQLMapDefinition).%New(\"Test.Shop:SqlStore\")",
        "d CClassStorage.SQLMaps.Insert(CClassStorageSqlMap)",
        "s CClassStorageSqlMap.Condition=\"\",CClassStorageSqlMap.ConditionFields=\"\",CClassStorageSqlMap.ConditionalWithHostVars=\"0\""
        ",CClassStorageSqlMap.Global=\"^Shop\",CClassStorageSqlMap.PopulationPct=\"\",CClassStorageSqlMap.PopulationType=\"\""
        ",CClassStorageSqlMap.RowReference=\"\",CClassStorageSqlMap.Structure=\"\",CClassStorageSqlMap.Type=\"data\",CClassStorageSqlMap.Name=\"Map1\"",
        "s CacheConnectSaving=CClassStorageSqlMap.%Save()",
        "s CClassStorageSqlMapData=##class(%Dictionary.StorageSQLMapDataDefinition).%New(\"Test.Shop:SqlStore:Map1:Title\")",
        "d CClassStorageSqlMap.Data.Insert(CClassStorageSqlMapData)",
        "s CClassStorageSqlMapData.Delimiter=\"^\",CClassStorageSqlMapData.Node=\"\",CClassStorageSqlMapData.Piece=\"1\",CClassStorageSqlMapData.RetrievalCode=\"\"",
        "s CacheConnectSaving=CClassStorageSqlMapData.%Save()",
        "s CClassStorageSqlMapRow=##class(%Dictionary.StorageSQLMapRowIdSpecDefinition).%New(\"Test.Shop:SqlStore:Map1:1\")",
        "d CClassStorageSqlMap.RowIdSpecs.Insert(CClassStorageSqlMapRow)",
        "s CClassStorageSqlMapRow.Expression=\"{L1}\",CClassStorageSqlMapRow.Field=\"ID\"",
        "s CacheConnectSaving=CClassStorageSqlMapRow.%Save()",
        "s CClassStorageSqlMapSub=##class(%Dictionary.StorageSQLMapSubDefinition).%New(\"Test.Shop:SqlStore:Map1:1\")",
        "d CClassStorageSqlMap.Subscripts.Insert(CClassStorageSqlMapSub)",
        "s CClassStorageSqlMapSub.AccessType=\"\",CClassStorageSqlMapSub.Delimiter=\"\",CClassStorageSqlMapSub.Expression=\"{ID}\""
        ",CClassStorageSqlMapSub.NextCode=\"\",CClassStorageSqlMapSub.StartValue=\"\",CClassStorageSqlMapSub.StopExpression=\"\",CClassStorageSqlMapSub.StopValue=\"\"",
        "s CClassStorageSqlMapSub.DataAccess=\"\",CClassStorageSqlMapSub.LoopInitValue=\"\",CClassStorageSqlMapSub.NullMarker=\"\"",
        "s CClassStorageSqlMapInvCondSub=##class(%Dictionary.StorageSQLMapSubInvalidconditionDefinition).%New(\"Test.Shop:SqlStore:Map1:1:1\")",
        "d CClassStorageSqlMapSub.Invalidconditions.Insert(CClassStorageSqlMapInvCondSub)",
        "s CClassStorageSqlMapInvCondSub.Expression=\"{L1}<1\",CClassStorageSqlMapInvCondSub.Name=\"1\"",
        "s CacheConnectSaving=CClassStorageSqlMapInvCondSub.%Save()",
        "s CClassStorageSqlMapAccVarsSub=##class(%Dictionary.StorageSQLMapSubAccessvarDefinition).%New(\"Test.Shop:SqlStore:Map1:1:1\")",
        "d CClassStorageSqlMapSub.Accessvars.Insert(CClassStorageSqlMapAccVarsSub)",
        "s CClassStorageSqlMapAccVarsSub.Code=\"s {1D}=1\",CClassStorageSqlMapAccVarsSub.Name=\"1\",CClassStorageSqlMapAccVarsSub.Variable=\"{1D}\"",
        "s CacheConnectSaving=CClassStorageSqlMapAccVarsSub.%Save()",
        "s CacheConnectSaving=CClassStorageSqlMapSub.%Save()",
        "s CacheConnectSaving=CClassStorageSqlMap.%Save()",
        "d CClassStorage.%Save()",
        "d " + C + ".Storages.Insert(CClassStorage)",
        "d CClassStorage.%Close()",
        "s CacheConnectClosing=" + C + ".%Close()",
    };
}

class DictionaryRoundTrip : public DictionaryFixture
{
protected:
    // Needs a store without Test.Shop. A failed ASSERT ends just this helper, so the test that
    // called it goes on and may report further failures.
    void saveShop()
    {
        ASSERT_EQ(eval("##class(%Dictionary.ClassDefinition).%ExistsId(\"Test.Shop\")"), "0");
        ASSERT_EQ(script(saveScript()), QByteArray());
        // Many lines set this variable, so the check sees the status of the last save only; the
        // following one likewise sees the last close, that of the class.
        ASSERT_EQ(eval("CacheConnectSaving"), "1");
        ASSERT_EQ(eval("CacheConnectClosing"), "1");
    }
    // Puts the class into V. After a restart it has to be called again, because the new job has
    // none of the old job's variables.
    void openShop()
    {
        ASSERT_EQ(script({"s V=##class(%Dictionary.ClassDefinition).%OpenId(\"Test.Shop\")"}), QByteArray());
    }
};

TEST_F(DictionaryRoundTrip, EveryMemberKindSurvivesARestart)
{
    saveShop();
    // The job and the store are dropped and built again from the same folder, so what is checked
    // below has been read from disk.
    restart();
    openShop();

    // The header list of the load: keywords and member counts.
    const QList<QByteArray> header = list(
        "$lb(\"\",\"\",V.Super,V.Description,V.Final,\"\",V.Abstract,V.System,V.IncludeCode,V.IncludeGenerator,V.CompileAfter,"
        "V.StorageStrategy,V.SqlCategory,V.SqlRowIdName,V.SqlRowIdPrivate,V.SqlTableName,V.DdlAllowed"
        ",V.Properties.Count(),V.Methods.Count(),V.Queries.Count(),V.Parameters.Count(),V.Indices.Count(),V.Storages.Count(),"
        "V.Triggers.Count(),V.Owner,V.ForeignKeys.Count(),V.Hidden ,V.XDatas.Count() )");
    // The test has to stop here on a wrong size, because the checks below index up to 27 and would
    // read a shorter list past its end.
    ASSERT_EQ(header.size(), 28);
    EXPECT_EQ(header[2], "%Persistent");
    EXPECT_EQ(header[3], "A \"quoted\" shop");
    EXPECT_EQ(header[4], "0");
    // Elements 17 to 23 are the counts from Properties to Triggers. The message adds 1 because
    // list elements count from 1 on the server and QList indexes from 0.
    for (int i = 17; i <= 23; ++i)
        EXPECT_EQ(header[i], "1") << "count at element " << i + 1;
    EXPECT_EQ(header[25], "1");
    EXPECT_EQ(header[27], "1");
    const QList<QByteArray> more =
        list("$lb(V.ClassDefinitionError,V.Import,V.ModificationAuxiliary,V.Name,V.NoContext,V.PropertyClass,"
             "V.TimeChanged,V.TimeCreated,V.Projections.Count(),V.UDLTexts.Count(),V.Dynamic,"
             "V.SoapBindingStyle,V.SoapBodyUse)");
    ASSERT_EQ(more.size(), 13);
    EXPECT_EQ(more[3], "Test.Shop");
    EXPECT_TRUE(more[6].contains(',')) << "TimeChanged in $HOROLOG form: " << more[6].constData();
    EXPECT_EQ(more[8], "1");
    // Just the class's own text counts here; the one inserted into the property is found in the
    // property.
    EXPECT_EQ(more[9], "1");

    // Members, read as the loader reads them.
    EXPECT_EQ(
        list(
            "$lb(V.Projections.GetAt(1).Name,V.Projections.GetAt(1).Type,V.Projections.GetAt(1).Parameters.GetAt(\"ROOTDIR\"))"),
        (QList<QByteArray>{"JavaOut", "%Projection.Java", "c:\\out"}));
    // Size goes into TempStream because Read takes its length by reference, and Rewind puts the
    // stream at its start.
    EXPECT_EQ(script({"s U=V.UDLTexts.GetAt(1)", "s TempStream=U.Content.Size d U.Content.Rewind()"}), QByteArray());
    EXPECT_EQ(eval("U.Content.Read(.TempStream)"), "// one\r\n// two\r\n");
    EXPECT_EQ(script({"s " + M + "=V.Properties.GetAt(1)"}), QByteArray());
    // InitialExpression is itself source code, so its value keeps a pair of quotes: three on
    // either side in the script leave one after the job has read the literal.
    EXPECT_EQ(list("$lb(" + M + ".Name," + M + ".Type," + M + ".Required," + M + ".InitialExpression," + M
                   + ".SequenceNumber," + M + ".UDLTexts.Count())"),
              (QList<QByteArray>{"Title", "%String", "1", "\"none\"", "3", "1"}));
    // Parameters come in collation order.
    EXPECT_EQ(eval(M + ".Parameters.Next(\"\")"), "AMIN");
    // MAXLEN was set before AMIN, so insertion order would have given the reverse. Next starts
    // from an empty key and answers an empty string after the last one.
    EXPECT_EQ(eval(M + ".Parameters.Next(\"AMIN\")"), "MAXLEN");
    EXPECT_EQ(eval(M + ".Parameters.Next(\"MAXLEN\")"), "");
    EXPECT_EQ(eval(M + ".Parameters.GetAt(\"MAXLEN\")"), "80");
    EXPECT_EQ(eval(M + ".UDLTexts.GetAt(1).Name"), "Note");

    // The method's code, read in chunks of the stream.
    EXPECT_EQ(script({"s " + M + "=V.Methods.GetAt(1)",
                      "s TempStream=" + M + ".Implementation.Size d " + M + ".Implementation.Rewind()"}),
              QByteArray());
    // The two lines take 8 and 4 characters, and a line break of two follows each: 10 + 6 = 16.
    EXPECT_EQ(eval("TempStream"), "16");
    EXPECT_EQ(eval(M + ".Implementation.Read(.TempStream)"), " s x=a+b\r\n q x\r\n");
    // At the end of the stream Read answers an empty string and sets the length to -1, which is
    // how a reader's loop can tell the end from an empty chunk.
    EXPECT_EQ(eval(M + ".Implementation.Read(.TempStream)"), "");
    EXPECT_EQ(eval("TempStream"), "-1");
    EXPECT_EQ(list("$lb(" + M + ".ClassMethod," + M + ".FormalSpec," + M + ".ReturnType," + M + ".ProcedureBlock," + M
                   + ".CodeMode)"),
              (QList<QByteArray>{"1", "a:%Integer,b:%Integer", "%Integer", "0", "code"}));

    // The XData: Internal kept, the killed Description node stays killed, data line by line.
    EXPECT_EQ(eval("$d(^oddDEF(\"Test.Shop\",\"x\",\"Layout\",14))"), "1");
    // The XData was still open when node 4 was killed, and the class was saved once more
    // afterwards; that save must not write the node again.
    EXPECT_EQ(eval("$d(^oddDEF(\"Test.Shop\",\"x\",\"Layout\",4))"), "0");
    EXPECT_EQ(eval("V.XDatas.GetAt(1).MimeType"), "text/xml");
    // AtEnd is taken after each line: 0 after the opening tag and 1 after the closing one, so no
    // empty third line follows.
    EXPECT_EQ(script({"s X=V.XDatas.GetAt(1)",
                      "s l1=X.Data.ReadLine(),e1=X.Data.AtEnd,l2=X.Data.ReadLine(),e2=X.Data.AtEnd"}),
              QByteArray());
    EXPECT_EQ(list("$lb(l1,e1,l2,e2)"), (QList<QByteArray>{"<a>", "0", "</a>", "1"}));

    EXPECT_EQ(list("$lb(V.Parameters.GetAt(1).Name,V.Parameters.GetAt(1).Default,V.Parameters.GetAt(1).Final)"),
              (QList<QByteArray>{"CAPTION", "Shop", "1"}));
    EXPECT_EQ(
        list(
            "$lb(V.Queries.GetAt(1).Type,V.Queries.GetAt(1).SqlQuery,V.Queries.GetAt(1).Parameters.GetAt(\"ROWSPEC\"))"),
        (QList<QByteArray>{"%SQLQuery", "SELECT Title FROM Test.Shop", "Title:%String"}));
    EXPECT_EQ(list("$lb(V.Indices.GetAt(1).Properties,V.Indices.GetAt(1).Unique,V.Indices.GetAt(1).SequenceNumber)"),
              (QList<QByteArray>{"Title", "1", "7"}));
    EXPECT_EQ(
        list("$lb(V.ForeignKeys.GetAt(1).Name,V.ForeignKeys.GetAt(1).OnDelete,V.ForeignKeys.GetAt(1).ReferencedKey)"),
        (QList<QByteArray>{"SelfFK", "cascade", "TitleIdx"}));
    // The leading space of the code must survive, since a line of code without it would begin with
    // a label.
    EXPECT_EQ(list("$lb(V.Triggers.GetAt(1).Name,V.Triggers.GetAt(1).Code,V.Triggers.GetAt(1).Time)"),
              (QList<QByteArray>{"Audit", " s ^log=1", "AFTER"}));

    // The storage and its SQL map, through the getters of the new dialect.
    const QByteArray s = "V.Storages.GetAt(1)";
    EXPECT_EQ(list("$lb(" + s + ".Name," + s + ".Type," + s + ".SQLMaps.Count()," + s + ".Data.Count())"),
              (QList<QByteArray>{"SqlStore", "%CacheSQLStorage", "1", "0"}));
    const QByteArray map = s + ".SQLMaps.GetAt(1)";
    EXPECT_EQ(list("$lb(" + map + ".Name," + map + ".Global," + map + ".Type," + map + ".Data.Count()," + map
                   + ".RowIdSpecs.Count()," + map + ".Subscripts.Count())"),
              (QList<QByteArray>{"Map1", "^Shop", "data", "1", "1", "1"}));
    // The script never sets the Name of this data entry; Title comes from the last part of its id,
    // Test.Shop:SqlStore:Map1:Title.
    EXPECT_EQ(list("$lb(" + map + ".Data.GetAt(1).Name," + map + ".Data.GetAt(1).Piece," + map
                   + ".RowIdSpecs.GetAt(1).Field)"),
              (QList<QByteArray>{"Title", "1", "ID"}));
    const QByteArray sub = map + ".Subscripts.GetAt(1)";
    // These two lie deepest, in collections of a subscript of a map of a storage, so the whole
    // chain of parents has to be restored for them to be found.
    EXPECT_EQ(list("$lb(" + sub + ".Expression," + sub + ".Invalidconditions.GetAt(1).Expression," + sub
                   + ".Accessvars.GetAt(1).Variable)"),
              (QList<QByteArray>{"{ID}", "{L1}<1", "{1D}"}));

    // Compiled as the studio compiles it, then deleted.
    out.terminal.clear();
    // The result variable goes by reference and must come back 0, the answer for a compile without
    // errors; the test with a missing code line gets 1.
    exec("d CompileList^%apiOBJ(\"Test.Shop\",\"ck\",.MArCompileResult)");
    EXPECT_EQ(eval("MArCompileResult"), "0") << out.terminal.constData();
    EXPECT_EQ(eval("V.Storages.Count()"), "1"); // its own SQL storage, no Default added
    EXPECT_EQ(script({"d Delete^%apiOBJ(\"Test.Shop\")"}), QByteArray());
    EXPECT_EQ(eval("##class(%Dictionary.ClassDefinition).%ExistsId(\"Test.Shop\")"), "0");
    EXPECT_EQ(eval("$d(^oddCOM(\"Test.Shop\"))"), "0");
}

// Servers before 4.2: the old member classes, a storage with its SQL binding and an SQL map
// saved by its own id, read back with the old property names.
TEST_F(DictionaryRoundTrip, OldDialectMembersAndSqlBinding)
{
    // The map in A is put into no collection: its id Test.Old:Default:Map1 alone ties it to the
    // storage, and the binding must still count it later. The value object is the opposite case,
    // inserted into ValueList with the returned status kept in MOREFTEMP. The property and the
    // index are filled after they were inserted, and the storage is saved on its own before the
    // class takes it at position 1.
    EXPECT_EQ(
        script({
            "s C=##class(%Dictionary.ClassDefinition).%New(\"Test.Old\")",
            "s C.Super=\"%Persistent\"",
            "s CacheConnectSaving=C.%Save()",
            "s M=##class(%PropertyDefinition).%New(\"Test.Old:Title\")",
            "d C.Properties.Insert(M)",
            "s M.Type=\"%String\",M.Collection=\"\",M.Description=\"\",M.Private=0,M.Calculated=0,M.Required=0,M.Final=0,"
            "M.MultiDimensional=0,M.Transient=0",
            "s M=##class(%IndexDefinition).%New(\"Test.Old:TitleIdx\")",
            "d C.Indices.Insert(M)",
            "s M.Attributes=\"Title\",M.ClassName=\"Test.Old\",M.Condition=\"\",M.Description=\"\",M.Data=\"\",M.Extent=0,"
            "M.IdKey=0,M.PrimaryKey=0,M.Unique=1",
            "s CacheConnectSaving=C.%Save()",
            "d C.Storages.Clear()",
            "s CClassStorage=##class(%StorageDefinition).%New(\"Test.Old:Default\")",
            "s CClassStorage.DataLocation=\"^OldD\",CClassStorage.DefaultData=\"\",CClassStorage.Description=\"\","
            "CClassStorage.IdLocation=\"\",CClassStorage.IndexLocation=\"\",CClassStorage.Name=\"Default\","
            "CClassStorage.Type=\"%CacheSQLStorage\"",
            "d CClassStorage.%Save()",
            "s CClassSQLStorage=##class(%StorageSQLDefinition).%New(\"Test.Old:Default\")",
            "s CClassSQLStorage.Global=\"^Old\",CClassSQLStorage.IdExpression=\"\",CClassSQLStorage.NodeStructure=\"\","
            "CClassSQLStorage.RowIdName=\"ID\",CClassSQLStorage.TableNumber=\"\",CClassSQLStorage.StorageType=\"\"",
            "s CacheConnectSaving=CClassSQLStorage.%Save()",
            "s CClassStorage.SQLBinding=CClassSQLStorage",
            "s A=##class(%StorageSQLMapDefinition).%New(\"Test.Old:Default:Map1\")",
            "s A.Global=\"^Old\",A.PopulationPct=\"\",A.PopulationType=\"\",A.Structure=\"\",A.Type=\"data\"",
            "s CacheConnectSaving=A.%Save()",
            "s D=##class(%StorageDataDefinition).%New(\"Test.Old:Default:Data1\")",
            "s D.Location=\"\",D.Structure=\"listnode\",D.Subscript=\"\",D.Type=\"\",D.Value=\"\"",
            "s DV=##class(%StorageDataValueDefinition).%New(\"Test.Old:Default:Data1:1\")",
            "s DV.Value=\"Title\"",
            "s MOREFTEMP=D.ValueList.Insert(DV)",
            "d DV.%Save()",
            "d CClassStorage.DataDefinitions.InsertAt(D,1)",
            "d D.%Save()",
            "d C.Storages.InsertAt(CClassStorage,1)",
            "s CacheConnectClosing=C.%Close()",
        }),
        QByteArray());
    EXPECT_EQ(eval("MOREFTEMP"), "1");
    exec("s V=##class(%Dictionary.ClassDefinition).%OpenId(\"Test.Old\"),S=V.Storages.GetAt(1)");
    // The + turns a missing binding into 0, so $S then answers 0 and does not ask an empty
    // reference for its Maps. StateSerial was never set and reads as an empty string.
    EXPECT_EQ(
        list(
            "$lb(V.Indices.GetAt(1).Attributes,V.Indices.GetAt(1).ClassName,S.StateSerial,S.DataLocation,"
            "$S(+S.SQLBinding:S.SQLBinding.Maps.Count(),1:0),S.DataDefinitions.Count(),S.DataDefinitions.GetAt(1).ValueList.Count())"),
        (QList<QByteArray>{"Title", "Test.Old", "", "^OldD", "1", "1", "1"}));
    // StorageName was not set either; Default comes from the middle part of the map's id.
    EXPECT_EQ(
        list(
            "$lb(S.SQLBinding.Global,S.SQLBinding.RowIdName,S.SQLBinding.Maps.GetAt(1).Name,S.SQLBinding.Maps.GetAt(1).StorageName,"
            "S.DataDefinitions.GetAt(1).ValueList.GetAt(1).Value)"),
        (QList<QByteArray>{"^Old", "ID", "Map1", "Default", "Title"}));
}

// Tri-state keywords: set to 0 the node exists; not set it does not, also after a second save;
// a keyword killed between two saves stays killed.
// A class saved through the dictionary keeps the numbers its client gives, none included; the
// storage the compiler adds is numbered after the class's highest, as the XML loader would number
// it at that place, and so is what the compiler puts inside it.
TEST_F(DictionaryRoundTrip, TheCompilersStorageIsNumberedAfterTheClassesMembers)
{
    ASSERT_EQ(script({"s c=##class(%Dictionary.ClassDefinition).%New(\"Test.Numbered\"),c.Super=\"%Persistent\"",
                      "s p=##class(%Dictionary.PropertyDefinition).%New(\"Test.Numbered:Given\"),p.SequenceNumber=4",
                      "d c.Properties.Insert(p)",
                      "d c.Methods.Insert(##class(%Dictionary.MethodDefinition).%New(\"Test.Numbered:Run\"))",
                      "s sc=c.%Save()", "d CompileList^%apiOBJ(\"Test.Numbered\",\"ck\",.MArCompileResult)"}),
              QByteArray());
    ASSERT_EQ(eval("MArCompileResult"), QByteArray("0"));
    const auto number = [&](const QByteArray &kind, const QByteArray &id) {
        return eval("##class(%Dictionary." + kind + "Definition).%OpenId(\"Test.Numbered||" + id
                    + "\").SequenceNumber");
    };
    EXPECT_EQ(number("Property", "Given"), QByteArray("4"));
    // A member without a number reads as 0 and is not renumbered by the compile.
    EXPECT_EQ(number("Method", "Run"), QByteArray("0"));
    // The highest number in the class is 4, so the storage gets 5.
    EXPECT_EQ(number("Storage", "Default"), QByteArray("5"));
}

TEST_F(DictionaryRoundTrip, KeywordNodesFollowWhatTheClassSetsItself)
{
    saveShop();
    // The second field is what $d answers: 1 for a node with a value, 0 for no node. Nodes 61, 23,
    // 21, 42 and 33 were killed by the script between its first two saves, and 28 before the
    // first; the saves that followed must have left them out.
    const struct
    {
        int node;
        const char *data;
    } cases[] = {{46, "1"}, {7, "1"},  {61, "0"}, {21, "0"}, {23, "0"},
                 {42, "0"}, {33, "0"}, {28, "0"}, {60, "1"}, {4, "1"}};
    for (const auto &c : cases)
        EXPECT_EQ(eval("$d(^oddDEF(\"Test.Shop\"," + QByteArray::number(c.node) + "))"), c.data) << "node " << c.node;
    EXPECT_EQ(eval("$d(^oddDEF(\"Test.Shop\"))"), "11");
    // A keyword set to 0 is stored as 0, which is different from having no node.
    EXPECT_EQ(eval("^oddDEF(\"Test.Shop\",7)"), "0");

    openShop();
    // System and Abstract were not set by the script, so they read as empty strings, while Final
    // reads as the 0 it was given.
    EXPECT_EQ(list("$lb(V.ProcedureBlock,V.Final,V.System,V.Abstract)"), (QList<QByteArray>{"1", "0", "", ""}));
    // The studio's step: open existing, kill the description node, save again.
    EXPECT_EQ(script({"k ^oddDEF(V.Name,4)", "s sc=V.%Save()"}), QByteArray());
    EXPECT_EQ(eval("sc"), "1");
    // V was opened while the node was there; saving it must not write the description back from
    // the object.
    EXPECT_EQ(eval("$d(^oddDEF(\"Test.Shop\",4))"), "0");
    EXPECT_EQ(eval("$d(^oddDEF(\"Test.Shop\",46))"), "1");
}

// A keyword set to its unset value leaves no node, whoever sets it; a trigger's event and time
// are kept in upper case.
TEST_F(DictionaryRoundTrip, KeywordsAtTheirDefaultLeaveNoNode)
{
    // Run and Twice differ just in name and CodeMode, so node 11 shows which value counts as
    // unset. The trigger's event and time are given in small letters to see them changed.
    EXPECT_EQ(script({"s c=##class(%Dictionary.ClassDefinition).%New(\"Test.Plain\")",
                      "s m=##class(%Dictionary.MethodDefinition).%New(\"Test.Plain:Run\") d c.Methods.Insert(m)",
                      "s m.CodeMode=\"code\"",
                      "s e=##class(%Dictionary.MethodDefinition).%New(\"Test.Plain:Twice\") d c.Methods.Insert(e)",
                      "s e.CodeMode=\"expression\"",
                      "s t=##class(%Dictionary.TriggerDefinition).%New(\"Test.Plain:Audit\") d c.Triggers.Insert(t)",
                      "s t.Event=\"update\",t.Time=\"after\"",
                      "s sc=c.%Save()"}),
              QByteArray());
    EXPECT_EQ(eval("sc"), "1");
    EXPECT_EQ(eval("$d(^oddDEF(\"Test.Plain\",\"m\",\"Run\",11))"), "0");
    // Without a node the keyword still answers its default, so a reader of the property cannot
    // tell that nothing was stored.
    EXPECT_EQ(eval("##class(%Dictionary.MethodDefinition).%OpenId(\"Test.Plain||Run\").CodeMode"), "code");
    EXPECT_EQ(eval("^oddDEF(\"Test.Plain\",\"m\",\"Twice\",11)"), "expression");
    EXPECT_EQ(eval("^oddDEF(\"Test.Plain\",\"t\",\"Audit\",6)_\"/\"_^oddDEF(\"Test.Plain\",\"t\",\"Audit\",8)"),
              "UPDATE/AFTER");
    // Back to the default: the node goes.
    EXPECT_EQ(script({"s e=##class(%Dictionary.MethodDefinition).%OpenId(\"Test.Plain||Twice\")",
                      "s e.CodeMode=\"code\" s sc=e.%Save()"}),
              QByteArray());
    // The node existed after the first save; setting the default has to delete it and not merely
    // skip writing it.
    EXPECT_EQ(eval("$d(^oddDEF(\"Test.Plain\",\"m\",\"Twice\",11))"), "0");
}

TEST_F(DictionaryRoundTrip, OpeningSavingAndDeletingByIdAndStatus)
{
    saveShop();
    // Opening a definition that does not exist answers an empty string and raises no error.
    // %ExistsId takes the id as it is, %Exists takes it inside a list. Member ids join class and
    // name with two bars, while %ParameterDefinition accepts a dot, so Test.Shop.CAPTION must be
    // split at the last dot into Test.Shop and CAPTION.
    const struct
    {
        const char *expression;
        const char *answer;
    } cases[] = {
        {"##class(%Dictionary.ClassDefinition).%OpenId(\"Test.Nothing\")", ""},
        {"##class(%Dictionary.ClassDefinition).%ExistsId(\"Test.Shop\")", "1"},
        {"##class(%Dictionary.MethodDefinition).%Exists($lb(\"Test.Shop||Total\"))", "1"},
        {"##class(%Dictionary.MethodDefinition).%Exists($lb(\"Test.Shop||Nope\"))", "0"},
        {"##class(%Dictionary.MethodDefinition).%OpenId(\"Test.Shop||Total\").FormalSpec", "a:%Integer,b:%Integer"},
        {"##class(%Dictionary.MethodDefinition).%OpenId(\"Test.Shop||Nope\")", ""},
        {"##class(%ParameterDefinition).%OpenId(\"Test.Shop.CAPTION\").Default", "Shop"},
        {"##class(%ParameterDefinition).%OpenId(\"Test.Shop.CAPTION\").ClassName", "Test.Shop"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval(c.expression), c.answer) << c.expression;

    // A class that already exists cannot be made anew; the error reads as text.
    EXPECT_EQ(script({"s N=##class(%Dictionary.ClassDefinition).%New(\"Test.Shop\")", "s sc=N.%Save()"}), QByteArray());
    // The plus reduces the status to a number: 1 for success, 0 for a failure, whose status
    // carries more than the number.
    EXPECT_EQ(eval("+sc"), "0");
    EXPECT_TRUE(eval("$system.Status.GetErrorText(sc)").contains("Test.Shop"));
    EXPECT_EQ(script({"s N=##class(%Dictionary.ClassDefinition).%New(\"Bad Name\")", "s sc=N.%Save()"}), QByteArray());
    EXPECT_EQ(eval("+sc"), "0");
    // Nor can one whose name differs from it only in letter case.
    EXPECT_EQ(script({"s N=##class(%Dictionary.ClassDefinition).%New(\"TEST.shop\")", "s sc=N.%Save()"}), QByteArray());
    EXPECT_EQ(eval("+sc"), "0");
    EXPECT_TRUE(eval("$system.Status.GetErrorText(sc)").contains("differs only in letter case from the class 'Test.Shop'"));
    // The refused save must leave nothing under the second spelling.
    EXPECT_EQ(eval("$d(^oddDEF(\"TEST.shop\"))"), "0");

    // A definition goes only into the collection of its kind.
    EXPECT_EQ(
        script({"s c=##class(%Dictionary.ClassDefinition).%OpenId(\"Test.Shop\")",
                "s p=##class(%Dictionary.PropertyDefinition).%New(\"Test.Shop:Stray\")", "s sc=c.Methods.Insert(p)"}),
        QByteArray());
    EXPECT_EQ(eval("+sc"), "0");
    // The 1 is the class's own method Total; the refused property was not added.
    EXPECT_EQ(eval("c.Methods.Count()"), "1");

    // A method opened by its id and saved changes the class it belongs to.
    EXPECT_EQ(script({"s m=##class(%Dictionary.MethodDefinition).%OpenId(\"Test.Shop||Total\")",
                      "s m.Description=\"Sum\"", "s sc=m.%Save()"}),
              QByteArray());
    EXPECT_EQ(eval("sc"), "1");
    EXPECT_EQ(eval("##class(%Dictionary.ClassDefinition).%OpenId(\"Test.Shop\").Methods.GetAt(1).Description"), "Sum");

    EXPECT_EQ(script({"d Delete^%apiOBJ(\"Test.Shop\")"}), QByteArray());
    // 0 also rules out nodes left below the class, which would answer 10.
    EXPECT_EQ(eval("$d(^oddDEF(\"Test.Shop\"))"), "0");
    EXPECT_EQ(eval("##class(%Dictionary.ClassDefinition).%ExistsId(\"Test.Shop\")"), "0");
}

TEST_F(DictionaryRoundTrip, ACodeLineMissingFromTheStoreLeavesTheMethodUnreadableAndTheClassUncompiled)
{
    saveShop();
    // An expression that opens the class anew each time it is used, so a node changed by hand is
    // seen by the next request.
    const QByteArray total = "##class(%Dictionary.ClassDefinition).%OpenId(\"Test.Shop\").Methods.GetAt(1)";
    // Compiles and answers the result variable left in the job; the terminal text comes back
    // through the reference, for the checks and their messages.
    const auto compiled = [this](QByteArray &text) {
        text = terminal("d CompileList^%apiOBJ(\"Test.Shop\",\"ck\",.MArCompileResult)");
        return eval("MArCompileResult");
    };
    QByteArray text;
    // This first compile has to succeed: it leaves a compiled form, without which the later check
    // that a failed compile removes it would prove nothing.
    ASSERT_EQ(compiled(text), "0") << text.constData();
    // The code ends with a line break, so its two lines are stored as three, the last one empty.
    ASSERT_EQ(eval("^oddDEF(\"Test.Shop\",\"m\",\"Total\",30)"), "3");

    // The count promises three lines; the second is gone, as after a damaged write.
    exec("k ^oddDEF(\"Test.Shop\",\"m\",\"Total\",30,2)");
    const QByteArray missing = "*^oddDEF(\"Test.Shop\",\"m\",\"Total\",30,2)";
    EXPECT_EQ(eval("##class(%Dictionary.ClassDefinition).%ExistsId(\"Test.Shop\")"), "1");
    EXPECT_EQ(eval(total + ".Name"), "Total");
    EXPECT_EQ(eval(total + ".FormalSpec"), "a:%Integer,b:%Integer");
    const QByteArray error = errorOf([&] { eval(total + ".Implementation.Size"); });
    EXPECT_TRUE(error.startsWith("<UNDEFINED>") && error.endsWith(missing)) << error.constData();
    EXPECT_EQ(compiled(text), "1");
    EXPECT_TRUE(text.contains("\r\nERROR #5002: ObjectScript error: <UNDEFINED> " + missing)) << text.constData();
    // The compiled form of the earlier, successful compile is gone as well, so no old code stays
    // behind for the damaged class.
    EXPECT_EQ(eval("$d(^oddCOM(\"Test.Shop\"))"), "0");

    // The line put back, the stream reads whole again.
    exec("s ^oddDEF(\"Test.Shop\",\"m\",\"Total\",30,2)=\" q x\"");
    // The node holds the line without its break and the stream adds it: 10 + 6 = 16 again.
    EXPECT_EQ(eval(total + ".Implementation.Size"), "16");

    // A damaged class can still be deleted.
    exec("k ^oddDEF(\"Test.Shop\",\"m\",\"Total\",30,1)");
    // Makes sure that the class really is damaged, so the delete below is tested against a method
    // that cannot be read.
    ASSERT_FALSE(errorOf([&] { eval(total + ".Implementation.Size"); }).isEmpty());
    EXPECT_EQ(script({"d Delete^%apiOBJ(\"Test.Shop\")"}), QByteArray());
    EXPECT_EQ(eval("##class(%Dictionary.ClassDefinition).%ExistsId(\"Test.Shop\")"), "0");
}

// A definition's keywords packed into one block: setting one again with a longer, shorter or
// empty value, or removing one, leaves its neighbours whole and the nodes in order.
TEST(DictionaryKeywordBlock, ValuesStayWholeAndInNodeOrderThroughEveryChange)
{
    using devserver::dictionary::NodeValues;
    NodeValues values;
    // Lists the block as node=value in the order forEach visits it, so one comparison covers
    // order, values and stray entries. A value arrives as a view and is copied out before the
    // block changes.
    auto all = [&] {
        QList<QByteArray> seen;
        values.forEach([&](int node, QByteArrayView v) { seen << QByteArray::number(node) + '=' + v.toByteArray(); });
        return seen.join(' ');
    };
    struct Step
    {
        const char *what;
        std::function<void()> change;
        QByteArray expected;
    };
    // The steps share one block and each builds on the one before, so their order cannot be
    // changed without new expected texts. Setting 22, 4 and 63 must list 4, 22, 63. The value with
    // bytes 0 and 1 is built with its length, because a plain literal would end at the zero byte.
    const std::vector<Step> steps = {
        {"set out of order",
         [&] {
             values.insert(22, "a value");
             values.insert(4, "x");
             values.insert(63, "66000,1");
         },
         "4=x 22=a value 63=66000,1"},
        {"longer in the middle", [&] { values.insert(22, "a much longer value than before"); },
         "4=x 22=a much longer value than before 63=66000,1"},
        {"shorter first", [&] { values.insert(4, ""); }, "4= 22=a much longer value than before 63=66000,1"},
        {"removed in the middle", [&] { EXPECT_TRUE(values.remove(22)); }, "4= 63=66000,1"},
        {"removing what is not there",
         [&] {
             // 22 went in the step before and 99 has not been set yet: one lies between the
             // remaining nodes, the other behind them.
             EXPECT_FALSE(values.remove(22));
             EXPECT_FALSE(values.remove(99));
         },
         "4= 63=66000,1"},
        {"set after the last", [&] { values.insert(99, QByteArray("\0\1", 2)); },
         "4= 63=66000,1 99=" + QByteArray("\0\1", 2)},
        // Nodes and lengths take more bytes past 127 and past 16383.
        {"a node and lengths past one byte",
         [&] {
             // Node 300 and length 200 are past 127, length 70000 is past 16383. Growing 63 last
             // also pushes 99 and 300 back, and both must come out unchanged.
             values.insert(300, QByteArray(200, 'v'));
             values.insert(63, QByteArray(70000, 'w'));
         },
         "4= 63=" + QByteArray(70000, 'w') + " 99=" + QByteArray("\0\1", 2) + " 300=" + QByteArray(200, 'v')},
        {"shorter again behind a long one", [&] { values.insert(99, "z"); },
         "4= 63=" + QByteArray(70000, 'w') + " 99=z 300=" + QByteArray(200, 'v')},
    };
    for (const Step &step : steps) {
        step.change();
        EXPECT_EQ(all(), step.expected) << step.what;
    }
    // An empty value is still a present one: contains tells it from a missing node, while value
    // answers an empty array for both.
    EXPECT_TRUE(values.contains(4));
    EXPECT_EQ(values.value(4), QByteArray());
    EXPECT_EQ(values.value(63), QByteArray(70000, 'w'));
    EXPECT_FALSE(values.contains(22));
    EXPECT_FALSE(values.find(5).has_value());
    EXPECT_EQ(values.value(1000), QByteArray());
    // Emptying the block node by node, then setting 7, checks that it can be used again after the
    // last value has gone.
    for (int node : {4, 63, 99, 300})
        EXPECT_TRUE(values.remove(node)) << node;
    EXPECT_EQ(all(), QByteArray());
    values.insert(7, "again");
    EXPECT_EQ(all(), "7=again");

    // A long value is held, not copied: the bytes handed in are the bytes handed out, through
    // changes of the keywords around it, and its reference is given back when it is replaced
    // or the block goes.
    const QByteArray description(NodeValues::LongValueBytes + 1, 'd');
    {
        // The inner scope ends the block's life before the final check, so that its destructor has
        // given the reference back by then.
        NodeValues held;
        held.insert(4, description);
        held.insert(2, "before");
        held.insert(63, "after");
        // Nodes 2 and 63 were added after node 4, on both sides of it, and the long value must
        // still be the caller's own bytes.
        EXPECT_TRUE(held.value(4).isSharedWith(description));
        EXPECT_EQ(held.find(4)->data(), description.constData());
        int shared = 0;
        // Adds 1 just when node 4 is handed out still sharing its bytes, so a total of 1 also
        // shows that it is visited once.
        held.forEachValue([&](int node, const QByteArray &v) { shared += node == 4 && v.isSharedWith(description); });
        EXPECT_EQ(shared, 1);
        held.insert(4, "short");
        // isDetached is true when no other QByteArray shares the bytes, so the replaced value's
        // reference must be gone at once.
        EXPECT_TRUE(description.isDetached());
        EXPECT_EQ(held.value(4), "short");
        held.insert(4, description);
        held.insert(5, QByteArrayView(description)); // a view's bytes are copied once
        EXPECT_FALSE(held.value(5).isSharedWith(description));
        EXPECT_EQ(held.value(5), description);
        // Node 2 lies before the long value in node order; after its removal node 4 must still
        // find its bytes.
        EXPECT_TRUE(held.remove(2));
        EXPECT_EQ(held.value(4), description);
        // Node 4 holds the reference again. Node 5 does not count, since it has its own copy.
        EXPECT_FALSE(description.isDetached());
    }
    EXPECT_TRUE(description.isDetached());
}

} // namespace
