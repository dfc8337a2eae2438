// A credits frame 20 s in, over the show's pictures, against its kept
// reference picture.
#include "tests/frontend/screens/credits_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

TEST_F(CreditsTest, AFrameTwentySecondsIn) {
    OpenShowMenus();
    OpenCreditsScreen(0);
    Run(20.0, 0.5);
    ASSERT_TRUE(Credits.task.IsScheduled());
    Zarngen::test::ReferenceImage::Check(Frame(), "credits_20s.tga",
                                         {WIDTH, HEIGHT, "tests/frontend/screens/data"});
}

} // namespace
} // namespace brask_test
