/*
 * Checks which handlers catch the engine's exception classes and what the exceptions carry with
 * them. One test throws each class through a helper and asks whether a given handler type catches
 * it, for the bases as well as for the unrelated sibling class. The other checks that message and
 * result code survive changes to the source text and a catch through a base class.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/exception.h"

using namespace Zarngen;

namespace {

// Thrown is deduced from the argument, and the throw copies the object with that static type.
// Caught has to be named by the caller. The catch-all turns a mismatch into false instead of
// letting the exception leave the test.
template <class Caught, class Thrown> bool CaughtAs(const Thrown& thrown) {
    try {
        throw thrown;
    } catch (const Caught&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

TEST(EngineException, EachClassIsCaughtAsItselfAndEveryBase) {
    const CDirectDrawException draw("draw", 5);
    EXPECT_TRUE(CaughtAs<CDirectDrawException>(draw));
    EXPECT_TRUE(CaughtAs<CDirectXException>(draw));
    EXPECT_TRUE(CaughtAs<CException>(draw));
    EXPECT_TRUE(CaughtAs<std::runtime_error>(draw));
    EXPECT_TRUE(CaughtAs<std::exception>(draw));
    EXPECT_FALSE(CaughtAs<CDirectInputException>(draw));

    const CDirectInputException input("input", 6);
    EXPECT_TRUE(CaughtAs<CDirectInputException>(input));
    EXPECT_TRUE(CaughtAs<CDirectXException>(input));
    EXPECT_TRUE(CaughtAs<CException>(input));
    EXPECT_TRUE(CaughtAs<std::exception>(input));
    EXPECT_FALSE(CaughtAs<CDirectDrawException>(input));

    const CException plain("plain");
    EXPECT_TRUE(CaughtAs<CException>(plain));
    EXPECT_TRUE(CaughtAs<std::runtime_error>(plain));
    EXPECT_FALSE(CaughtAs<CDirectXException>(plain));
}

TEST(EngineException, CarriesItsOwnMessageCopyAndCode) {
    std::string text = "Direct Draw (DDERR_SURFACELOST) : CDirectDrawSurface::Lock\n";
    char buffer[64] = "Win32 clock initialization failed.";
    const CDirectDrawException draw(text, static_cast<std::int32_t>(0x887601C2));
    const CException plain(buffer);
    // Both source texts are changed after construction, so an exception that kept a pointer to
    // them would show the new text below.
    text.assign("overwritten");
    buffer[0] = 'X';
    EXPECT_STREQ(draw.what(), "Direct Draw (DDERR_SURFACELOST) : CDirectDrawSurface::Lock\n");
    EXPECT_STREQ(plain.what(), "Win32 clock initialization failed.");
    EXPECT_EQ(static_cast<std::uint32_t>(draw.ResultCode()), 0x887601C2u);

    try {
        throw CDirectInputException("input", static_cast<std::int32_t>(0x8007001E));
    } catch (const CDirectXException& e) {
        EXPECT_EQ(static_cast<std::uint32_t>(e.ResultCode()), 0x8007001Eu);
        EXPECT_STREQ(e.what(), "input");
    }
}
