#include <gtest/gtest.h>

#include <stdexcept>

#include "game/data/gen_writer.h"

using namespace Brask;

TEST(GenWriter, WritesKeysAndSectionsWithCrLf) {
    GenWriter gen;
    gen.Comment("levels").Key("MAX_LEVEL", 1).Section("LEVEL", 11).Key("L_FILENAME", "DATAS/LEVEL11/LEVEL11");
    gen.Key("L_SCALE", 1.25).Key("L_ZERO", 3.0);
    EXPECT_EQ(gen.Text(), "; levels\r\nMAX_LEVEL : 1\r\nLEVEL_11 :\r\nL_FILENAME : DATAS/LEVEL11/LEVEL11\r\n"
                          "L_SCALE : 1.25\r\nL_ZERO : 3\r\n");
}

TEST(GenWriter, RefusesKeysThatWouldNotReadBack) {
    {
        // The reader looking for FILENAME would find the I_FILENAME line.
        GenWriter gen;
        gen.Section("ITEM", 0).Key("I_FILENAME", "A");
        EXPECT_THROW(gen.Key("FILENAME", "B"), std::invalid_argument);
        EXPECT_THROW(gen.Key("filename", "B"), std::invalid_argument);
        EXPECT_THROW(gen.Key("I_FILENAME", "C"), std::invalid_argument);
        // The other way round is fine, and so is the same key in a new section.
        gen.Key("X_NAME", "D");
        gen.Section("ITEM", 1).Key("FILENAME", "B").Key("I_FILENAME", "A");
    }
    GenWriter gen;
    EXPECT_THROW(gen.Key("KEY", ""), std::invalid_argument);
    EXPECT_THROW(gen.Key("KEY", " leading blank"), std::invalid_argument);
    EXPECT_THROW(gen.Key("KEY", "two\r\nlines"), std::invalid_argument);
    EXPECT_THROW(gen.Key("", "value"), std::invalid_argument);
    EXPECT_EQ(gen.Text(), "");
}
