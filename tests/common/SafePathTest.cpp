/*
 * Runs tables of names and paths through the joining routines and checks, row by row, either the
 * joined text or the refusal by exception. A bare name has to be a single path part, a relative
 * path is checked part by part, and a controller path is tidied before its parts are checked. For
 * names and relative paths the message is compared too, because it quotes the rejected input.
 */
#include "SafePath.h"
#include "V730Exception.h"

#include <gtest/gtest.h>

namespace {

// Built from a QChar because a "\0" literal turned into a QString ends at the zero and gives an
// empty string, so the rows with an embedded zero would not contain one.
const QString nul(QChar(0));

} // namespace

TEST(SafePath, PlainNamesJoinAndEverythingElseIsRefused)
{
    // Dots are refused only as the whole names "." and "..": "...", ".hidden" and "a..b" pass, so
    // a plain search for ".." inside the name would break these rows.
    const struct
    {
        QString name;
        bool safe;
    } cases[] = {
        {"primary.ini", true}, {"Файл данных.txt", true}, {"...", true}, {".hidden", true}, {"a..b", true},
        {"", false},           {".", false},              {"..", false}, {"a/b", false},    {"a\\b", false},
        {"/etc", false},       {"\\\\server", false},     {"../x", false}, {"a" + nul + "b", false}, {nul, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(IsSafeFileName(c.name), c.safe);
        if (c.safe) {
            EXPECT_EQ(SafeJoinName("/tmp/base", c.name), "/tmp/base/" + c.name);
            EXPECT_EQ(SafeJoinName("/tmp/base/", c.name), "/tmp/base/" + c.name);
        } else {
            try {
                SafeJoinName("/tmp/base", c.name);
                ADD_FAILURE() << "joined";
            } catch (const EVX730Excetion& e) {
                EXPECT_EQ(e.Message(), "Недопустимое имя файла: \"" + c.name + "\"");
            }
        }
    }
}

TEST(SafePath, RelativePathsAreCheckedPartByPart)
{
    const struct
    {
        QString path;
        QString joined;  // empty: refused
    } cases[] = {
        {"usr/moravel/cfg.ini", "/base/usr/moravel/cfg.ini"},
        {"usr\\moravel\\cfg.ini", "/base/usr/moravel/cfg.ini"},
        {"one", "/base/one"},
        {"", ""},
        {"/etc/passwd", ""},
        {"\\etc", ""},
        {"usr/../../etc", ""},
        {"..", ""},
        {"a/./b", ""},
        {"a//b", ""},
        {"a/", ""},
        {"a/b" + nul + "/c", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        if (!c.joined.isEmpty()) {
            EXPECT_EQ(SafeJoinPath("/base", c.path), c.joined);
            continue;
        }
        try {
            SafeJoinPath("/base/", c.path);
            ADD_FAILURE() << "joined";
        } catch (const EVX730Excetion& e) {
            EXPECT_EQ(e.Message(), "Недопустимый путь к файлу: \"" + c.path + "\"");
        }
    }
}

TEST(SafePath, ControllerPathsMirrorWithoutEmptyLevelsAndDollars)
{
    const struct
    {
        QString path;
        QString joined;  // empty: refused
    } cases[] = {
        {"/usr/moravel/store/RaRaV/rim5.sgp", "/base/usr/moravel/store/RaRaV/rim5.sgp"},
        {"\\usr\\\\moravel\\$store$\\", "/base/usr/moravel/store"},
        {"//", "/base/"},
        {"", "/base/"},
        {"/usr/../../etc/passwd", ""},
        {"/usr/$..$/etc", ""},
        {"/usr/./x", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        if (!c.joined.isEmpty()) {
            EXPECT_EQ(SafeJoinControllerPath("/base/", c.path), c.joined);
            continue;
        }
        EXPECT_THROW(SafeJoinControllerPath("/base/", c.path), EVX730Excetion);
    }
}
