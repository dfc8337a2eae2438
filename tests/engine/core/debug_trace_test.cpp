/*
 * Checks how text written to DebugStream and through TraceMessage reaches a trace callback. The
 * fixture installs Record as the callback, so each piece handed on becomes one string in Received,
 * which the tests compare. Received and the stream's buffer are shared by the tests, so both are
 * emptied before each one, and the earlier callback is put back afterwards. With a null callback
 * the same text is expected on standard error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/debug_trace.h"

using namespace Zarngen;

namespace {

std::vector<std::string> Received;
void Record(const char* text) {
    Received.push_back(text);
}

class DebugTraceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Received.clear();
        previous = SetTraceCallback(&Record);
        // Drops an unfinished line left in the buffer, which would otherwise be joined to the
        // first line written here.
        static_cast<CDebugStream*>(DebugStream.rdbuf())->Discard();
    }
    void TearDown() override {
        static_cast<CDebugStream*>(DebugStream.rdbuf())->Discard();
        SetTraceCallback(previous);
    }
    TraceCallback previous = nullptr;
};

} // namespace

TEST_F(DebugTraceTest, StreamHandsOnWholeLinesOnly) {
    DebugStream << "abc\n";
    EXPECT_EQ(Received, (std::vector<std::string>{"abc\n"}));
    Received.clear();

    DebugStream << "abc";
    DebugStream.flush();
    EXPECT_TRUE(Received.empty());
    DebugStream << "def" << 42 << std::endl; // endl flushes after the line end
    EXPECT_EQ(Received, (std::vector<std::string>{"abcdef42\n"}));
}

TEST_F(DebugTraceTest, LongLinesArriveInPiecesOf1023) {
    struct Case {
        std::size_t length;
        std::vector<std::size_t> pieces; // sizes, the last one with its line end
    };
    // A piece of 1023 characters goes out when more text follows. 2000 gives 1023, then 977 plus
    // the line end, 978; 1024 gives 1023, then one character plus the line end.
    const Case cases[] = {
        {2000, {1023, 978}}, {1023, {1024}}, // a full buffer still takes its line end
        {1024, {1023, 2}},   {2046, {1023, 1024}}, {2047, {1023, 1023, 2}}, {0, {1}},
    };
    for (const Case& c : cases) {
        Received.clear();
        const std::string line(c.length, 'x');
        DebugStream << line << '\n';
        ASSERT_EQ(Received.size(), c.pieces.size()) << c.length;
        std::string joined;
        for (std::size_t i = 0; i < Received.size(); ++i) {
            EXPECT_EQ(Received[i].size(), c.pieces[i]) << c.length << " piece " << i;
            joined += Received[i];
        }
        EXPECT_EQ(joined, line + "\n");
    }
}

TEST_F(DebugTraceTest, TraceMessageFormatsAndIsBounded) {
    TraceMessage("value %d of %s", 7, "ten");
    const std::string big(600, 'y');
    TraceMessage("%s!", big.c_str());
    ASSERT_EQ(Received.size(), 2u);
    EXPECT_EQ(Received[0], "value 7 of ten");
    // 601 characters were asked for and the first 511 arrive, so the exclamation mark is lost.
    EXPECT_EQ(Received[1], big.substr(0, 511));
    EXPECT_EQ(GetTraceCallback(), &Record);
}

TEST_F(DebugTraceTest, NullCallbackSendsToStandardError) {
    SetTraceCallback(nullptr);
    ::testing::internal::CaptureStderr();
    DebugStream << "to the debugger\n";
    TraceMessage("trace %d\n", 3);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "to the debugger\ntrace 3\n");
    EXPECT_TRUE(Received.empty());
}
