/*
 * Checks where the settings file lives and how registry-style keys turn into its group names. The
 * first test nests two overrides of the environment variable and shows that path and contents
 * follow the one in force; the second runs key pairs through a table.
 */
#include "platform/settingsfile.h"

#include "support/scopedenvdir.h"
#include <gtest/gtest.h>

namespace {

TEST(SettingsFile, FollowsXdgConfigHomeAtEveryCall)
{
    testsupport::ScopedEnvDir first("XDG_CONFIG_HOME");
    EXPECT_EQ(SettingsFilePath(), first.path() + "/Tolvan Developer/Kestrin.ini");
    {
        auto settings = OpenSettingsFile();
        settings->setValue("KVTRNCLI/Aliases/LastLogon", "ann");
        settings->sync();
        EXPECT_EQ(settings->format(), QSettings::IniFormat);
    }
    {
        testsupport::ScopedEnvDir second("XDG_CONFIG_HOME");
        EXPECT_EQ(SettingsFilePath(), second.path() + "/Tolvan Developer/Kestrin.ini");
        EXPECT_FALSE(OpenSettingsFile()->contains("KVTRNCLI/Aliases/LastLogon"));
    }
    // The inner override has ended with its block, so the first directory counts again, and the
    // value synced there is found.
    EXPECT_EQ(OpenSettingsFile()->value("KVTRNCLI/Aliases/LastLogon").toString(), "ann");
}

TEST(SettingsFile, RegistryKeysBecomeGroups)
{
    // The company prefix matches regardless of case, but only as a whole key part: "Tolvan
    // DeveloperX" keeps its full path.
    const struct
    {
        const char *key;
        const char *group;
    } cases[] = {
        {"Software\\Tolvan Developer", ""},
        {"software\\tolvan developer\\", ""},
        {"Software\\Tolvan Developer\\KVTRNCLI\\Aliases", "KVTRNCLI/Aliases"},
        {"Software\\Tolvan Developer\\MainWindow", "MainWindow"},
        {"Software\\Tolvan Developer\\\\Toolbars\\", "Toolbars"},
        {"Software\\Tolvan DeveloperX\\A", "Software/Tolvan DeveloperX/A"},
        {"KVTRNCLI\\Aliases", "KVTRNCLI/Aliases"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RegistryKeyToGroup(c.key), QString(c.group)) << c.key;
    EXPECT_EQ(SettingsKey("", "Left"), "Left");
    EXPECT_EQ(SettingsKey("MainWindow", "Left"), "MainWindow/Left");
}

} // namespace
