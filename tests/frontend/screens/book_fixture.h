// The book viewer's tests: a Books.GEN and tiny page scenes written to the
// data folder, the 800 x 600 null display, the test clock and scripted keys.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/dx_dispatch.h"
#include "engine/core/key_tables.h"
#include "engine/render/mesh_renderer.h"
#include "frontend/inventory/inventory_camera.h"
#include "frontend/inventory/inventory_screen.h"
#include "frontend/screens/book_viewer.h"
#include "game/data/gen_writer.h"
#include "game/data/item_defs.h"
#include "game/data/object_slots.h"
#include "game/session/carried_items.h"
#include "platform/system/clock.h"
#include "tests/frontend/sprites/frontend_fixture.h"
#include "tests/game/data/models_fixture.h"

namespace brask_test {

// Animation lengths of the fixture scenes, in frames.
constexpr int PAGE_FRAMES = 24;
constexpr const char* BOOK_DIRECTORY = "DATAS/BOOKS/";

// One book of the GEN: Type 1 with pages 1.. (object 0 the cover), or Type 0.
struct BookSpec {
    int index;
    int type;
    int objects = 1;
    int anims = 4;
    std::string filePath = "B/";
};

class BookTest : public FrontendTest {
  protected:
    void SetUp() override {
        FrontendTest::SetUp();
        platform::UseTestClock(1000, 10000);
        Zarngen::ClockInit();
        Zarngen::InitKeyTables();
        Zarngen::SetKeyMode(1);
        Brask::ResetCarriedItems();
        Brask::ResetInventoryScreen();
        Brask::ResetBookViewer();
        Brask::ResetObjectSlots();
        Zarngen::MeshRenderer.batch = &Zarngen::VertexBatch;
        Zarngen::MeshRenderer.stateManager = &Zarngen::RenderStateManager;
        WriteScene("B/PAGE.DB", BoxScene("PAGE", "PAPER", "paper.tga", {"Page"}));
        WriteScene("B/TURN.DB", AnimScene(PAGE_FRAMES, {"Page"}));
    }
    void TearDown() override {
        Brask::ResetBookViewer();
        Brask::ResetInventoryScreen();
        Brask::ResetCarriedItems();
        Brask::ResetObjectSlots();
        for (Brask::ItemDef& def : Brask::TabItemDef) {
            def.type = Brask::I_TYPE_UNKNOWN;
            def.name.clear();
        }
        ReleaseAll();
        Zarngen::KeyDownHandler.Clear();
        Zarngen::KeyUpHandler.Clear();
        Zarngen::InitKeyTables();
        Zarngen::MeshRenderer.batch = nullptr;
        Zarngen::MeshRenderer.stateManager = nullptr;
        platform::SetTestClockStep(0);
        platform::UseMonotonicClock();
        Zarngen::ClockInit();
        FrontendTest::TearDown();
    }

    void WriteScene(const std::string& path, const Zarngen::CSceneDb& scene) {
        folder.Write(std::string(BOOK_DIRECTORY) + path, SceneBytes(scene));
    }

    // Books.GEN with the books; every object shows PAGE.DB with TURN.DB in
    // each animation slot.
    void WriteBooks(const std::vector<BookSpec>& books) {
        Brask::GenWriter gen;
        gen.Key("DIRECTORY", BOOK_DIRECTORY);
        for (const BookSpec& b : books) {
            gen.Section("Book", b.index).Key("Type", b.type).Key("FilePath", b.filePath);
            if (b.type == 0) {
                gen.Key("FileName", "PAGE").Key("Texte", 0).Key("NbAnim", b.anims);
                for (int j = 0; j < b.anims; ++j)
                    gen.Key("Anim_" + std::to_string(j), "TURN");
                continue;
            }
            gen.Key("NObjects", b.objects);
            for (int i = 0; i < b.objects; ++i) {
                const std::string n = std::to_string(i);
                gen.Key("FileName_" + n, "PAGE").Key("Page_" + n, i == 0 ? 0 : 1).Key("Texte_" + n, 0);
                gen.Key("NbAnim_" + n, b.anims);
                for (int j = 0; j < b.anims; ++j)
                    gen.Key("Anim_" + n + "_" + std::to_string(j), "TURN");
            }
        }
        folder.Write("DATAS/GENs/Books.GEN", gen.Text());
    }

    // Opens the document and runs its loading frame (the clock moves on
    // each read meanwhile, so that the loading screen's fades run out).
    static void Open(const std::string& name) {
        Brask::OpenDocument(name, Brask::InventoryViewCamera());
        platform::SetTestClockStep(50);
        Frame(0.0);
        platform::SetTestClockStep(0);
        Brask::Book.lastClock = Zarngen::ClockNow();
    }
    static void Frame(double seconds) {
        platform::AdvanceTestClockSeconds(seconds);
        Brask::BookViewerTask(&Brask::Book.task);
    }
    // Frames of the step while the condition holds; answers how many ran.
    template <class Condition> static int RunWhile(double step, Condition c, int limit = 1000) {
        int n = 0;
        while (n < limit && c() && Brask::Book.task.IsScheduled()) {
            Frame(step);
            ++n;
        }
        return n;
    }
    // Opens and waits until the opening has played.
    static void OpenAndSettle(const std::string& name) {
        Open(name);
        RunWhile(0.1, [] { return Brask::Book.firstFade != 0; });
    }
    static void Press(int code, bool down = true) {
        Zarngen::KeyState[Zarngen::TabKeyToScanCode[code]] = down ? 1 : 0;
    }
    static void Tap(int code) {
        Press(code);
        Frame(0.05);
        Press(code, false);
    }
    static void ReleaseAll() {
        for (std::uint8_t& k : Zarngen::KeyState)
            k = 0;
        Zarngen::MouseButtons = 0;
        Zarngen::MouseDeltaX = Zarngen::MouseDeltaY = Zarngen::MouseDeltaZ = 0;
    }
    static bool BackInInventory() {
        return !Brask::Book.task.IsScheduled() && Brask::Inv.task.IsScheduled() &&
               Brask::Inv.state == Brask::BackFromDocument;
    }
};

} // namespace brask_test
