// The core chooses the language when it starts, from the pictures folder beside the executable
// and the user's locale (whatever the test's environment says).
#include "CoreFixture.h"

#include "lang/LanguageCodes.h"

#include <QDir>

namespace coretest {
namespace {

class LanguageStartupTest : public CoreTest {};

TEST_F(LanguageStartupTest, ReadsTheLanguageFileOfTheUsersLocale) {
    const QString code = lang::WindowsLanguageCode(QLocale::system());
    ASSERT_TRUE(QDir(dir.path()).mkpath("Images/" + code));
    WriteFile("Images/" + code + "/Lang.Msg",
              "[" + code.toLatin1() + "]\nmslSaveProfileMsg=Save the profile\n");
    WriteConfig();
    Start();
    EXPECT_EQ(core->Language.LangExt, code);
    EXPECT_EQ(core->Language.LangFolder(), dir.filePath("Images/" + code + "/"));
    EXPECT_EQ(core->Language.MsgLang("mslSaveProfileMsg", "?"), "Save the profile");
}

} // namespace
} // namespace coretest
