/*
 * Checks how DirectInput and DirectDraw result codes become exceptions and text. Two helpers call
 * the throwing functions and return the caught exception, so that each test can look at its
 * message and its code. The tests cover known, shared and unknown codes, the name tables
 * themselves, and DirectXErrorText, which returns text and does not throw.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/dx_errors.h"
#include "engine/core/exception.h"

using namespace Zarngen;

namespace {

// Takes the code unsigned so that tests can write it in hex as 0x8007001E, and casts it to the
// signed type the thrower expects. The exception is returned by value because the caught one ends
// with its handler. ADD_FAILURE does not leave the function, so the empty exception at the end is
// there to give the caller something to read.
CDirectInputException RaiseInput(const char* context, std::uint32_t code) {
    try {
        ThrowDirectInputError(context, static_cast<std::int32_t>(code));
    } catch (const CDirectInputException& e) {
        return e;
    }
    ADD_FAILURE() << "nothing raised";
    return CDirectInputException("", 0);
}

CDirectDrawException RaiseDraw(const char* context, std::uint32_t code) {
    try {
        ThrowDirectDrawError(context, static_cast<std::int32_t>(code));
    } catch (const CDirectDrawException& e) {
        return e;
    }
    ADD_FAILURE() << "nothing raised";
    return CDirectDrawException("", 0);
}

} // namespace

TEST(DirectXErrors, DirectInputMessageNamesResultAndContext) {
    const CDirectInputException e = RaiseInput("DXDispatch, keyboard handling", 0x8007001E);
    EXPECT_STREQ(e.what(), "Direct Input (DIERR_INPUTLOST) : DXDispatch, keyboard handling\n");
    // Result codes with the top bit set are negative as signed numbers, so the code is cast back
    // before it is compared with the hex value.
    EXPECT_EQ(static_cast<std::uint32_t>(e.ResultCode()), 0x8007001Eu);
}

TEST(DirectXErrors, SharedDirectInputCodesReadTheLastMatchingName) {
    struct Case {
        std::uint32_t code;
        const char* name;
    };
    // DirectInput uses one number for several names; 0x80070005, for example, is also the code for
    // another application having priority. The message must show the last matching row, so the
    // order of rows in the table matters.
    const Case cases[] = {
        {0x80070002, "DIERR_OBJECTNOTFOUND"},
        {0x80070005, "DIERR_HANDLEEXISTS"},
        {0x00000000, "DI_OK"},
        {0x80040208, "DIERR_EFFECTPLAYING"},
    };
    for (const Case& c : cases) {
        const CDirectInputException e = RaiseInput("ctx", c.code);
        EXPECT_EQ(std::string(e.what()), std::string("Direct Input (") + c.name + ") : ctx\n") << c.name;
    }
}

TEST(DirectXErrors, DirectDrawTellingRows) {
    struct Case {
        std::uint32_t code;
        const char* name;
    };
    const Case cases[] = {
        {0x00000000, "DD_OK"},
        {0x887601C2, "DDERR_SURFACELOST"},
        {0x8876021C, "DDERR_WASSTILLDRAWING"},
        {0x887600E1, "DDERR_NOEXCLUSIVEMODE"},
        {0x88760245, "DDERR_EXCLUSIVEMODEALREADYSET"},
        {0x8876024B, "DDERR_WRONGMODE"},
        {0x800401F0, "DDERR_NOTINITIALIZED"},
        {0x88760826, "D3DERR_CONFLICTINGTEXTUREPALETTE"},
    };
    for (const Case& c : cases) {
        const CDirectDrawException e = RaiseDraw("CDirectDrawSurface::Lock", c.code);
        EXPECT_EQ(std::string(e.what()),
                  std::string("Direct Draw (") + c.name + ") : CDirectDrawSurface::Lock\n");
        // The code is kept in the exception next to the text, so callers can branch on it without
        // parsing the message.
        EXPECT_EQ(static_cast<std::uint32_t>(e.ResultCode()), c.code);
    }
}

TEST(DirectXErrors, UnknownCodeLeavesMessageEmptyAndKeepsCode) {
    // With no matching row even the context is missing from the message, and the code is all that
    // is left to tell the failure by.
    const CDirectDrawException draw = RaiseDraw("CDirectDrawWindow::Clear", 0x12345678);
    EXPECT_STREQ(draw.what(), "");
    EXPECT_EQ(draw.ResultCode(), 0x12345678);
    // An earlier message does not linger in the buffer.
    RaiseInput("first", 0x8007001E);
    const CDirectInputException input = RaiseInput("second", 0x00000001);
    EXPECT_STREQ(input.what(), "");
    EXPECT_EQ(input.ResultCode(), 1);
}

TEST(DirectXErrors, TablesHaveTheirRowsAndDirectDrawCodesAreUnique) {
    EXPECT_EQ(DirectInputResultNameCount, 29);
    // An ASSERT, unlike the count check above, because a shorter table would make the index 124
    // below read past its end.
    ASSERT_EQ(DirectDrawResultNameCount, 125);
    EXPECT_STREQ(DirectDrawResultNames[0].name, "DD_OK");
    EXPECT_STREQ(DirectDrawResultNames[124].name, "D3DERR_CONFLICTINGTEXTUREPALETTE");
    // Duplicates collapse in the set, so equal sizes mean that no code occurs twice. A DirectDraw
    // code thus has one name whichever way the table is searched.
    std::set<std::int32_t> codes;
    for (int i = 0; i < DirectDrawResultNameCount; ++i)
        codes.insert(DirectDrawResultNames[i].code);
    EXPECT_EQ(static_cast<int>(codes.size()), DirectDrawResultNameCount);
}

TEST(DirectXErrors, ErrorTextNamesSourcePositionOrFallsBack) {
    EXPECT_STREQ(DirectXErrorText("surface.cpp", 42, static_cast<std::int32_t>(0x887601C2)),
                 "surface.cpp(42): DDERR_SURFACELOST\n");
    // Here an unknown code gets a fallback text after the position, where the exceptions leave
    // their message empty.
    EXPECT_STREQ(DirectXErrorText("a.cpp", 7, 0x1234), "a.cpp(7): DIRECTX UNKNOWN ERROR!!!\n");
    // A 400-character file name fills the text on its own. The result is cut to 255 characters, so
    // the line number and the result name are lost but nothing is written beyond the limit.
    const std::string longName(400, 'f');
    const std::string text = DirectXErrorText(longName.c_str(), 1, 0);
    EXPECT_EQ(text.size(), 255u);
    EXPECT_EQ(text, longName.substr(0, 255));
}
