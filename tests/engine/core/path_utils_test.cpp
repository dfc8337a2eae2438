/*
 * Checks path splitting and joining, token scanning and ASCII case handling against tables of
 * literal inputs. The functions are called on their own, with no fixture or shared state. Slash
 * and backslash both count as separators, and where one appears in a result it is kept as written.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/path_utils.h"

using namespace Zarngen;

TEST(PathUtils, SplitTable) {
    // One path with the expected result of the four splitting functions. Directory plus file gives
    // the path back in these rows, since the directory keeps its trailing separator.
    struct Case {
        const char* path;
        const char* file;
        const char* extension;
        const char* stripped;
        const char* directory;
    };
    const Case cases[] = {
        {"C:\\data\\pic.tga", "pic.tga", "tga", "C:\\data\\pic", "C:\\data\\"},
        {"pic.tga", "pic.tga", "tga", "pic", ""},
        {"data/", "", "", "data/", "data/"},
        {"data/pic.tga", "pic.tga", "tga", "data/pic", "data/"},
        {"data/pic.", "pic.", "", "data/pic", "data/"},
        {"data/pic", "pic", "", "data/pic", "data/"},
        {"data.dir/pic", "pic", "", "data.dir/pic", "data.dir/"},
        {"a/b.c/d", "d", "", "a/b.c/d", "a/b.c/"},
        {"data\\pic.tga", "pic.tga", "tga", "data\\pic", "data\\"},
        {"a/b\\c.tar.gz", "c.tar.gz", "gz", "a/b\\c.tar", "a/b\\"},
        {"", "", "", "", ""},
        {".hidden", ".hidden", "hidden", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitPath(c.path), c.file) << c.path;
        EXPECT_EQ(ExtensionOf(c.path), c.extension) << c.path;
        // Only the last dot of the file part counts: c.tar.gz loses just .gz, and the dot in
        // data.dir/pic is left alone. A leading dot counts too, so .hidden strips to nothing.
        EXPECT_EQ(StripExtension(c.path), c.stripped) << c.path;
        EXPECT_EQ(DirectoryOf(c.path), c.directory) << c.path;
    }
}

TEST(PathUtils, JoinPath) {
    // A slash is added only when the directory is not empty and does not already end in a
    // separator.
    EXPECT_EQ(JoinPath("data", "pic.tga"), "data/pic.tga");
    EXPECT_EQ(JoinPath("data\\", "pic.tga"), "data\\pic.tga");
    EXPECT_EQ(JoinPath("data/", "pic.tga"), "data/pic.tga");
    EXPECT_EQ(JoinPath("", "pic.tga"), "pic.tga");
}

TEST(PathUtils, NextToken) {
    using Result = std::pair<std::string, std::string::size_type>;
    const auto npos = std::string::npos;
    EXPECT_EQ(NextToken("a,b", 0, ","), Result("a", 2));
    EXPECT_EQ(NextToken("a,b", 2, ","), Result("b", npos));
    // The delimiter is the last character, so no empty token is reported after it.
    EXPECT_EQ(NextToken("a,", 0, ","), Result("a", npos));
    EXPECT_EQ(NextToken("a;;b c", 0, "; "), Result("a", 2));
    // The delimiters are a set of characters and runs are not merged: position 2 is the second
    // semicolon, which gives an empty token.
    EXPECT_EQ(NextToken("a;;b c", 2, "; "), Result("", 3));
    EXPECT_EQ(NextToken("abc", 3, ","), Result("", npos));
    // A start equal to the length is still accepted and yields an empty token; one past it throws.
    EXPECT_THROW(NextToken("abc", 4, ","), std::out_of_range);
}

TEST(PathUtils, CaseConversion) {
    std::string s = "Datas\\Level1.GTZ \xe9";
    EXPECT_EQ(ToUpperCopy(s), "DATAS\\LEVEL1.GTZ \xe9");
    EXPECT_EQ(ToLowerCopy(s), "datas\\level1.gtz \xe9");
    ToUpper(s);
    EXPECT_EQ(s, "DATAS\\LEVEL1.GTZ \xe9");
    ToLower(s);
    EXPECT_EQ(s, "datas\\level1.gtz \xe9");
}

TEST(PathUtils, FirstComponentAndAsciiCaseMatch) {
    using Split = std::pair<std::string_view, std::string_view>;
    // A backslash wins over an earlier slash.
    EXPECT_EQ(SplitFirstComponent("a/b\\c"), Split("a/b", "c"));
    // Without a backslash the first slash splits, and the rest keeps its own separators.
    EXPECT_EQ(SplitFirstComponent("a/b/c"), Split("a", "b/c"));
    EXPECT_EQ(SplitFirstComponent("abc"), Split("abc", ""));
    EXPECT_EQ(SplitFirstComponent("\\abc"), Split("", "abc"));

    EXPECT_TRUE(EqualsNoCase("Datas\\LEVEL1", "datas\\level1"));
    EXPECT_FALSE(EqualsNoCase("level1", "level10"));
    EXPECT_FALSE(EqualsNoCase("\xc9t\xe9", "\xe9t\xe9")); // only A-Z fold
}
