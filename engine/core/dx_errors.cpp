/*
 * Turns DirectX result codes into readable names and raises DirectInput and DirectDraw failures as
 * exceptions that carry both a formatted message and the raw code. Every lookup is a linear scan
 * over one of two constant tables. The name lookups and the raising routines settle a repeated
 * code by its last row, while the source-position text stops at the first row and reads the
 * DirectDraw table only. Messages are built in static buffers, one for each raising routine and
 * one for the position text, so a later call to the same routine overwrites the earlier text.
 */
#include "engine/core/dx_errors.h"

#include <cstdio>

#include "engine/core/exception.h"

namespace Zarngen {

// Scan order matters: the raising routines keep the last match.
const DirectXResultName DirectInputResultNames[] = {
    {static_cast<std::int32_t>(0x00000000), "DI_OK"},
    {static_cast<std::int32_t>(0x8007047E), "DIERR_OLDDIRECTINPUTVERSION"},
    {static_cast<std::int32_t>(0x80070481), "DIERR_BETADIRECTINPUTVERSION"},
    {static_cast<std::int32_t>(0x80070077), "DIERR_BADDRIVERVER"},
    {static_cast<std::int32_t>(0x80040154), "DIERR_DEVICENOTREG"},
    {static_cast<std::int32_t>(0x80070002), "DIERR_NOTFOUND"},
    {static_cast<std::int32_t>(0x80070002), "DIERR_OBJECTNOTFOUND"},
    {static_cast<std::int32_t>(0x80070057), "DIERR_INVALIDPARAM"},
    {static_cast<std::int32_t>(0x80004002), "DIERR_NOINTERFACE"},
    {static_cast<std::int32_t>(0x80004005), "DIERR_GENERIC"},
    {static_cast<std::int32_t>(0x8007000E), "DIERR_OUTOFMEMORY"},
    {static_cast<std::int32_t>(0x80004001), "DIERR_UNSUPPORTED"},
    {static_cast<std::int32_t>(0x80070015), "DIERR_NOTINITIALIZED"},
    {static_cast<std::int32_t>(0x800704DF), "DIERR_ALREADYINITIALIZED"},
    {static_cast<std::int32_t>(0x80040110), "DIERR_NOAGGREGATION"},
    {static_cast<std::int32_t>(0x80070005), "DIERR_OTHERAPPHASPRIO"},
    {static_cast<std::int32_t>(0x8007001E), "DIERR_INPUTLOST"},
    {static_cast<std::int32_t>(0x800700AA), "DIERR_ACQUIRED"},
    {static_cast<std::int32_t>(0x8007000C), "DIERR_NOTACQUIRED"},
    {static_cast<std::int32_t>(0x80070005), "DIERR_READONLY"},
    {static_cast<std::int32_t>(0x80070005), "DIERR_HANDLEEXISTS"},
    {static_cast<std::int32_t>(0x80040200), "DIERR_INSUFFICIENTPRIVS"},
    {static_cast<std::int32_t>(0x80040201), "DIERR_DEVICEFULL"},
    {static_cast<std::int32_t>(0x80040202), "DIERR_MOREDATA"},
    {static_cast<std::int32_t>(0x80040203), "DIERR_NOTDOWNLOADED"},
    {static_cast<std::int32_t>(0x80040204), "DIERR_HASEFFECTS"},
    {static_cast<std::int32_t>(0x80040205), "DIERR_NOTEXCLUSIVEACQUIRED"},
    {static_cast<std::int32_t>(0x80040207), "DIERR_NOTBUFFERED"},
    {static_cast<std::int32_t>(0x80040208), "DIERR_EFFECTPLAYING"},
};
// The header declares the table without a bound, so other files cannot apply sizeof to it and need
// this count. It is derived from the initializer, so an added row is scanned with no number to
// adjust. Being a constant expression, it is ready before any global object's constructor runs.
const int DirectInputResultNameCount = sizeof(DirectInputResultNames) / sizeof(DirectInputResultNames[0]);

// Rows are not in numeric order: 0x8876023E stands before 0x8876000A, so a binary search would
// miss codes. No code occurs twice, so first-match and last-match scans agree here; adding a
// second row for a present code would make DirectXErrorText and ThrowDirectDrawError give
// different names. The D3DERR rows at the end let the DirectDraw lookups name those Direct3D codes
// too. Codes with 0x8876 in the upper half hold the error number in the lower half: 0x887601C2
// holds 0x1C2, which is 450.
const DirectXResultName DirectDrawResultNames[] = {
    {static_cast<std::int32_t>(0x00000000), "DD_OK"},
    {static_cast<std::int32_t>(0x88760005), "DDERR_ALREADYINITIALIZED"},
    {static_cast<std::int32_t>(0x8876023E), "DDERR_BLTFASTCANTCLIP"},
    {static_cast<std::int32_t>(0x8876000A), "DDERR_CANNOTATTACHSURFACE"},
    {static_cast<std::int32_t>(0x88760014), "DDERR_CANNOTDETACHSURFACE"},
    {static_cast<std::int32_t>(0x88760249), "DDERR_CANTCREATEDC"},
    {static_cast<std::int32_t>(0x88760247), "DDERR_CANTDUPLICATE"},
    {static_cast<std::int32_t>(0x887601B3), "DDERR_CANTLOCKSURFACE"},
    {static_cast<std::int32_t>(0x88760280), "DDERR_CANTPAGELOCK"},
    {static_cast<std::int32_t>(0x88760294), "DDERR_CANTPAGEUNLOCK"},
    {static_cast<std::int32_t>(0x88760237), "DDERR_CLIPPERISUSINGHWND"},
    {static_cast<std::int32_t>(0x88760190), "DDERR_COLORKEYNOTSET"},
    {static_cast<std::int32_t>(0x88760028), "DDERR_CURRENTLYNOTAVAIL"},
    {static_cast<std::int32_t>(0x8876026C), "DDERR_DCALREADYCREATED"},
    {static_cast<std::int32_t>(0x887602BB), "DDERR_DEVICEDOESNTOWNSURFACE"},
    {static_cast<std::int32_t>(0x88760232), "DDERR_DIRECTDRAWALREADYCREATED"},
    {static_cast<std::int32_t>(0x88760037), "DDERR_EXCEPTION"},
    {static_cast<std::int32_t>(0x88760245), "DDERR_EXCLUSIVEMODEALREADYSET"},
    {static_cast<std::int32_t>(0x887602B3), "DDERR_EXPIRED"},
    {static_cast<std::int32_t>(0x80004005), "DDERR_GENERIC"},
    {static_cast<std::int32_t>(0x8876005A), "DDERR_HEIGHTALIGN"},
    {static_cast<std::int32_t>(0x8876023B), "DDERR_HWNDALREADYSET"},
    {static_cast<std::int32_t>(0x8876023A), "DDERR_HWNDSUBCLASSED"},
    {static_cast<std::int32_t>(0x8876024C), "DDERR_IMPLICITLYCREATED"},
    {static_cast<std::int32_t>(0x8876005F), "DDERR_INCOMPATIBLEPRIMARY"},
    {static_cast<std::int32_t>(0x88760064), "DDERR_INVALIDCAPS"},
    {static_cast<std::int32_t>(0x8876006E), "DDERR_INVALIDCLIPLIST"},
    {static_cast<std::int32_t>(0x88760231), "DDERR_INVALIDDIRECTDRAWGUID"},
    {static_cast<std::int32_t>(0x88760078), "DDERR_INVALIDMODE"},
    {static_cast<std::int32_t>(0x88760082), "DDERR_INVALIDOBJECT"},
    {static_cast<std::int32_t>(0x80070057), "DDERR_INVALIDPARAMS"},
    {static_cast<std::int32_t>(0x88760091), "DDERR_INVALIDPIXELFORMAT"},
    {static_cast<std::int32_t>(0x88760243), "DDERR_INVALIDPOSITION"},
    {static_cast<std::int32_t>(0x88760096), "DDERR_INVALIDRECT"},
    {static_cast<std::int32_t>(0x88760209), "DDERR_INVALIDSTREAM"},
    {static_cast<std::int32_t>(0x88760250), "DDERR_INVALIDSURFACETYPE"},
    {static_cast<std::int32_t>(0x887600A0), "DDERR_LOCKEDSURFACES"},
    {static_cast<std::int32_t>(0x887602B2), "DDERR_MOREDATA"},
    {static_cast<std::int32_t>(0x887600AA), "DDERR_NO3D"},
    {static_cast<std::int32_t>(0x887600B4), "DDERR_NOALPHAHW"},
    {static_cast<std::int32_t>(0x8876023F), "DDERR_NOBLTHW"},
    {static_cast<std::int32_t>(0x887600CD), "DDERR_NOCLIPLIST"},
    {static_cast<std::int32_t>(0x88760238), "DDERR_NOCLIPPERATTACHED"},
    {static_cast<std::int32_t>(0x887600D2), "DDERR_NOCOLORCONVHW"},
    {static_cast<std::int32_t>(0x887600D7), "DDERR_NOCOLORKEY"},
    {static_cast<std::int32_t>(0x887600DC), "DDERR_NOCOLORKEYHW"},
    {static_cast<std::int32_t>(0x887600D4), "DDERR_NOCOOPERATIVELEVELSET"},
    {static_cast<std::int32_t>(0x8876024A), "DDERR_NODC"},
    {static_cast<std::int32_t>(0x88760240), "DDERR_NODDROPSHW"},
    {static_cast<std::int32_t>(0x88760233), "DDERR_NODIRECTDRAWHW"},
    {static_cast<std::int32_t>(0x887600DE), "DDERR_NODIRECTDRAWSUPPORT"},
    {static_cast<std::int32_t>(0x88760235), "DDERR_NOEMULATION"},
    {static_cast<std::int32_t>(0x887600E1), "DDERR_NOEXCLUSIVEMODE"},
    {static_cast<std::int32_t>(0x887600E6), "DDERR_NOFLIPHW"},
    {static_cast<std::int32_t>(0x8876025A), "DDERR_NOFOCUSWINDOW"},
    {static_cast<std::int32_t>(0x887600F0), "DDERR_NOGDI"},
    {static_cast<std::int32_t>(0x88760239), "DDERR_NOHWND"},
    {static_cast<std::int32_t>(0x8876024F), "DDERR_NOMIPMAPHW"},
    {static_cast<std::int32_t>(0x887600FA), "DDERR_NOMIRRORHW"},
    {static_cast<std::int32_t>(0x88760276), "DDERR_NONONLOCALVIDMEM"},
    {static_cast<std::int32_t>(0x88760258), "DDERR_NOOPTIMIZEHW"},
    {static_cast<std::int32_t>(0x88760242), "DDERR_NOOVERLAYDEST"},
    {static_cast<std::int32_t>(0x88760104), "DDERR_NOOVERLAYHW"},
    {static_cast<std::int32_t>(0x8876023C), "DDERR_NOPALETTEATTACHED"},
    {static_cast<std::int32_t>(0x8876023D), "DDERR_NOPALETTEHW"},
    {static_cast<std::int32_t>(0x88760118), "DDERR_NORASTEROPHW"},
    {static_cast<std::int32_t>(0x88760122), "DDERR_NOROTATIONHW"},
    {static_cast<std::int32_t>(0x88760136), "DDERR_NOSTRETCHHW"},
    {static_cast<std::int32_t>(0x8876013C), "DDERR_NOT4BITCOLOR"},
    {static_cast<std::int32_t>(0x8876013D), "DDERR_NOT4BITCOLORINDEX"},
    {static_cast<std::int32_t>(0x88760140), "DDERR_NOT8BITCOLOR"},
    {static_cast<std::int32_t>(0x88760244), "DDERR_NOTAOVERLAYSURFACE"},
    {static_cast<std::int32_t>(0x8876014A), "DDERR_NOTEXTUREHW"},
    {static_cast<std::int32_t>(0x88760246), "DDERR_NOTFLIPPABLE"},
    {static_cast<std::int32_t>(0x887600FF), "DDERR_NOTFOUND"},
    {static_cast<std::int32_t>(0x800401F0), "DDERR_NOTINITIALIZED"},
    {static_cast<std::int32_t>(0x88760259), "DDERR_NOTLOADED"},
    {static_cast<std::int32_t>(0x88760248), "DDERR_NOTLOCKED"},
    {static_cast<std::int32_t>(0x887602A8), "DDERR_NOTPAGELOCKED"},
    {static_cast<std::int32_t>(0x8876024D), "DDERR_NOTPALETTIZED"},
    {static_cast<std::int32_t>(0x8876014F), "DDERR_NOVSYNCHW"},
    {static_cast<std::int32_t>(0x88760154), "DDERR_NOZBUFFERHW"},
    {static_cast<std::int32_t>(0x8876015E), "DDERR_NOZOVERLAYHW"},
    {static_cast<std::int32_t>(0x88760168), "DDERR_OUTOFCAPS"},
    {static_cast<std::int32_t>(0x8007000E), "DDERR_OUTOFMEMORY"},
    {static_cast<std::int32_t>(0x8876017C), "DDERR_OUTOFVIDEOMEMORY"},
    {static_cast<std::int32_t>(0x8876010E), "DDERR_OVERLAPPINGRECTS"},
    {static_cast<std::int32_t>(0x8876017E), "DDERR_OVERLAYCANTCLIP"},
    {static_cast<std::int32_t>(0x88760180), "DDERR_OVERLAYCOLORKEYONLYONEACTIVE"},
    {static_cast<std::int32_t>(0x88760241), "DDERR_OVERLAYNOTVISIBLE"},
    {static_cast<std::int32_t>(0x88760183), "DDERR_PALETTEBUSY"},
    {static_cast<std::int32_t>(0x88760234), "DDERR_PRIMARYSURFACEALREADYEXISTS"},
    {static_cast<std::int32_t>(0x88760236), "DDERR_REGIONTOOSMALL"},
    {static_cast<std::int32_t>(0x8876019A), "DDERR_SURFACEALREADYATTACHED"},
    {static_cast<std::int32_t>(0x887601A4), "DDERR_SURFACEALREADYDEPENDENT"},
    {static_cast<std::int32_t>(0x887601AE), "DDERR_SURFACEBUSY"},
    {static_cast<std::int32_t>(0x887601B8), "DDERR_SURFACEISOBSCURED"},
    {static_cast<std::int32_t>(0x887601C2), "DDERR_SURFACELOST"},
    {static_cast<std::int32_t>(0x887601CC), "DDERR_SURFACENOTATTACHED"},
    {static_cast<std::int32_t>(0x887601D6), "DDERR_TOOBIGHEIGHT"},
    {static_cast<std::int32_t>(0x887601E0), "DDERR_TOOBIGSIZE"},
    {static_cast<std::int32_t>(0x887601EA), "DDERR_TOOBIGWIDTH"},
    {static_cast<std::int32_t>(0x80004001), "DDERR_UNSUPPORTED"},
    {static_cast<std::int32_t>(0x887601FE), "DDERR_UNSUPPORTEDFORMAT"},
    {static_cast<std::int32_t>(0x88760208), "DDERR_UNSUPPORTEDMASK"},
    {static_cast<std::int32_t>(0x8876024E), "DDERR_UNSUPPORTEDMODE"},
    {static_cast<std::int32_t>(0x88760219), "DDERR_VERTICALBLANKINPROGRESS"},
    {static_cast<std::int32_t>(0x887602B7), "DDERR_VIDEONOTACTIVE"},
    {static_cast<std::int32_t>(0x8876021C), "DDERR_WASSTILLDRAWING"},
    {static_cast<std::int32_t>(0x8876024B), "DDERR_WRONGMODE"},
    {static_cast<std::int32_t>(0x88760230), "DDERR_XALIGN"},
    {static_cast<std::int32_t>(0x88760818), "D3DERR_WRONGTEXTUREFORMAT"},
    {static_cast<std::int32_t>(0x88760819), "D3DERR_UNSUPPORTEDCOLOROPERATION"},
    {static_cast<std::int32_t>(0x8876081A), "D3DERR_UNSUPPORTEDCOLORARG"},
    {static_cast<std::int32_t>(0x8876081B), "D3DERR_UNSUPPORTEDALPHAOPERATION"},
    {static_cast<std::int32_t>(0x8876081C), "D3DERR_UNSUPPORTEDALPHAARG"},
    {static_cast<std::int32_t>(0x8876081D), "D3DERR_TOOMANYOPERATIONS"},
    {static_cast<std::int32_t>(0x8876081E), "D3DERR_CONFLICTINGTEXTUREFILTER"},
    {static_cast<std::int32_t>(0x8876081F), "D3DERR_UNSUPPORTEDFACTORVALUE"},
    {static_cast<std::int32_t>(0x88760821), "D3DERR_CONFLICTINGRENDERSTATE"},
    {static_cast<std::int32_t>(0x88760822), "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
    {static_cast<std::int32_t>(0x88760823), "D3DERR_TOOMANYPRIMITIVES"},
    {static_cast<std::int32_t>(0x88760824), "D3DERR_INVALIDMATRIX"},
    {static_cast<std::int32_t>(0x88760825), "D3DERR_TOOMANYVERTICES"},
    {static_cast<std::int32_t>(0x88760826), "D3DERR_CONFLICTINGTEXTUREPALETTE"},
};
// Must follow the table's definition, because sizeof needs the complete array type that the
// initializer gives.
const int DirectDrawResultNameCount = sizeof(DirectDrawResultNames) / sizeof(DirectDrawResultNames[0]);

namespace {

// Walks the whole table and lets each hit replace the one before. For 0x80070005 in the
// DirectInput table it picks up DIERR_OTHERAPPHASPRIO, then DIERR_READONLY, and returns
// DIERR_HANDLEEXISTS. FormatResult follows the same rule in its own loop, so a change to one must
// be made in the other, or the looked-up name and the raised message would differ.
const char* LastMatch(const DirectXResultName* table, int count, std::int32_t code) {
    const char* name = nullptr;
    for (int i = 0; i < count; ++i) {
        // No break here: leaving at the first hit would turn 0x80070002 from DIERR_OBJECTNOTFOUND
        // into DIERR_NOTFOUND.
        if (table[i].code == code) name = table[i].name;
    }
    // Still null when no row matched. Otherwise it points to a string literal, which lives as long
    // as the program, so callers neither free nor copy it.
    return name;
}

// Formats "<prefix> (<name>) : <context>\n" for the last matching row into
// buffer; empty when no row matches.
void FormatResult(char (&buffer)[1024], const char* prefix, const DirectXResultName* table, int count,
                  const char* context, std::int32_t code) {
    // The buffers passed in are static and still hold the previous message. Without this, a code
    // missing from the table would be reported with the text of an earlier error.
    buffer[0] = '\0';
    for (int i = 0; i < count; ++i) {
        // Each match formats the message again from the start of the buffer, so the last one
        // stands. With the context "Acquire" and the code 0x80070005 the buffer is written three
        // times and ends as "Direct Input (DIERR_HANDLEEXISTS) : Acquire" and a newline.
        if (table[i].code == code) {
            // The buffer parameter is a reference to an array, so sizeof gives 1024 and not the
            // size of a pointer. A longer message is cut to 1023 characters and stays terminated;
            // the context comes last, so its end and the newline are lost first. A null context is
            // printed as an empty string.
            std::snprintf(buffer, sizeof buffer, "%s (%s) : %s\n", prefix, table[i].name,
                          context ? context : "");
        }
    }
}

// The two raising routines have separate buffers, so formatting a DirectDraw error leaves the last
// DirectInput message intact, and the other way round. They are static because the text must
// outlive the raising routine's own frame while the exception is thrown.
char DirectInputMessage[1024];
char DirectDrawMessage[1024];
// Returned directly to the callers of DirectXErrorText, so it must not be a local array.
char DirectXTextBuffer[256];

} // namespace

// A success code is a row like the others: 0 gives "DI_OK", not null.
const char* DirectInputResultName(std::int32_t resultCode) {
    return LastMatch(DirectInputResultNames, DirectInputResultNameCount, resultCode);
}

// Codes found in both tables take their DirectDraw name here: 0x80070057 gives
// "DDERR_INVALIDPARAMS", where the DirectInput lookup gives "DIERR_INVALIDPARAM".
const char* DirectDrawResultName(std::int32_t resultCode) {
    return LastMatch(DirectDrawResultNames, DirectDrawResultNameCount, resultCode);
}

// Throws whatever the code is; there is no test for success, so callers must check the result
// first. Called with 0 it would raise an exception naming DI_OK.
void ThrowDirectInputError(const char* context, std::int32_t resultCode) {
    FormatResult(DirectInputMessage, "Direct Input", DirectInputResultNames, DirectInputResultNameCount,
                 context, resultCode);
    // The code travels beside the text, so a failure missing from the table can still be
    // identified although its message is empty.
    throw CDirectInputException(DirectInputMessage, resultCode);
}

// Works as ThrowDirectInputError does, with its own prefix, table, buffer and exception type, so a
// handler can tell the two kinds apart by type.
void ThrowDirectDrawError(const char* context, std::int32_t resultCode) {
    FormatResult(DirectDrawMessage, "Direct Draw", DirectDrawResultNames, DirectDrawResultNameCount, context,
                 resultCode);
    // The message has to be complete before this point, since the exception is built from the
    // buffer.
    throw CDirectDrawException(DirectDrawMessage, resultCode);
}

const char* DirectXErrorText(const char* sourceFile, int line, std::int32_t resultCode) {
    // Stays in place when the scan finds nothing, so the result has a text part even for an
    // unknown code.
    const char* text = "DIRECTX UNKNOWN ERROR!!!";
    for (int i = 0; i < DirectDrawResultNameCount; ++i) {
        if (DirectDrawResultNames[i].code == resultCode) {
            text = DirectDrawResultNames[i].name;
            // Keeps the first match, unlike the loop in FormatResult.
            break;
        }
    }
    // A null file name is printed as an empty string. The file name comes first, so a very long
    // path pushes the line number, the error text and the newline out of the buffer.
    std::snprintf(DirectXTextBuffer, sizeof DirectXTextBuffer, "%s(%d): %s\n", sourceFile ? sourceFile : "",
                  line, text);
    return DirectXTextBuffer;
}

} // namespace Zarngen
