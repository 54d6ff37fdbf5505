// The members of the Err object and of the %SYSTEM classes as completion items and types.
#include "editors/insight/systemobjects.h"

#include <gtest/gtest.h>

TEST(SystemObjects, ErrItems)
{
    TCacheSystemObjectErr err;
    QStringList items{"kept"}, inserts{"kept"};
    err.FillLists(items, inserts);
    EXPECT_EQ(items, (QStringList{"kept", "Number=property ", "Description=property ", "Source=property ",
                                  "Clear=method ", "Raise=method (number,{description},{source})"}));
    EXPECT_EQ(inserts, (QStringList{"kept", "Number", "Description", "Source", "Clear", "Raise"}));
    EXPECT_EQ(err.PropertyType("Number"), "(none)");
    EXPECT_EQ(err.PropertyType("number"), "");  // names compare case-sensitively
    EXPECT_EQ(err.PropertyType("Raise"), "");   // a method is no property
}

TEST(SystemObjects, SystemClassesFromLoadedNames)
{
    TCacheSystemObjectSystem sys(
        {"%SYSTEM.Util", "%SYSTEM.Util.Sub", "%system.Process", "User.Person", "%SYSTEM.", "%SYSTEM.SQL"});
    QStringList items, inserts;
    sys.FillLists(items, inserts);
    EXPECT_EQ(items, (QStringList{"Util=property : %SYSTEM.Util", "SQL=property : %SYSTEM.SQL"}));
    EXPECT_EQ(inserts, (QStringList{"Util", "SQL"}));
    EXPECT_EQ(sys.PropertyType("Util"), "%SYSTEM.Util");
    EXPECT_EQ(sys.PropertyType("Process"), "");
}
